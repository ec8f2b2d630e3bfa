#include "settings/settings_store.h"

#include "base/trace.h"
#include "settings/settings_keys.h"

void traceSetting(const std::string& section, const std::string& key, const std::string& value, const char* layer) {
    if (value.empty())
        trace("setting", {"[", section, "] ", key, ": not set"});
    else {
        const bool hidden = key == kUpgradeCode || std::string(layer).rfind("embedded block", 0) == 0;
        trace("setting", {"[", section, "] ", key, " = ", hidden ? "set" : value, " (", layer, ")"});
    }
}

SettingsStore::SettingsStore(const ProfileReader& reader, const CodePage& cp, std::string settingsPath,
                             const std::string& embeddedText)
    : reader_(reader), settingsPath_(std::move(settingsPath)) {
    embedded_.parse(cp, embeddedText);
}

std::string SettingsStore::lookup(const std::string& section, const std::string& key) const {
    bool fromBlock = false;
    return lookup(section, key, fromBlock);
}

std::string SettingsStore::lookup(const std::string& section, const std::string& key, bool& fromBlock) const {
    fromBlock = false;
    std::string result;
    for (const EmbeddedSection& s : embedded_.sections) {
        if (s.name != section) continue;
        // Only the first section of that name counts, found or not.
        for (const EmbeddedEntry& e : s.entries) {
            if (e.key == key) {
                result = e.value;
                break;
            }
        }
        break;
    }

    std::string fileValue = reader_.read(settingsPath_, section, key);
    if (!fileValue.empty()) {
        if (tracing()) traceSetting(section, key, fileValue, "file");
        return fileValue;
    }

    const bool embedded = !result.empty();
    fromBlock = embedded;
    std::string extension = reader_.read(settingsPath_, section + "+", key);
    if (!extension.empty()) {
        if (extension[0] != ' ') result += ' ';
        result += extension;
    }
    if (tracing()) {
        traceSetting(
            section, key, result,
            extension.empty() ? "embedded block" : (embedded ? "embedded block and \"+\" section" : "\"+\" section"));
    }
    return result;
}
