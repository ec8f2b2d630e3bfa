#pragma once
// The layered lookup of one setting: the embedded settings, the section of
// the settings file, and the settings file's section with "+" appended.
#include <string>

#include "base/code_page.h"
#include "settings/embedded_settings.h"
#include "settings/profile_reader.h"

class SettingsStore {
public:
    // Parses `embeddedText` once; the settings file is read per lookup.
    SettingsStore(const ProfileReader& reader, const CodePage& cp, std::string settingsPath,
                  const std::string& embeddedText);

    // The embedded value (first section of exactly that name, first entry of
    // exactly that key), replaced by a non-empty settings-file value, or else
    // followed by the non-empty value of the "+" section, with one blank put
    // between them unless that value already begins with one.
    std::string lookup(const std::string& section, const std::string& key) const;
    // The same; `fromBlock` tells whether the embedded block gave (part of)
    // the value, which the trace then keeps to itself.
    std::string lookup(const std::string& section, const std::string& key, bool& fromBlock) const;

    const std::string& settingsPath() const { return settingsPath_; }

private:
    const ProfileReader& reader_;
    std::string settingsPath_;
    EmbeddedSettings embedded_;
};

// Traces one setting read: "[Section] Key = value (layer)", or "[Section]
// Key: not set". The Upgrade Code, the key of the embedded block, and
// every value the embedded block gave (`layer` begins "embedded block") are
// written as "set", never as their value.
void traceSetting(const std::string& section, const std::string& key, const std::string& value, const char* layer);
