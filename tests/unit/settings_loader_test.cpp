#include <gtest/gtest.h>

#include <set>

#include "settings/start_settings.h"
#include "unit/support/fake_profile_reader.h"
#include "unit/support/host_seams.h"

namespace {

const char kModule[] = "C:\\Apps\\run.exe";
const char kFolder[] = "C:\\Apps";
const char kFile[] = "C:\\Apps\\run.ini";
const char kAppData[] = "C:\\Users\\u\\AppData\\Roaming";
const char kJre[] = "Java Runtime Environment";

class FakeSources : public SettingsSources {
public:
    std::string embeddedSettingsText(const std::string& upgradeCode) const override {
        askedUpgradeCodes.push_back(upgradeCode);
        return upgradeCode == embeddedUpgradeCode ? embedded : std::string();
    }
    bool fileExists(const std::string& path) const override {
        probed.push_back(path);
        return files.count(path) != 0;
    }

    std::string embeddedUpgradeCode;
    std::string embedded;
    std::set<std::string> files;
    mutable std::vector<std::string> askedUpgradeCodes;
    mutable std::vector<std::string> probed;
};

// The location fields as the launcher sets them before the settings pass.
StartSettings located(bool ntPlatform = true, bool carriesJar = false, const std::string& appData = kAppData) {
    StartSettings settings;
    settings.modulePath = kModule;
    settings.exeFolder = kFolder;
    settings.settingsPath = kFile;
    settings.appData = appData;
    settings.ntPlatform = ntPlatform;
    settings.carriesJar = carriesJar;
    return settings;
}

class LauncherSettings : public ::testing::Test {
protected:
    void setJre(const std::string& key, const std::string& value) { reader.set(kFile, kJre, key, value); }

    bool load(StartSettings& settings, bool ntPlatform = true, const CodePage& cp = CodePage::singleByte(),
              bool withSplash = true) {
        StartSettings fresh = located(ntPlatform);
        // What the caller preset beyond the location stays, to show it is overwritten.
        fresh.runtime = settings.runtime;
        settings = fresh;
        return readStartSettings(settings, cp, reader, sources, withSplash, reporter);
    }

    // Loads with a main class and `key` of the runtime section set to `value`.
    void loadWith(StartSettings& settings, const std::string& key, const std::string& value) {
        setJre("Main Class", "M");
        setJre(key, value);
        EXPECT_TRUE(load(settings)) << key << "=" << value;
    }

    // Whether any read asked for `key` (of any section and file).
    bool wasRead(const std::string& key) const {
        for (const std::string& read : reader.reads)
            if (read.size() > key.size() && read.compare(read.size() - key.size() - 1, std::string::npos, "|" + key) == 0)
                return true;
        return false;
    }

    FakeProfileReader reader;
    FakeSources sources;
    RecordingReporter reporter;
};

TEST_F(LauncherSettings, MainClassAloneGivesAllDefaults) {
    setJre("Main Class", "com.example.App");
    Launcher launcher;
    ASSERT_TRUE(load(launcher));
    EXPECT_TRUE(recordedReports().empty());
    EXPECT_EQ(launcher.mainClass, "com/example/App");
    EXPECT_TRUE(isUnset(launcher.minimumVersion));
    EXPECT_EQ(launcher.minimumVersion.count, 0);
    EXPECT_TRUE(isUnset(launcher.maximumVersion));
    EXPECT_EQ(launcher.maximumVersion.count, 0);
    EXPECT_TRUE(launcher.preferredVersions.empty());
    EXPECT_EQ(launcher.jrePath, "");
    EXPECT_EQ(launcher.jvmType, JvmType::Default);
    EXPECT_TRUE(launcher.jdkSource && launcher.jreSource && launcher.favorSource);
    EXPECT_TRUE(launcher.javaSoftAllowed && launcher.javaSoftPreferred);
    EXPECT_FALSE(launcher.jrockitAllowed || launcher.jrockitPreferred);
    EXPECT_FALSE(launcher.isService || launcher.failureCheck || launcher.overrideWorkingDir);
    EXPECT_EQ(launcher.systemPath, "");
    EXPECT_EQ(launcher.libraryPath, "");
    EXPECT_EQ(launcher.productCode + launcher.upgradeCode + launcher.productName, "");
}

TEST_F(LauncherSettings, MissingMainClassReportsAndStopsBeforeTheLastKeys) {
    reader.set(kFile, "Application", "Failure Check", "Yes");
    Launcher launcher;
    EXPECT_FALSE(load(launcher));
    EXPECT_EQ(recordedReports(), (std::vector<std::string>{"Main class was not specified in INI file."}));
    EXPECT_FALSE(launcher.failureCheck);
    for (const std::string& read : reader.reads) EXPECT_EQ(read.find("Failure Check"), std::string::npos) << read;
}

// Without "Main Class" the start goes on when a jar may name it: the exe's
// own, or one of a class path (in the file or the block); the main class is
// then left empty for the manifest. Otherwise
// IDS_NO_MAIN_CLASS as before.
TEST_F(LauncherSettings, MissingMainClassWaitsForAManifestOnlyWhenAJarMayNameIt) {
    struct Case {
        bool carriesJar;
        const char* classPathInFile;
        const char* embedded;
        bool loads;
    };
    for (const Case& c : {Case{true, "", "", true}, Case{false, "lib\\app.jar", "", true},
                          Case{false, "", "[Class Path]\r\nClass Path=app.jar", true}, Case{false, "", "", false}}) {
        recordedReports().clear();
        FakeProfileReader fresh;
        reader = fresh;
        if (*c.classPathInFile) reader.set(kFile, "Class Path", "Class Path", c.classPathInFile);
        reader.set(kFile, "Product Information", "Upgrade Code", "U");
        sources.embeddedUpgradeCode = "U";
        sources.embedded = c.embedded;
        Launcher launcher;
        SettingsContext context{CodePage::singleByte(), kModule, kFile, kAppData, true, c.carriesJar};
        EXPECT_EQ(applyLauncherSettings(launcher, context, reader, sources), c.loads) << c.classPathInFile;
        EXPECT_EQ(launcher.carriesJar, c.carriesJar);
        EXPECT_EQ(launcher.mainClass, "");
        EXPECT_EQ(recordedReports().size(), c.loads ? 0u : 1u) << c.classPathInFile;
    }
}

TEST_F(LauncherSettings, ProductInformationIsReadPlainAndFirst) {
    reader.set(kFile, "Product Information", "Product Code", "PC");
    reader.set(kFile, "Product Information", "Upgrade Code", "U-1");
    reader.set(kFile, "Product Information", "Product Name", "Name");
    reader.set(kFile, "Product Information+", "Product Name", "ignored");
    sources.embeddedUpgradeCode = "U-1";
    sources.embedded = "[Product Information]\r\nProduct Code=E\r\n[Java Runtime Environment]\r\nMain Class=a.b.C";
    Launcher launcher;
    ASSERT_TRUE(load(launcher));
    EXPECT_EQ(launcher.productCode, "PC");
    EXPECT_EQ(launcher.upgradeCode, "U-1");
    EXPECT_EQ(launcher.productName, "Name");
    EXPECT_EQ(sources.askedUpgradeCodes, (std::vector<std::string>{"U-1"}));
    EXPECT_EQ(launcher.mainClass, "a/b/C");  // from the embedded block
    const std::string prefix = std::string(kFile) + "|Product Information|";
    ASSERT_GE(reader.reads.size(), 3u);
    EXPECT_EQ(reader.reads[0], prefix + "Product Code");
    EXPECT_EQ(reader.reads[1], prefix + "Upgrade Code");
    EXPECT_EQ(reader.reads[2], prefix + "Product Name");
}

TEST_F(LauncherSettings, EmbeddedProductInformationIsNotSeen) {
    sources.embedded = "[Product Information]\r\nProduct Code=E\r\nProduct Name=N\r\n";
    setJre("Main Class", "M");
    Launcher launcher;
    ASSERT_TRUE(load(launcher));
    EXPECT_EQ(launcher.productCode, "");
    EXPECT_EQ(launcher.productName, "");
}

TEST_F(LauncherSettings, VersionBoundsAndPreferredVersions) {
    struct Case {
        std::string minimum, maximum;
        JavaVersion expectedMin, expectedMax;
    };
    auto v = [](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t n) {
        JavaVersion r;
        r.parts[0] = a, r.parts[1] = b, r.parts[2] = c, r.parts[3] = d, r.count = n;
        return r;
    };
    Case cases[] = {
        {"any", "any", v(0, 0, 0, 0, 4), v(65535, 65535, 65535, 65535, 4)},
        {"Any", "ANY", v(0, 0, 0, 0, 0), v(0, 0, 0, 0, 0)},
        {"1.5", "1.6", v(1, 5, 0, 0, 2), v(1, 6, 65535, 65535, 2)},
        {"", "", v(0, 0, 0, 0, 0), v(0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        FakeProfileReader fresh;
        reader = fresh;
        setJre("Main Class", "M");
        setJre("Minimum Version", c.minimum);
        setJre("Maximum Version", c.maximum);
        Launcher launcher;
        ASSERT_TRUE(load(launcher));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(launcher.minimumVersion.parts[i], c.expectedMin.parts[i]) << c.minimum;
            EXPECT_EQ(launcher.maximumVersion.parts[i], c.expectedMax.parts[i]) << c.maximum;
        }
        EXPECT_EQ(launcher.minimumVersion.count, c.expectedMin.count) << c.minimum;
        EXPECT_EQ(launcher.maximumVersion.count, c.expectedMax.count) << c.maximum;
    }

    setJre("Preferred versions", "1.6;1.5;");
    Launcher launcher;
    launcher.preferredVersions = {"stale"};
    ASSERT_TRUE(load(launcher));
    EXPECT_EQ(launcher.preferredVersions, (std::vector<std::string>{"1.6", "1.5"}));
}

TEST_F(LauncherSettings, JvmTypeIsCaseSensitive) {
    struct Case {
        std::string value;
        JvmType type;
    } cases[] = {
        {"server", JvmType::Server},        {"favor_server", JvmType::FavorServer}, {"Server", JvmType::Default},
        {"FAVOR_SERVER", JvmType::Default}, {"client", JvmType::Default},           {"", JvmType::Default},
    };
    for (const Case& c : cases) {
        Launcher launcher;
        launcher.jvmType = JvmType::Server;
        loadWith(launcher, "JVM Type", c.value);
        EXPECT_EQ(launcher.jvmType, c.type) << c.value;
    }
}

using Flags = std::vector<bool>;
Flags sourceFlags(const Launcher& l) { return {l.jdkSource, l.jreSource, l.favorSource}; }
Flags providerFlags(const Launcher& l) {
    return {l.javaSoftAllowed, l.javaSoftPreferred, l.jrockitAllowed, l.jrockitPreferred};
}

// "JVM Source" (case-sensitive) gives jdk, jre, favor; "VM Provider" (any
// case) gives JavaSoft allowed, preferred, JRockit allowed, preferred.
TEST_F(LauncherSettings, SourceAndProviderMappings) {
    struct Case {
        const char* key;
        std::string value;
        Flags (*flags)(const Launcher&);
        Flags expected;
    } cases[] = {
        {"JVM Source", "", sourceFlags, {true, true, true}},
        {"JVM Source", "favor_JRE", sourceFlags, {false, true, true}},
        {"JVM Source", "favor_JDK", sourceFlags, {true, false, true}},
        {"JVM Source", "only_JRE", sourceFlags, {false, true, false}},
        {"JVM Source", "only_JDK", sourceFlags, {true, false, false}},
        {"JVM Source", "favor_jre", sourceFlags, {false, false, false}},
        {"JVM Source", "both", sourceFlags, {false, false, false}},
        {"VM Provider", "", providerFlags, {true, true, false, false}},
        {"VM Provider", "jrockit", providerFlags, {false, false, true, true}},
        {"VM Provider", "favor_sun", providerFlags, {true, true, true, false}},
        {"VM Provider", "favor_jrockit", providerFlags, {true, false, true, true}},
        {"VM Provider", "FAVOR_JROCKIT", providerFlags, {true, false, true, true}},
        {"VM Provider", "Any", providerFlags, {true, false, true, false}},
        {"VM Provider", "sun", providerFlags, {true, true, false, false}},
        {"VM Provider", "jrockit ", providerFlags, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        Launcher launcher;
        loadWith(launcher, c.key, c.value);
        EXPECT_EQ(c.flags(launcher), c.expected) << c.key << "=" << c.value;
    }
}

TEST_F(LauncherSettings, ApplicationFlagsAndPaths) {
    struct Case {
        std::string applicationType, failureCheck, overrideDir;
        bool service, failure, override;
    } cases[] = {
        {"service", "Yes", "yes", true, true, true},
        {"Service", "YES", "no", false, true, false},
        {"", "Yes ", "", false, false, false},
    };
    for (const Case& c : cases) {
        setJre("Main Class", "M");
        reader.set(kFile, "Application", "Application Type", c.applicationType);
        reader.set(kFile, "Application", "Failure Check", c.failureCheck);
        reader.set(kFile, "Application", "Override WorkingDir", c.overrideDir);
        setJre("System Path", "C:\\sys");
        setJre("Library Path", "lib");
        Launcher launcher;
        ASSERT_TRUE(load(launcher));
        EXPECT_EQ(launcher.isService, c.service) << c.applicationType;
        EXPECT_EQ(launcher.failureCheck, c.failure) << c.failureCheck;
        EXPECT_EQ(launcher.overrideWorkingDir, c.override) << c.overrideDir;
        EXPECT_EQ(launcher.systemPath, "C:\\sys");
        EXPECT_EQ(launcher.libraryPath, "lib");
    }
}

TEST_F(LauncherSettings, LayeredKeysComeFromEmbeddedBlockAndExtensions) {
    sources.embedded =
        "[Application]\r\nApplication Type=service\r\n[Java Runtime Environment]\r\nMain Class=a.B\r\n"
        "Library Path=base";
    reader.set(kFile, "Java Runtime Environment+", "Library Path", "more");
    Launcher launcher;
    ASSERT_TRUE(load(launcher));
    EXPECT_TRUE(launcher.isService);
    EXPECT_EQ(launcher.mainClass, "a/B");
    EXPECT_EQ(launcher.libraryPath, "base more");
}

TEST_F(LauncherSettings, MainClassDotsReplacedSteppingOverDoubleByteCharacters) {
    setJre("Main Class", "a.\x81.b.C");
    Launcher launcher;
    ASSERT_TRUE(load(launcher, true, CodePage::japanese()));
    EXPECT_EQ(launcher.mainClass, "a/\x81.b/C");
}

class JrePathRule : public LauncherSettings {
protected:
    void SetUp() override {
        LauncherSettings::SetUp();
        reader.set(kFile, "Product Information", "Product Name", "My: App");
        reader.set(kFile, "Product Information", "Product Code", "PC");
        setJre("Main Class", "M");
        setJre("JRE Path", "C:\\from-settings");
    }
    const std::string userFile = std::string(kAppData) + "\\My App\\PC\\run.ini";
};

TEST_F(JrePathRule, ExistingUserFileIsUsedAloneEvenWithoutTheKey) {
    sources.files.insert(userFile);
    Launcher launcher;
    ASSERT_TRUE(load(launcher));
    EXPECT_EQ(launcher.jrePath, "");
    EXPECT_EQ(sources.probed, (std::vector<std::string>{userFile}));

    reader.set(userFile, kJre, "JRE Path", "C:\\chosen");
    Launcher second;
    ASSERT_TRUE(load(second));
    EXPECT_EQ(second.jrePath, "C:\\chosen");
}

TEST_F(JrePathRule, SettingsFileWhenTheUserFileIsMissingOrNotApplicable) {
    struct Case {
        const char* name;
        bool userFileExists;
        bool ntPlatform;
        std::string applicationType;
        bool probes;
    } cases[] = {
        {"no per-user file", false, true, "", true},
        {"not the NT family", true, false, "", false},
        {"service application", true, true, "service", false},
    };
    for (const Case& c : cases) {
        sources.probed.clear();
        sources.files.clear();
        if (c.userFileExists) sources.files.insert(userFile);
        reader.set(userFile, kJre, "JRE Path", "C:\\chosen");
        reader.set(kFile, "Application", "Application Type", c.applicationType);
        Launcher launcher;
        ASSERT_TRUE(load(launcher, c.ntPlatform));
        EXPECT_EQ(launcher.jrePath, "C:\\from-settings") << c.name;
        EXPECT_EQ(sources.probed.empty(), !c.probes) << c.name;
    }
}

TEST_F(JrePathRule, UserPathOf260CharactersCountsAsAbsent) {
    // appData + "\My App\PC\run.ini" (18 characters): 259 is the longest that counts.
    for (std::size_t length : {259u, 260u}) {
        std::string appData = "C:\\" + std::string(length - 18 - 3, 'd');
        std::string file = appData + "\\My App\\PC\\run.ini";
        ASSERT_EQ(file.size(), length);
        sources.files = {file};
        reader.set(file, kJre, "JRE Path", "C:\\chosen");
        SettingsContext context{CodePage::singleByte(), kModule, kFile, appData, true};
        Launcher launcher;
        ASSERT_TRUE(applyLauncherSettings(launcher, context, reader, sources));
        EXPECT_EQ(launcher.jrePath, length < 260 ? "C:\\chosen" : "C:\\from-settings") << length;
    }
}

}  // namespace
