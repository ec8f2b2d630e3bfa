#pragma once
// The settings of this start: every key of the key table, read once (by its
// row: layer, keyword rule and pass) into typed values that the subsystems
// take. Nothing else reads the settings file.
#include <cstdint>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/exe_folder.h"
#include "base/java_version.h"
#include "settings/jvm_type.h"
#include "settings/profile_reader.h"

class Reporter;

// A value that the trace may show only when the embedded block gave none of it.
struct SettingText {
    std::string value;
    bool embedded = false;  // the embedded block gave (part of) it
};

// Which runtimes the search takes, and in which order.
struct RuntimeCriteria {
    JavaVersion minimumVersion;                  // "Minimum Version": the lowest version accepted
    JavaVersion maximumVersion;                  // "Maximum Version": the highest version accepted
    std::vector<std::string> preferredVersions;  // "Preferred versions", taken before a higher version
    std::string jrePath;                         // "JRE Path", resolved from the exe's folder
    JvmType jvmType = JvmType::Default;          // "JVM Type": client or server VM library first
    // "JVM Source": the kind favoured or searched alone (jreSource for
    // runtimes, jdkSource for development kits) and whether the other kind
    // is still searched (favorSource).
    bool jdkSource = false;
    bool jreSource = false;
    bool favorSource = true;
    // "VM Provider": whose registered runtimes are searched (allowed) and
    // whose come first (preferred).
    bool jrockitAllowed = false;
    bool javaSoftAllowed = true;
    bool jrockitPreferred = false;
    bool javaSoftPreferred = true;
};

// [Display], read only for a start that may show a splash.
struct SplashSettings {
    std::string image;          // "Splash Screen", resolved from the exe's folder; empty: none
    bool shadow = false;        // "Splash Screen Shadow"
    bool preferNative = false;  // "Preffer Native Splash Screen" (or "Prefer ...")
};

struct StartSettings {
    // Where the settings come from.
    std::string modulePath;    // the exe
    std::string exeFolder;     // without a trailing "\": relative paths start here
    std::string settingsPath;  // the settings file beside the exe
    std::string appData;       // "APPDATA", for the per-user file; empty when not set
    bool ntPlatform = true;
    bool console = false;  // the console launcher: no dialog, reports on standard error

    // [Product Information]
    std::string productCode;
    std::string upgradeCode;  // the key of the embedded settings block
    std::string productName;

    // [Java Runtime Environment]
    RuntimeCriteria runtime;
    std::string mainClass;  // "/" for "."; empty: the Main-Class of the class path's first jar
    SettingText systemPath;
    SettingText libraryPath;
    SettingText vmParameters;
    // "Main Module": the module part (the text before "/"); empty: a start
    // from the class path. A class after "/" is `mainClass`.
    SettingText mainModule;
    SettingText javaModulePath;  // "Module Path", as written
    bool classDataSharing = false;  // "Class Data Sharing" is "auto": an archive for later starts
    // [Class Path]
    SettingText classPath;
    bool carriesJar = false;  // the exe's image is followed by the application's jar: first in the class path

    // [Application]
    bool isService = false;       // "Application Type" is "service"
    bool singleInstance = false;  // "Single Instance" (and not a service)
    bool failureCheck = false;
    bool overrideWorkingDir = false;
    SettingText outputFile;
    SettingText errorFile;
    SettingText cmd;

    SplashSettings splash;

    // "Restart On Exit Code" as written (listsExitCode reads it); empty: no restart.
    std::string restartExitCodes;
    bool restartOnCrash = false;  // "Restart On Crash"
    // "Virtual Machine Parameters" of the per-user file (unless "User VM
    // Parameters" is "no"): they follow the application's own.
    std::string userVmParameters;
    // [Environment]: "NAME=value" lines of the settings file, in its order.
    std::vector<std::string> environment;
    bool standardCommandLine = false;  // "Command Line" is "standard"
};

// What the settings pass asks the system in the middle of its work, once
// the values it depends on have been read.
// Its fileExists also decides where a relative path is taken from.
class SettingsSources : public PathProbe {
public:
    virtual ~SettingsSources() = default;
    // The embedded settings text deciphered with this Upgrade Code.
    virtual std::string embeddedSettingsText(const std::string& upgradeCode) const = 0;
};

// Reads the keys of the pass before the single-instance channel from the
// settings file alone: "Command Line", "Single Instance" (only "yes" turns
// the mode on) and "Application Type" ("service" turns it off).
// `settings.settingsPath` is set.
void readChannelSettings(StartSettings& settings, const ProfileReader& reader);

// The settings pass: every other key, in the table's layers. `withSplash`:
// no "-nosplash" or "/nosplash" was given, so [Display] is read. The
// location fields of `settings` are set. Fails, after reporting that the
// main class is missing, when "Main Class" is empty and neither the exe
// carries a jar, a class path nor a main module is set (whose first jar's manifest may
// name the main class once the VM exists); the keys after it stay unread.
bool readStartSettings(StartSettings& settings, const CodePage& cp, const ProfileReader& reader,
                       const SettingsSources& sources, bool withSplash, const Reporter& reporter);

// ---- Win32 glue ------------------------------------------------------------

// Sets the location fields for the exe at `modulePath` (whose folder is
// `exeFolder`): false, silently, when the path has no ".".
bool locateSettings(StartSettings& settings, const std::string& modulePath, const std::string& exeFolder);
// readChannelSettings with the system's profile functions.
void loadChannelSettings(StartSettings& settings);
// readStartSettings with the system's profile functions, the embedded
// block and the file system.
bool loadStartSettings(StartSettings& settings, bool withSplash, const Reporter& reporter);
