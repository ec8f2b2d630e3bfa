#include "settings/start_settings.h"

#include <cstddef>
#include <optional>

#include "base/exe_folder.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"
#include "settings/settings_store.h"
#include "settings/split_string.h"

namespace {

// A per-user path of 260 characters or more cannot name a file the system
// would open, so it counts as absent.
constexpr std::size_t kMaxPath = 260;

// Every read of the pass, by the key's row: a plain read takes the settings
// file alone, a layered one the embedded block, the file and its "+" section.
class KeyReader {
public:
    KeyReader(const ProfileReader& reader, const std::string& settingsPath) : reader_(reader), path_(settingsPath) {}

    void openLayers(const CodePage& cp, const std::string& embeddedText) {
        store_.emplace(reader_, cp, path_, embeddedText);
    }

    std::string plain(SettingId id) const {
        const SettingKey& key = settingKey(id);
        return reader_.read(path_, key.section, key.key);
    }
    SettingText layered(SettingId id) const {
        const SettingKey& key = settingKey(id);
        SettingText text;
        text.value = store_->lookup(key.section, key.key, text.embedded);
        return text;
    }
    // The value by the key's own layer.
    std::string value(SettingId id) const { return isLayered(settingKey(id).read) ? layered(id).value : plain(id); }
    // The index of the value among the key's keywords, or -1.
    int keyword(SettingId id) const { return keywordIndex(settingKey(id), value(id)); }
    int keyword(SettingId id, const std::string& value) const { return keywordIndex(settingKey(id), value); }

    const ProfileReader& reader() const { return reader_; }

private:
    const ProfileReader& reader_;
    const std::string& path_;
    std::optional<SettingsStore> store_;
};

void traceFileSetting(SettingId id, const std::string& value) {
    const SettingKey& key = settingKey(id);
    traceSetting(key.section, key.key, value, "file");
}

// The per-user settings file when this start uses one and it exists; empty
// otherwise. Asked once: "JRE Path" and the user's VM parameters come from it.
std::string existingUserFile(const StartSettings& settings, const CodePage& cp, const SettingsSources& sources) {
    if (!usesUserSettingsFile(settings.ntPlatform, settings.isService)) return std::string();
    std::string userFile =
        userSettingsLocation(cp, settings.modulePath, settings.appData, settings.productName, settings.productCode)
            .file;
    if (userFile.size() < kMaxPath && sources.fileExists(userFile)) return userFile;
    if (tracing()) trace("settings", {"per-user file ", userFile, ": not found"});
    return std::string();
}

std::string readUserValue(const KeyReader& keys, const std::string& userFile, SettingId id) {
    const SettingKey& key = settingKey(id);
    std::string value = keys.reader().read(userFile, key.section, key.key);
    if (tracing()) traceSetting(key.section, key.key, value, ("per-user file " + userFile).c_str());
    return value;
}

// "JVM Source": favor_JRE, favor_JDK, only_JRE, only_JDK. An unknown value
// favours nothing and names no kind, as it always has.
void applyJvmSource(RuntimeCriteria& runtime, const std::string& value, int index) {
    if (!value.empty()) runtime.favorSource = index == 0 || index == 1;
    runtime.jdkSource = index == 1 || index == 3 || value.empty();
    runtime.jreSource = index == 0 || index == 2 || value.empty();
}

// "VM Provider", by the index of its keyword: jrockit, favor_sun,
// favor_jrockit, any. Anything else keeps the default.
void applyVmProvider(RuntimeCriteria& runtime, int index) {
    struct Row {
        bool javaSoftAllowed, javaSoftPreferred, jrockitAllowed, jrockitPreferred;
    };
    static const Row rows[] = {
        {false, false, true, true},
        {true, true, true, false},
        {true, false, true, true},
        {true, false, true, false},
    };
    if (index < 0) return;
    const Row& row = rows[index];
    runtime.javaSoftAllowed = row.javaSoftAllowed;
    runtime.javaSoftPreferred = row.javaSoftPreferred;
    runtime.jrockitAllowed = row.jrockitAllowed;
    runtime.jrockitPreferred = row.jrockitPreferred;
}

void readSplashSettings(SplashSettings& splash, const KeyReader& keys, const CodePage& cp, const std::string& exeFolder,
                        const PathProbe& probe) {
    // Straight from the file: the embedded block cannot supply these.
    splash.image = keys.plain(SettingId::SplashScreen);
    if (tracing()) traceFileSetting(SettingId::SplashScreen, splash.image);
    splash.image = resolveFromExeFolder(cp, splash.image, exeFolder, probe);
    // A start without a picture reads nothing more.
    if (splash.image.empty()) return;
    std::string shadow = keys.plain(SettingId::SplashScreenShadow);
    // The key has always been spelled "Preffer"; the correct spelling is
    // asked only when that one gives nothing.
    SettingId preferKey = SettingId::PrefferNativeSplash;
    std::string preferNative = keys.plain(preferKey);
    if (preferNative.empty()) {
        preferKey = SettingId::PreferNativeSplash;
        preferNative = keys.plain(preferKey);
    }
    if (tracing()) {
        traceFileSetting(SettingId::SplashScreenShadow, shadow);
        traceFileSetting(preferKey, preferNative);
    }
    splash.shadow = keys.keyword(SettingId::SplashScreenShadow, shadow) == 0;
    splash.preferNative = keys.keyword(preferKey, preferNative) == 0;
}

// "module" or "module/class": the class after "/" comes before "Main
// Class"; with neither, the module's descriptor names it once the VM exists.
// A module needs a runtime of 9 or later, whatever lower bound is set.
void readMainModule(StartSettings& settings, const CodePage& cp, const KeyReader& keys) {
    std::string& module = settings.mainModule.value;
    const std::size_t slash = findChar(cp, module, '/', 0);
    if (slash != std::string::npos) {
        if (slash + 1 < module.size()) settings.mainClass.assign(module, slash + 1);
        module.resize(slash);
    }
    settings.javaModulePath = keys.layered(SettingId::ModulePath);
    JavaVersion& least = settings.runtime.minimumVersion;
    if (least.parts[0] < 9) least = JavaVersion{{9, 0, 0, 0}, 1};
}

}  // namespace

namespace {

void readCommandLineRule(StartSettings& settings, const KeyReader& keys) {
    settings.standardCommandLine = keys.keyword(SettingId::CommandLine) == 0;
    if (tracing() && settings.standardCommandLine) trace("command line", "split by the C runtime's rules");
}

}  // namespace

void readChannelSettings(StartSettings& settings, const ProfileReader& reader) {
    KeyReader keys(reader, settings.settingsPath);
    // "Single Instance" first: a start without it, the usual one, reads one key only.
    settings.singleInstance = keys.keyword(SettingId::SingleInstance) == 0;
    if (!settings.singleInstance) {
        if (tracing()) trace("single instance", "off ([Application] Single Instance is not \"yes\")");
        return;
    }
    if (keys.keyword(SettingId::ApplicationType, keys.plain(SettingId::ApplicationType)) == 0) {
        settings.singleInstance = false;
        if (tracing()) trace("single instance", "off (a service)");
        return;
    }
    // Before the channel: a later start hands over what main would get.
    readCommandLineRule(settings, keys);
}

bool readStartSettings(StartSettings& settings, const CodePage& cp, const ProfileReader& reader,
                       const SettingsSources& sources, bool withSplash, const Reporter& reporter) {
    KeyReader keys(reader, settings.settingsPath);

    // Plain reads, first: the Upgrade Code is the key of the embedded block.
    settings.productCode = keys.plain(SettingId::ProductCode);
    settings.upgradeCode = keys.plain(SettingId::UpgradeCode);
    settings.productName = keys.plain(SettingId::ProductName);
    if (tracing()) {
        trace("settings", {"file ", settings.settingsPath});
        traceFileSetting(SettingId::ProductCode, settings.productCode);
        traceFileSetting(SettingId::UpgradeCode, settings.upgradeCode);
        traceFileSetting(SettingId::ProductName, settings.productName);
    }
    keys.openLayers(cp, sources.embeddedSettingsText(settings.upgradeCode));

    RuntimeCriteria& runtime = settings.runtime;
    // A bound that cannot be read would silently be another bound, or none.
    const std::string& minimum = keys.layered(SettingId::MinimumVersion).value;
    const std::string& maximum = keys.layered(SettingId::MaximumVersion).value;
    if (int problem = readBounds(cp, minimum, maximum, runtime.minimumVersion, runtime.maximumVersion)) {
        const char* first[] = {kMinimumVersion, kMaximumVersion, minimum.c_str()};
        reportErrorFormatted(reporter, loadString(problem == 3 ? IDS_MINIMUM_ABOVE_MAXIMUM : IDS_VERSION_NOT_READABLE),
                             {first[problem - 1], problem == 1 ? minimum.c_str() : maximum.c_str()});
        return false;
    }

    if (keys.keyword(SettingId::ApplicationType) == 0) settings.isService = true;

    runtime.preferredVersions = splitString(cp, keys.layered(SettingId::PreferredVersions).value, ";");

    const std::string userFile = existingUserFile(settings, cp, sources);
    runtime.jrePath =
        userFile.empty() ? keys.layered(SettingId::JrePath).value : readUserValue(keys, userFile, SettingId::JrePath);

    // "server", "favor_server"; anything else: the default.
    const int jvmType = keys.keyword(SettingId::JvmType);
    runtime.jvmType = jvmType == 0 ? JvmType::Server : jvmType == 1 ? JvmType::FavorServer : JvmType::Default;

    const std::string jvmSource = keys.layered(SettingId::JvmSource).value;
    applyJvmSource(runtime, jvmSource, keys.keyword(SettingId::JvmSource, jvmSource));
    applyVmProvider(runtime, keys.keyword(SettingId::VmProvider));

    if (tracing() && settings.carriesJar) trace("class path", "the executable carries a jar: first in the class path");
    settings.mainClass = keys.layered(SettingId::MainClass).value;
    settings.classPath = keys.layered(SettingId::ClassPath);
    settings.mainModule = keys.layered(SettingId::MainModule);
    if (!settings.mainModule.value.empty()) readMainModule(settings, cp, keys);
    if (!settings.mainClass.empty()) {
        settings.mainClass = replaceChar(cp, settings.mainClass, '.', '/');
    } else if (!settings.mainModule.value.empty()) {
        // The module's descriptor names it, once the VM exists.
    } else if (settings.carriesJar ||
               endsWithJar(cp, settings.classPath.value, findChar(cp, settings.classPath.value, ';'))) {
        // That jar's manifest may name it; only the VM reads that.
        if (tracing()) trace("main class", "not set: the Main-Class of the class path's first jar, once the VM exists");
    } else {
        reportError(reporter, loadString(IDS_NO_MAIN_CLASS));
        return false;
    }

    settings.failureCheck = keys.keyword(SettingId::FailureCheck) == 0;
    settings.overrideWorkingDir = keys.keyword(SettingId::OverrideWorkingDir) == 0;
    settings.systemPath = keys.layered(SettingId::SystemPath);
    settings.libraryPath = keys.layered(SettingId::LibraryPath);
    settings.vmParameters = keys.layered(SettingId::VmParameters);
    settings.classDataSharing = keys.keyword(SettingId::ClassDataSharing) == 0;
    // The file a user can write, read only when it exists (asked above anyway).
    if (!userFile.empty() && keys.keyword(SettingId::UserVmParameters) != 0)
        settings.userVmParameters = readUserValue(keys, userFile, SettingId::VmParameters);
    settings.outputFile = keys.layered(SettingId::OutputFile);
    settings.errorFile = keys.layered(SettingId::ErrorFile);
    settings.cmd = keys.layered(SettingId::Cmd);
    if (withSplash) readSplashSettings(settings.splash, keys, cp, settings.exeFolder, sources);

    settings.restartExitCodes = keys.layered(SettingId::RestartOnExitCode).value;
    // Without the channel it was not read before.
    if (!settings.singleInstance) readCommandLineRule(settings, keys);
    settings.restartOnCrash = keys.keyword(SettingId::RestartOnCrash) == 0;
    // Each line is traced as it is applied.
    settings.environment = keys.reader().readSection(settings.settingsPath, kEnvironment);

    runtime.jrePath = resolveFromExeFolder(cp, runtime.jrePath, settings.exeFolder, sources);
    return true;
}
