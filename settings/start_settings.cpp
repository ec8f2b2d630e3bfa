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

    void openLayers(const CodePage& cp, const std::string& embeddedText) { store_.emplace(reader_, cp, path_, embeddedText); }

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
    std::string value(SettingId id) const {
        return isLayered(settingKey(id).read) ? layered(id).value : plain(id);
    }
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

// The path as Windows opens it: the empty folder names of a missing
// Product Name or Product Code collapse.
// A UNC path's leading "\\\\" stays.
std::string pathAsOpened(const CodePage& cp, const std::string& path) {
    std::string out;
    bool afterSlash = false;
    for (std::size_t i = 0, n; i < path.size(); i = n) {
        n = cp.next(path, i);
        // At a character's start, a "\" byte is the character itself.
        const bool slash = path[i] == '\\';
        if (!slash || !afterSlash || i < 2) out.append(path.data() + i, n - i);
        afterSlash = slash;
    }
    return out;
}

std::string readJrePath(const StartSettings& settings, const CodePage& cp, const KeyReader& keys,
                        const SettingsSources& sources) {
    if (usesUserSettingsFile(settings.ntPlatform, settings.isService)) {
        // Read by the name Windows opens it by, which the trace shows too.
        std::string userFile = pathAsOpened(cp, userSettingsLocation(cp, settings.modulePath, settings.appData,
                                                                     settings.productName, settings.productCode)
                                                    .file);
        if (userFile.size() < kMaxPath && sources.fileExists(userFile)) {
            const SettingKey& key = settingKey(SettingId::JrePath);
            std::string value = keys.reader().read(userFile, key.section, key.key);
            if (tracing()) traceSetting(key.section, key.key, value, ("per-user file " + userFile).c_str());
            return value;
        }
        if (tracing()) trace("settings", {"per-user file ", userFile, ": not found"});
    }
    return keys.layered(SettingId::JrePath).value;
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

void readSplashSettings(SplashSettings& splash, const KeyReader& keys, const std::string& exeFolder) {
    // Straight from the file: the embedded block cannot supply these.
    splash.image = keys.plain(SettingId::SplashScreen);
    if (tracing()) traceFileSetting(SettingId::SplashScreen, splash.image);
    splash.image = resolveFromFolder(splash.image, exeFolder);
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
    }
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
    runtime.minimumVersion = versionBound(cp, keys.layered(SettingId::MinimumVersion).value, false);
    runtime.maximumVersion = versionBound(cp, keys.layered(SettingId::MaximumVersion).value, true);

    if (keys.keyword(SettingId::ApplicationType) == 0) settings.isService = true;

    runtime.preferredVersions = splitString(cp, keys.layered(SettingId::PreferredVersions).value, ";");

    runtime.jrePath = readJrePath(settings, cp, keys, sources);

    // "server", "favor_server"; anything else: the default.
    const int jvmType = keys.keyword(SettingId::JvmType);
    runtime.jvmType = jvmType == 0 ? JvmType::Server : jvmType == 1 ? JvmType::FavorServer : JvmType::Default;

    const std::string jvmSource = keys.layered(SettingId::JvmSource).value;
    applyJvmSource(runtime, jvmSource, keys.keyword(SettingId::JvmSource, jvmSource));
    applyVmProvider(runtime, keys.keyword(SettingId::VmProvider));

    if (tracing() && settings.carriesJar) trace("class path", "the executable carries a jar: first in the class path");
    settings.mainClass = keys.layered(SettingId::MainClass).value;
    settings.classPath = keys.layered(SettingId::ClassPath);
    if (!settings.mainClass.empty()) {
        settings.mainClass = replaceChar(cp, settings.mainClass, '.', '/');
    } else if (settings.carriesJar || !settings.classPath.value.empty()) {
        // The first jar's manifest may name it; only the VM reads that.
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
    settings.outputFile = keys.layered(SettingId::OutputFile);
    settings.errorFile = keys.layered(SettingId::ErrorFile);
    settings.cmd = keys.layered(SettingId::Cmd);
    if (withSplash) readSplashSettings(settings.splash, keys, settings.exeFolder);

    runtime.jrePath = resolveFromFolder(runtime.jrePath, settings.exeFolder);
    return true;
}
