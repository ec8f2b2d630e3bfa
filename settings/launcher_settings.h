#pragma once
// The loader of the launcher's settings into the Launcher.
#include <string>

#include "base/code_page.h"
#include "settings/profile_reader.h"

struct Launcher;

// What is known before the loader starts.
struct SettingsContext {
    const CodePage& codePage;
    std::string modulePath;
    std::string settingsPath;
    std::string appData;  // the "APPDATA" variable; empty when not set
    bool ntPlatform;
    bool carriesJar = false;  // the executable carries the application's jar
};

// What the loader asks the system in the middle of its work, once the
// values it depends on have been read.
class SettingsSources {
public:
    virtual ~SettingsSources() = default;
    // The embedded settings text deciphered with this Upgrade Code.
    virtual std::string embeddedSettingsText(const std::string& upgradeCode) const = 0;
    // Whether a file-system search for exactly this path finds an entry.
    virtual bool fileExists(const std::string& path) const = 0;
};

// Reads the product information, version bounds, runtime choices, main
// class and application flags into the launcher. Fails, after reporting
// that the main class is missing, when "Main Class" is empty and neither the
// executable carries a jar nor a class path is set (whose first jar's
// manifest may name the main class once the VM exists).
bool applyLauncherSettings(Launcher& launcher, const SettingsContext& context, const ProfileReader& reader,
                           const SettingsSources& sources);

// Forms the settings paths and applies the settings. Fails when the module
// path cannot be obtained (reported), when it has no "." (silent), or when
// the main class is missing (reported).
bool loadLauncherSettings(Launcher& launcher);
