// The settings pass over arbitrary values in the settings file and the
// embedded block: it reads only the table's keys, each in its pass, and
// what it decides follows the table's keyword rules.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/exe_folder.h"
#include "fuzz/fuzz_input.h"
#include "settings/settings_keys.h"
#include "settings/start_settings.h"
#include "unit/support/host_seams.h"

namespace {

// Values by section and key of one file; every read is recorded.
class Profile : public ProfileReader {
public:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    mutable std::vector<std::tuple<std::string, std::string, std::string>> reads;
    std::string read(const std::string& file, const std::string& section, const std::string& key) const override {
        reads.emplace_back(file, section, key);
        auto it = values.find({file, section, key});
        return it == values.end() ? std::string() : it->second;
    }
};

class Sources : public SettingsSources {
public:
    std::string embedded;
    bool userFileExists = false;
    std::string embeddedSettingsText(const std::string&) const override { return embedded; }
    bool fileExists(const std::string&) const override { return userFileExists; }
};

const char kFile[] = "C:\\App\\run.ini";

// The value the settings file holds for `id`.
std::string fileValue(const Profile& profile, SettingId id) {
    const SettingKey& key = settingKey(id);
    auto it = profile.values.find({kFile, key.section, key.key});
    return it == profile.values.end() ? std::string() : it->second;
}

bool wasRead(const Profile& profile, SettingId id) {
    const SettingKey& key = settingKey(id);
    for (const auto& [file, section, name] : profile.reads)
        if (section == key.section && name == key.key) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const CodePage cp = input.codePage();
    const std::uint8_t flags = input.byte();
    const bool withSplash = flags & 1;

    Profile profile;
    Sources sources;
    sources.userFileExists = flags & 2;
    // Keys of the table (by row), sometimes of their "+" section, with a value each.
    for (int n = input.byte() % 16; n > 0 && !input.empty(); --n) {
        const SettingKey& key = settingKeys[input.byte() % settingKeyCount];
        std::string section = key.section;
        if (input.byte() & 1) section += "+";
        profile.values[{kFile, section, key.key}] = input.text();
    }
    sources.embedded = input.rest();

    StartSettings settings;
    settings.modulePath = "C:\\App\\run.exe";
    settings.exeFolder = "C:\\App";
    settings.settingsPath = kFile;
    settings.appData = "C:\\Users\\u\\AppData\\Roaming";
    settings.ntPlatform = flags & 4;
    settings.carriesJar = flags & 8;
    readChannelSettings(settings, profile);
    FUZZ_CHECK(!settings.singleInstance ||
               keywordIndex(settingKey(SettingId::SingleInstance), fileValue(profile, SettingId::SingleInstance)) == 0);

    profile.reads.clear();
    RecordingReporter reporter;
    const bool read = readStartSettings(settings, cp, profile, sources, withSplash, reporter);

    // Every read names a row of the table (a "+" section its row's own).
    for (const auto& [file, section, key] : profile.reads) {
        std::string name = section;
        const bool extension = !name.empty() && name.back() == '+';
        if (extension) name.pop_back();
        const SettingKey* row = findSettingKey(name, key, false);
        FUZZ_CHECK(row != nullptr);
        FUZZ_CHECK(!extension || isLayered(row->read));
        // The per-user file holds only "JRE Path" and the user's VM parameters.
        FUZZ_CHECK(file == kFile || row->id == SettingId::JrePath || row->id == SettingId::VmParameters);
    }
    FUZZ_CHECK(read == reporter.reports.empty());
    if (!read) {
        // Only a start with nothing to name the main class, or with a version
        // bound that is no version, stops, and reads no key after that check.
        FUZZ_CHECK(reporter.reports.size() == 1);
        const std::string& why = reporter.reports.front();
        const bool versionError = why.find(" is not a Java version: ") != std::string::npos ||
                                  why.find(" is above Maximum Version ") != std::string::npos;
        // A class path without a jar first names no main class either.
        FUZZ_CHECK(versionError ||
                   (settings.mainClass.empty() && !settings.carriesJar && settings.mainModule.value.empty()));
        FUZZ_CHECK(!wasRead(profile, SettingId::FailureCheck) && !wasRead(profile, SettingId::SplashScreen));
        return 0;
    }
    FUZZ_CHECK(withSplash || !wasRead(profile, SettingId::SplashScreen));
    // A relative picture is the exe folder's when it is there, else it stays
    // as written, for the working directory.
    FUZZ_CHECK(!withSplash || settings.splash.image.empty() || settings.splash.image.rfind("C:\\App", 0) == 0 ||
               settings.splash.image == fileValue(profile, SettingId::SplashScreen) ||
               !isRelativePath(fileValue(profile, SettingId::SplashScreen)));
    if (settings.splash.image.empty()) {
        FUZZ_CHECK(!settings.splash.shadow && !settings.splash.preferNative);
        FUZZ_CHECK(!wasRead(profile, SettingId::SplashScreenShadow) &&
                   !wasRead(profile, SettingId::PrefferNativeSplash));
    } else {
        // Plain reads: the file's own values decide.
        FUZZ_CHECK(settings.splash.shadow == (keywordIndex(settingKey(SettingId::SplashScreenShadow),
                                                           fileValue(profile, SettingId::SplashScreenShadow)) == 0));
        const std::string preffer = fileValue(profile, SettingId::PrefferNativeSplash);
        const SettingId preferKey = preffer.empty() ? SettingId::PreferNativeSplash : SettingId::PrefferNativeSplash;
        FUZZ_CHECK(settings.splash.preferNative ==
                   (keywordIndex(settingKey(preferKey), fileValue(profile, preferKey)) == 0));
        FUZZ_CHECK(wasRead(profile, SettingId::PreferNativeSplash) == preffer.empty());
    }
    const RuntimeCriteria& runtime = settings.runtime;
    // A module start reads its module path and asks for a runtime of 9 at least.
    FUZZ_CHECK(settings.mainModule.value.empty() ||
               (wasRead(profile, SettingId::ModulePath) && runtime.minimumVersion.parts[0] >= 9));
    FUZZ_CHECK(findChar(cp, settings.mainModule.value, '/') == std::string::npos);
    FUZZ_CHECK(runtime.jdkSource || runtime.jreSource || !runtime.favorSource);
    FUZZ_CHECK(runtime.javaSoftAllowed || runtime.jrockitAllowed);
    FUZZ_CHECK(!runtime.javaSoftPreferred || runtime.javaSoftAllowed);
    FUZZ_CHECK(!runtime.jrockitPreferred || runtime.jrockitAllowed);
    FUZZ_CHECK(!(runtime.javaSoftPreferred && runtime.jrockitPreferred));
    return 0;
}
