#include "settings/launcher_settings.h"

#include <cstddef>

#include "launcher/launcher.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"
#include "settings/settings_store.h"
#include "settings/split_string.h"

namespace {

// The keywords compared here are ASCII, and no lead byte of a double-byte
// character is an ASCII letter, so folding single bytes is enough.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A per-user path of 260 characters or more cannot name a file the system
// would open, so it counts as absent.
constexpr std::size_t kMaxPath = 260;

std::string readJrePath(const Launcher& launcher, const SettingsContext& context, const ProfileReader& reader,
                        const SettingsSources& sources, const SettingsStore& store) {
    if (usesUserSettingsFile(context.ntPlatform, launcher.isService)) {
        std::string userFile = userSettingsLocation(context.codePage, context.modulePath, context.appData,
                                                    launcher.productName, launcher.productCode)
                                   .file;
        if (userFile.size() < kMaxPath && sources.fileExists(userFile)) {
            std::string value = reader.read(userFile, kJavaRuntimeEnvironment, kJrePath);
            if (tracing())
                traceSetting(kJavaRuntimeEnvironment, kJrePath, value, ("per-user file " + userFile).c_str());
            return value;
        }
        if (tracing()) trace("settings", {"per-user file ", userFile, ": not found"});
    }
    return store.lookup(kJavaRuntimeEnvironment, kJrePath);
}

void applyJvmSource(Launcher& launcher, const std::string& value) {
    if (!value.empty()) launcher.favorSource = value == "favor_JRE" || value == "favor_JDK";
    launcher.jdkSource = value == "favor_JDK" || value == "only_JDK" || value.empty();
    launcher.jreSource = value == "favor_JRE" || value == "only_JRE" || value.empty();
}

void applyVmProvider(Launcher& launcher, const std::string& value) {
    struct Row {
        const char* name;
        bool javaSoftAllowed, javaSoftPreferred, jrockitAllowed, jrockitPreferred;
    };
    static const Row rows[] = {
        {"jrockit", false, false, true, true},
        {"favor_sun", true, true, true, false},
        {"favor_jrockit", true, false, true, true},
        {"any", true, false, true, false},
    };
    if (value.empty()) return;
    for (const Row& row : rows) {
        if (!equalsIgnoringCase(value, row.name)) continue;
        launcher.javaSoftAllowed = row.javaSoftAllowed;
        launcher.javaSoftPreferred = row.javaSoftPreferred;
        launcher.jrockitAllowed = row.jrockitAllowed;
        launcher.jrockitPreferred = row.jrockitPreferred;
        return;
    }
}

}  // namespace

bool applyLauncherSettings(Launcher& launcher, const SettingsContext& context, const ProfileReader& reader,
                           const SettingsSources& sources) {
    const CodePage& cp = context.codePage;
    const std::string& path = context.settingsPath;

    // Plain reads, first: the Upgrade Code is the key of the embedded block.
    launcher.productCode = reader.read(path, kProductInformation, kProductCode);
    launcher.upgradeCode = reader.read(path, kProductInformation, kUpgradeCode);
    launcher.productName = reader.read(path, kProductInformation, kProductName);

    if (tracing()) {
        trace("settings", {"file ", path});
        traceSetting(kProductInformation, kProductCode, launcher.productCode, "file");
        traceSetting(kProductInformation, kUpgradeCode, launcher.upgradeCode, "file");
        traceSetting(kProductInformation, kProductName, launcher.productName, "file");
    }
    SettingsStore store(reader, cp, path, sources.embeddedSettingsText(launcher.upgradeCode));

    launcher.minimumVersion = versionBound(cp, store.lookup(kJavaRuntimeEnvironment, kMinimumVersion), false);
    launcher.maximumVersion = versionBound(cp, store.lookup(kJavaRuntimeEnvironment, kMaximumVersion), true);

    if (store.lookup(kApplication, kApplicationType) == "service") launcher.isService = true;

    launcher.preferredVersions = splitString(cp, store.lookup(kJavaRuntimeEnvironment, kPreferredVersions), ";");

    launcher.jrePath = readJrePath(launcher, context, reader, sources, store);

    std::string jvmType = store.lookup(kJavaRuntimeEnvironment, kJvmType);
    launcher.jvmType = JvmType::Default;
    if (jvmType == "server")
        launcher.jvmType = JvmType::Server;
    else if (jvmType == "favor_server")
        launcher.jvmType = JvmType::FavorServer;

    applyJvmSource(launcher, store.lookup(kJavaRuntimeEnvironment, kJvmSource));
    applyVmProvider(launcher, store.lookup(kJavaRuntimeEnvironment, kVmProvider));

    launcher.carriesJar = context.carriesJar;
    if (tracing() && launcher.carriesJar) trace("class path", "the executable carries a jar: first in the class path");
    launcher.mainClass = store.lookup(kJavaRuntimeEnvironment, kMainClass);
    if (!launcher.mainClass.empty()) {
        launcher.mainClass = replaceChar(cp, launcher.mainClass, '.', '/');
    } else if (launcher.carriesJar || !store.lookup(kClassPath, kClassPath).empty()) {
        // The first jar's manifest may name it; only the VM reads that.
        if (tracing()) trace("main class", "not set: the Main-Class of the class path's first jar, once the VM exists");
    } else {
        reportError(launcher, loadString(IDS_NO_MAIN_CLASS));
        return false;
    }

    launcher.failureCheck = equalsIgnoringCase(store.lookup(kApplication, kFailureCheck), "Yes");
    launcher.overrideWorkingDir = equalsIgnoringCase(store.lookup(kApplication, kOverrideWorkingDir), "Yes");
    launcher.systemPath = store.lookup(kJavaRuntimeEnvironment, kSystemPath, launcher.systemPathEmbedded);
    launcher.libraryPath = store.lookup(kJavaRuntimeEnvironment, kLibraryPath, launcher.libraryPathEmbedded);
    return true;
}
