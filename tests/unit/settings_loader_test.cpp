#include <gtest/gtest.h>

#include <set>

#include "settings/start_settings.h"
#include "unit/support/fake_profile_reader.h"
#include "unit/support/host_seams.h"
#include "unit/support/recording_sink.h"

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

// The location fields as the launcher sets them before the settings pass;
// whatever else `settings` holds is left for the pass to overwrite.
void locate(StartSettings& settings, bool ntPlatform = true, bool carriesJar = false,
            const std::string& appData = kAppData) {
    settings.modulePath = kModule;
    settings.exeFolder = kFolder;
    settings.settingsPath = kFile;
    settings.appData = appData;
    settings.ntPlatform = ntPlatform;
    settings.carriesJar = carriesJar;
}

class LauncherSettings : public ::testing::Test {
protected:
    void setJre(const std::string& key, const std::string& value) { reader.set(kFile, kJre, key, value); }

    bool load(StartSettings& settings, bool ntPlatform = true, const CodePage& cp = CodePage::singleByte(),
              bool withSplash = true) {
        locate(settings, ntPlatform);
        return readStartSettings(settings, cp, reader, sources, withSplash, reporter);
    }

    // Loads with a main class and `key` of the runtime section set to `value`.
    void loadWith(StartSettings& settings, const std::string& key, const std::string& value) {
        setJre("Main Class", "M");
        setJre(key, value);
        EXPECT_TRUE(load(settings)) << key << "=" << value;
    }

    // The reads of `section` (in any file), as "file|section|key", in order.
    std::vector<std::string> readsOf(const std::string& section) const {
        std::vector<std::string> found;
        for (const std::string& read : reader.reads)
            if (read.find("|" + section + "|") != std::string::npos) found.push_back(read);
        return found;
    }
    // Whether any read asked for `key`, of any section and file.
    bool wasRead(const std::string& key) const {
        const std::string tail = "|" + key;
        for (const std::string& read : reader.reads)
            if (read.size() >= tail.size() && read.compare(read.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    }

    FakeProfileReader reader;
    FakeSources sources;
    RecordingReporter reporter;
};

TEST_F(LauncherSettings, MainClassAloneGivesAllDefaults) {
    setJre("Main Class", "com.example.App");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_TRUE(reporter.reports.empty());
    const RuntimeCriteria& runtime = settings.runtime;
    EXPECT_EQ(settings.mainClass, "com/example/App");
    EXPECT_TRUE(isUnset(runtime.minimumVersion));
    EXPECT_EQ(runtime.minimumVersion.count, 0);
    EXPECT_TRUE(isUnset(runtime.maximumVersion));
    EXPECT_EQ(runtime.maximumVersion.count, 0);
    EXPECT_TRUE(runtime.preferredVersions.empty());
    EXPECT_EQ(runtime.jrePath, "");
    EXPECT_EQ(runtime.jvmType, JvmType::Default);
    EXPECT_TRUE(runtime.jdkSource && runtime.jreSource && runtime.favorSource);
    EXPECT_TRUE(runtime.javaSoftAllowed && runtime.javaSoftPreferred);
    EXPECT_FALSE(runtime.jrockitAllowed || runtime.jrockitPreferred);
    EXPECT_FALSE(settings.isService || settings.failureCheck || settings.overrideWorkingDir);
    EXPECT_EQ(settings.systemPath.value, "");
    EXPECT_EQ(settings.libraryPath.value, "");
    EXPECT_EQ(settings.productCode + settings.upgradeCode + settings.productName, "");
    for (const SettingText* text : {&settings.classPath, &settings.vmParameters, &settings.outputFile,
                                    &settings.errorFile, &settings.cmd, &settings.systemPath, &settings.libraryPath}) {
        EXPECT_EQ(text->value, "");
        EXPECT_FALSE(text->embedded);
    }
    EXPECT_EQ(settings.splash.image, "");
    EXPECT_FALSE(settings.splash.shadow || settings.splash.preferNative);
}

// Class Path is read before the check, as a class path's first jar may name
// the main class; nothing after the check is read.
TEST_F(LauncherSettings, MissingMainClassReportsAndStopsBeforeTheLastKeys) {
    reader.set(kFile, "Application", "Failure Check", "Yes");
    reader.set(kFile, "Display", "Splash Screen", "splash.bmp");
    StartSettings settings;
    EXPECT_FALSE(load(settings));
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Main class was not specified in INI file."}));
    EXPECT_FALSE(settings.failureCheck);
    EXPECT_EQ(settings.splash.image, "");
    EXPECT_TRUE(wasRead("Main Class"));
    EXPECT_TRUE(wasRead("Class Path"));
    for (const char* later : {"Failure Check", "Override WorkingDir", "System Path", "Library Path",
                              "Virtual Machine Parameters", "Output File", "Error File", "Cmd", "Splash Screen"})
        EXPECT_FALSE(wasRead(later)) << later;
}

// Without "Main Class" the start goes on when a jar may name it: the exe's
// own, or the first entry of the class path (in the file or the block);
// the main class is then left empty for the manifest. Otherwise
// IDS_NO_MAIN_CLASS at once, before any runtime is searched.
TEST_F(LauncherSettings, MissingMainClassWaitsForAManifestOnlyWhenAJarMayNameIt) {
    struct Case {
        bool carriesJar;
        const char* classPathInFile;
        const char* embedded;
        bool loads;
        const char* classPath;  // as read
    };
    for (const Case& c : {Case{true, "", "", true, ""}, Case{false, "lib\\app.jar", "", true, "lib\\app.jar"},
                          Case{false, "", "[Class Path]\r\nClass Path=app.jar", true, "app.jar"},
                          Case{false, "LIB\\APP.JAR;classes", "", true, "LIB\\APP.JAR;classes"},
                          Case{false, "classes", "", false, "classes"},
                          Case{false, "classes;lib\\app.jar", "", false, "classes;lib\\app.jar"},
                          Case{false, "lib\\*", "", false, "lib\\*"}, Case{false, "", "", false, ""}}) {
        RecordingReporter reports;
        FakeProfileReader fresh;
        reader = fresh;
        if (*c.classPathInFile) reader.set(kFile, "Class Path", "Class Path", c.classPathInFile);
        reader.set(kFile, "Product Information", "Upgrade Code", "U");
        sources.embeddedUpgradeCode = "U";
        sources.embedded = c.embedded;
        StartSettings settings;
        locate(settings, true, c.carriesJar);
        EXPECT_EQ(readStartSettings(settings, CodePage::singleByte(), reader, sources, true, reports), c.loads)
            << c.classPathInFile;
        EXPECT_EQ(settings.carriesJar, c.carriesJar);
        EXPECT_EQ(settings.mainClass, "");
        EXPECT_EQ(settings.classPath.value, c.classPath);
        EXPECT_EQ(settings.classPath.embedded, *c.embedded != '\0');
        EXPECT_EQ(reports.reports.size(), c.loads ? 0u : 1u) << c.classPathInFile;
    }
}

TEST_F(LauncherSettings, ProductInformationIsReadPlainAndFirst) {
    reader.set(kFile, "Product Information", "Product Code", "PC");
    reader.set(kFile, "Product Information", "Upgrade Code", "U-1");
    reader.set(kFile, "Product Information", "Product Name", "Name");
    reader.set(kFile, "Product Information+", "Product Name", "ignored");
    sources.embeddedUpgradeCode = "U-1";
    sources.embedded = "[Product Information]\r\nProduct Code=E\r\n[Java Runtime Environment]\r\nMain Class=a.b.C";
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.productCode, "PC");
    EXPECT_EQ(settings.upgradeCode, "U-1");
    EXPECT_EQ(settings.productName, "Name");
    EXPECT_EQ(sources.askedUpgradeCodes, (std::vector<std::string>{"U-1"}));
    EXPECT_EQ(settings.mainClass, "a/b/C");  // from the embedded block
    const std::string prefix = std::string(kFile) + "|Product Information|";
    ASSERT_GE(reader.reads.size(), 3u);
    EXPECT_EQ(reader.reads[0], prefix + "Product Code");
    EXPECT_EQ(reader.reads[1], prefix + "Upgrade Code");
    EXPECT_EQ(reader.reads[2], prefix + "Product Name");
}

TEST_F(LauncherSettings, EmbeddedProductInformationIsNotSeen) {
    sources.embedded = "[Product Information]\r\nProduct Code=E\r\nProduct Name=N\r\n";
    setJre("Main Class", "M");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.productCode, "");
    EXPECT_EQ(settings.productName, "");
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
        {"1.5", "1.6", v(1, 5, 0, 0, 2), v(1, 6, 65535, 65535, 2)},
        {"", "", v(0, 0, 0, 0, 0), v(0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        FakeProfileReader fresh;
        reader = fresh;
        setJre("Main Class", "M");
        setJre("Minimum Version", c.minimum);
        setJre("Maximum Version", c.maximum);
        StartSettings settings;
        ASSERT_TRUE(load(settings));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(settings.runtime.minimumVersion.parts[i], c.expectedMin.parts[i]) << c.minimum;
            EXPECT_EQ(settings.runtime.maximumVersion.parts[i], c.expectedMax.parts[i]) << c.maximum;
        }
        EXPECT_EQ(settings.runtime.minimumVersion.count, c.expectedMin.count) << c.minimum;
        EXPECT_EQ(settings.runtime.maximumVersion.count, c.expectedMax.count) << c.maximum;
    }

    setJre("Preferred versions", "1.6;1.5;");
    StartSettings settings;
    settings.runtime.preferredVersions = {"stale"};
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.runtime.preferredVersions, (std::vector<std::string>{"1.6", "1.5"}));
}

// "Main Module" alone starts: the class after "/" comes before "Main Class",
// and a runtime of 9 at least is asked for unless the minimum is higher.
TEST_F(LauncherSettings, MainModuleNamesTheModuleItsClassAndALeastVersion) {
    struct Case {
        const char* module;
        const char* mainClass;
        const char* minimum;
        const char* moduleRead, *classRead;
        std::int32_t least0, least1, count;
    };
    for (const Case& c : {Case{"app", "", "", "app", "", 9, 0, 1},
                          Case{"app/com.example.Main", "com.example.Other", "1.8", "app", "com/example/Main", 9, 0, 1},
                          Case{"app", "com.example.Other", "11.0.2", "app", "com/example/Other", 11, 0, 3},
                          Case{"app/", "", "9.1", "app", "", 9, 1, 2}}) {
        SCOPED_TRACE(c.module);
        FakeProfileReader fresh;
        reader = fresh;
        setJre("Main Module", c.module);
        setJre("Module Path", "mods;%HOME%\\jmods");
        if (*c.mainClass) setJre("Main Class", c.mainClass);
        if (*c.minimum) setJre("Minimum Version", c.minimum);
        StartSettings settings;
        ASSERT_TRUE(load(settings));
        EXPECT_TRUE(reporter.reports.empty());
        EXPECT_EQ(settings.mainModule.value, c.moduleRead);
        EXPECT_EQ(settings.mainClass, c.classRead);
        EXPECT_EQ(settings.javaModulePath.value, "mods;%HOME%\\jmods");
        EXPECT_EQ(settings.runtime.minimumVersion.parts[0], c.least0);
        EXPECT_EQ(settings.runtime.minimumVersion.parts[1], c.least1);
        EXPECT_EQ(settings.runtime.minimumVersion.count, c.count);
    }
    // Without it nothing changes: no least version, the module keys unset.
    FakeProfileReader fresh;
    reader = fresh;
    setJre("Main Class", "M");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_TRUE(isUnset(settings.runtime.minimumVersion));
    EXPECT_EQ(settings.mainModule.value + settings.javaModulePath.value, "");
}

// A bound that is not a version, or bounds no runtime can meet, stop the
// start with their own message instead of reading as some other bound.
TEST_F(LauncherSettings, UnreadableOrCrossedVersionBoundsAreSettingsErrors) {
    struct Case {
        std::string minimum, maximum, report;
    };
    const Case cases[] = {
        {"\xEF\xBC\x91.\xEF\xBC\x98", "", "Minimum Version is not a Java version: \xEF\xBC\x91.\xEF\xBC\x98"},
        {"", "1.99999999999", "Maximum Version is not a Java version: 1.99999999999"},
        {"", "-1", "Maximum Version is not a Java version: -1"},
        {"Any", "", "Minimum Version is not a Java version: Any"},
        {"1.8+", "", "Minimum Version is not a Java version: 1.8+"},
        {"1.2.3.4.5", "", "Minimum Version is not a Java version: 1.2.3.4.5"},
        {"1.8", "1.7", "Minimum Version 1.8 is above Maximum Version 1.7."},
    };
    for (const Case& c : cases) {
        reader = FakeProfileReader();
        reporter.reports.clear();
        setJre("Main Class", "M");
        setJre("Minimum Version", c.minimum);
        setJre("Maximum Version", c.maximum);
        StartSettings settings;
        EXPECT_FALSE(load(settings)) << c.minimum << " " << c.maximum;
        EXPECT_EQ(reporter.reports, (std::vector<std::string>{c.report}));
    }
    // What does read: the same bound twice, a bound of fewer groups above.
    for (const auto& [minimum, maximum] : {std::pair{"1.8", "1.8"}, {"1.8.0_202", "1.8"}, {"11", "any"}}) {
        reader = FakeProfileReader();
        reporter.reports.clear();
        setJre("Main Class", "M");
        setJre("Minimum Version", minimum);
        setJre("Maximum Version", maximum);
        StartSettings settings;
        EXPECT_TRUE(load(settings)) << minimum << " " << maximum;
        EXPECT_TRUE(reporter.reports.empty());
    }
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
        StartSettings settings;
        settings.runtime.jvmType = JvmType::Server;
        loadWith(settings, "JVM Type", c.value);
        EXPECT_EQ(settings.runtime.jvmType, c.type) << c.value;
    }
}

using Flags = std::vector<bool>;
Flags sourceFlags(const RuntimeCriteria& r) { return {r.jdkSource, r.jreSource, r.favorSource}; }
Flags providerFlags(const RuntimeCriteria& r) {
    return {r.javaSoftAllowed, r.javaSoftPreferred, r.jrockitAllowed, r.jrockitPreferred};
}

// "JVM Source" (case-sensitive) gives jdk, jre, favor; "VM Provider" (any
// case) gives JavaSoft allowed, preferred, JRockit allowed, preferred.
TEST_F(LauncherSettings, SourceAndProviderMappings) {
    struct Case {
        const char* key;
        std::string value;
        Flags (*flags)(const RuntimeCriteria&);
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
        StartSettings settings;
        loadWith(settings, c.key, c.value);
        EXPECT_EQ(c.flags(settings.runtime), c.expected) << c.key << "=" << c.value;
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
        StartSettings settings;
        ASSERT_TRUE(load(settings));
        EXPECT_EQ(settings.isService, c.service) << c.applicationType;
        EXPECT_EQ(settings.failureCheck, c.failure) << c.failureCheck;
        EXPECT_EQ(settings.overrideWorkingDir, c.override) << c.overrideDir;
        EXPECT_EQ(settings.systemPath.value, "C:\\sys");
        EXPECT_EQ(settings.libraryPath.value, "lib");
    }
}

TEST_F(LauncherSettings, LayeredKeysComeFromEmbeddedBlockAndExtensions) {
    sources.embedded =
        "[Application]\r\nApplication Type=service\r\n[Java Runtime Environment]\r\nMain Class=a.B\r\n"
        "Library Path=base";
    reader.set(kFile, "Java Runtime Environment+", "Library Path", "more");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_TRUE(settings.isService);
    EXPECT_EQ(settings.mainClass, "a/B");
    EXPECT_EQ(settings.libraryPath.value, "base more");
    EXPECT_TRUE(settings.libraryPath.embedded);
    EXPECT_FALSE(settings.systemPath.embedded);
}

// The texts that the VM host takes later are read in this pass, each by its
// layers, each telling whether the embedded block gave (part of) it.
TEST_F(LauncherSettings, TheApplicationsTextsAreReadLayeredInThisPass) {
    struct Text {
        const char* section;
        const char* key;
        SettingText StartSettings::*field;
    };
    const Text texts[] = {
        {"Class Path", "Class Path", &StartSettings::classPath},
        {kJre, "Virtual Machine Parameters", &StartSettings::vmParameters},
        {kJre, "System Path", &StartSettings::systemPath},
        {"Application", "Output File", &StartSettings::outputFile},
        {"Application", "Error File", &StartSettings::errorFile},
        {"Application", "Cmd", &StartSettings::cmd},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.key);
        struct Layers {
            const char* embedded;
            const char* file;
            const char* extension;
            const char* value;
            bool fromBlock;
        };
        for (const Layers& l :
             {Layers{"e", "", "", "e", true}, Layers{"e", "f", "x", "f", false}, Layers{"e", "", "x", "e x", true},
              Layers{"", "", "x", " x", false}, Layers{"", "", "", "", false}}) {
            FakeProfileReader fresh;
            reader = fresh;
            setJre("Main Class", "M");
            sources.embedded = std::string("[") + t.section + "]\r\n" + t.key + "=" + l.embedded;
            reader.set(kFile, t.section, t.key, l.file);
            reader.set(kFile, std::string(t.section) + "+", t.key, l.extension);
            StartSettings settings;
            ASSERT_TRUE(load(settings));
            EXPECT_EQ((settings.*t.field).value, l.value);
            EXPECT_EQ((settings.*t.field).embedded, l.fromBlock) << l.value;
        }
    }
}

TEST_F(LauncherSettings, MainClassDotsReplacedSteppingOverDoubleByteCharacters) {
    setJre("Main Class", "a.\x81.b.C");
    StartSettings settings;
    ASSERT_TRUE(load(settings, true, CodePage::japanese()));
    EXPECT_EQ(settings.mainClass, "a/\x81.b/C");
}

// [Display] comes from the settings file alone, and only for a start that
// may show a splash.
TEST_F(LauncherSettings, DisplayIsNotReadWithoutTheSplash) {
    setJre("Main Class", "M");
    reader.set(kFile, "Display", "Splash Screen", "splash.bmp");
    reader.set(kFile, "Display", "Splash Screen Shadow", "true");
    reader.set(kFile, "Display", "Preffer Native Splash Screen", "Yes");
    StartSettings settings;
    ASSERT_TRUE(load(settings, true, CodePage::singleByte(), false));
    EXPECT_EQ(readsOf("Display"), std::vector<std::string>{});
    EXPECT_EQ(settings.splash.image, "");
    EXPECT_FALSE(settings.splash.shadow || settings.splash.preferNative);

    // The same file with the splash: the picture is taken, from beside the exe.
    sources.files.insert("C:\\Apps\\splash.bmp");
    StartSettings shown;
    ASSERT_TRUE(load(shown, true, CodePage::singleByte(), true));
    EXPECT_EQ(shown.splash.image, "C:\\Apps\\splash.bmp");
    EXPECT_TRUE(shown.splash.shadow && shown.splash.preferNative);
}

// "Splash Screen Shadow" and the native preference are read only once
// "Splash Screen" names a picture; the correct spelling of the preference
// only when the historical one gives nothing.
TEST_F(LauncherSettings, ShadowAndPreferenceAreReadOnlyWithAPicture) {
    const std::string display = std::string(kFile) + "|Display|";
    struct Case {
        const char* name;
        const char* picture;
        const char* preffer;  // "Preffer Native Splash Screen"
        const char* prefer;   // "Prefer Native Splash Screen"
        std::vector<std::string> reads;
        std::string image;
        bool preferNative;
    } cases[] = {
        {"no picture", "", "Yes", "Yes", {display + "Splash Screen"}, "", false},
        {"a picture, the historical spelling",
         "C:\\pics\\s.bmp",
         "Yes",
         "no",
         {display + "Splash Screen", display + "Splash Screen Shadow", display + "Preffer Native Splash Screen"},
         "C:\\pics\\s.bmp",
         true},
        {"a picture, the historical spelling says no",
         "s.bmp",
         "no",
         "Yes",
         {display + "Splash Screen", display + "Splash Screen Shadow", display + "Preffer Native Splash Screen"},
         "C:\\Apps\\s.bmp",
         false},
        {"a picture, only the correct spelling",
         "s.bmp",
         "",
         "yES",
         {display + "Splash Screen", display + "Splash Screen Shadow", display + "Preffer Native Splash Screen",
          display + "Prefer Native Splash Screen"},
         "C:\\Apps\\s.bmp",
         true},
    };
    sources.files.insert("C:\\Apps\\s.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProfileReader fresh;
        reader = fresh;
        setJre("Main Class", "M");
        reader.set(kFile, "Display", "Splash Screen", c.picture);
        reader.set(kFile, "Display", "Splash Screen Shadow", "true");
        reader.set(kFile, "Display", "Preffer Native Splash Screen", c.preffer);
        reader.set(kFile, "Display", "Prefer Native Splash Screen", c.prefer);
        StartSettings settings;
        ASSERT_TRUE(load(settings));
        EXPECT_EQ(readsOf("Display"), c.reads);
        EXPECT_EQ(settings.splash.image, c.image);
        EXPECT_EQ(settings.splash.shadow, *c.picture != '\0');
        EXPECT_EQ(settings.splash.preferNative, c.preferNative);
    }
}

// Only exactly "true" casts the shadow; "Yes" in any case prefers the
// native splash.
TEST_F(LauncherSettings, SplashKeywordsFollowTheirCaseRules) {
    struct Case {
        const char* shadow;
        const char* preffer;
        bool shadowOn, preferOn;
    } cases[] = {
        {"true", "Yes", true, true},   {"True", "yes", false, true}, {"TRUE", "YES", false, true},
        {"true ", "yEs", false, true}, {"1", "Yes ", false, false},  {"yes", "true", false, false},
        {"", " yes", false, false},    {"", "Y\xC5S", false, false},
    };
    for (const Case& c : cases) {
        FakeProfileReader fresh;
        reader = fresh;
        setJre("Main Class", "M");
        reader.set(kFile, "Display", "Splash Screen", "s.bmp");
        reader.set(kFile, "Display", "Splash Screen Shadow", c.shadow);
        reader.set(kFile, "Display", "Preffer Native Splash Screen", c.preffer);
        StartSettings settings;
        ASSERT_TRUE(load(settings));
        EXPECT_EQ(settings.splash.shadow, c.shadowOn) << c.shadow;
        EXPECT_EQ(settings.splash.preferNative, c.preferOn) << c.preffer;
    }
}

// Neither the embedded block nor a "+" section can supply [Display].
TEST_F(LauncherSettings, DisplayComesFromTheSettingsFileAlone) {
    sources.embedded =
        "[Java Runtime Environment]\r\nMain Class=M\r\n[Display]\r\nSplash Screen=block.bmp\r\n"
        "Splash Screen Shadow=true";
    reader.set(kFile, "Display+", "Splash Screen", "more.bmp");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.splash.image, "");
    EXPECT_EQ(readsOf("Display+"), std::vector<std::string>{});

    reader.set(kFile, "Display", "Splash Screen", "file.bmp");
    sources.files.insert("C:\\Apps\\file.bmp");
    StartSettings fromFile;
    ASSERT_TRUE(load(fromFile));
    EXPECT_EQ(fromFile.splash.image, "C:\\Apps\\file.bmp");
    EXPECT_FALSE(fromFile.splash.shadow);
}

class JrePathRule : public LauncherSettings {
protected:
    void SetUp() override {
        reader.set(kFile, "Product Information", "Product Name", "My: App");
        reader.set(kFile, "Product Information", "Product Code", "PC");
        setJre("Main Class", "M");
        setJre("JRE Path", "C:\\from-settings");
    }
    const std::string userFile = std::string(kAppData) + "\\My App\\PC\\run.ini";
};

TEST_F(JrePathRule, ExistingUserFileIsUsedAloneEvenWithoutTheKey) {
    sources.files.insert(userFile);
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.runtime.jrePath, "");
    EXPECT_EQ(sources.probed, (std::vector<std::string>{userFile}));

    reader.set(userFile, kJre, "JRE Path", "C:\\chosen");
    StartSettings second;
    ASSERT_TRUE(load(second));
    EXPECT_EQ(second.runtime.jrePath, "C:\\chosen");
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
        StartSettings settings;
        ASSERT_TRUE(load(settings, c.ntPlatform));
        EXPECT_EQ(settings.runtime.jrePath, "C:\\from-settings") << c.name;
        EXPECT_EQ(sources.probed.empty(), !c.probes) << c.name;
    }
}

// Without a Product Code the path has an empty folder name: the file is
// read, and traced, by the name Windows opens it by, with one backslash; a
// UNC start and a double-byte character ending in the backslash byte stay.
TEST_F(JrePathRule, TheUserFileGoesByItsNameWithSingleBackslashes) {
    reader.set(kFile, "Product Information", "Product Code", "");
    struct Case {
        CodePage cp;
        std::string appData, opened;
    } cases[] = {
        {CodePage::singleByte(), kAppData, std::string(kAppData) + "\\My App\\run.ini"},
        {CodePage::singleByte(), "\\\\server\\users\\u", "\\\\server\\users\\u\\My App\\run.ini"},
        {CodePage::japanese(), "C:\\\x95\x5C", "C:\\\x95\x5C\\My App\\run.ini"},
    };
    for (const Case& c : cases) {
        for (bool exists : {false, true}) {
            sources.files.clear();
            sources.probed.clear();
            if (exists) sources.files.insert(c.opened);
            reader.set(c.opened, kJre, "JRE Path", "C:\\chosen");
            RecordingSink sink;
            StartSettings settings;
            locate(settings, true, false, c.appData);
            ASSERT_TRUE(readStartSettings(settings, c.cp, reader, sources, true, reporter));
            EXPECT_EQ(sources.probed, std::vector<std::string>{c.opened}) << c.appData;
            EXPECT_EQ(settings.runtime.jrePath, exists ? "C:\\chosen" : "C:\\from-settings") << c.appData;
            std::string all;
            for (const std::string& line : sink.lines) all += line + "\n";
            EXPECT_NE(all.find("per-user file " + c.opened), std::string::npos) << all;
        }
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
        StartSettings settings;
        locate(settings, true, false, appData);
        ASSERT_TRUE(readStartSettings(settings, CodePage::singleByte(), reader, sources, true, reporter));
        EXPECT_EQ(settings.runtime.jrePath, length < 260 ? "C:\\chosen" : "C:\\from-settings") << length;
    }
}

// A relative folder is the exe's when it is there, whichever file named it;
// otherwise it is left for the working directory, as before the exe's
// folder was preferred.
TEST_F(JrePathRule, RelativeFolderIsTakenFromTheExeFolderWhenThere) {
    setJre("JRE Path", "jre");
    sources.files.insert("C:\\Apps\\jre");
    StartSettings settings;
    ASSERT_TRUE(load(settings));
    EXPECT_EQ(settings.runtime.jrePath, "C:\\Apps\\jre");

    sources.files.insert(userFile);
    reader.set(userFile, kJre, "JRE Path", "..\\shared\\jre");
    StartSettings elsewhere;
    ASSERT_TRUE(load(elsewhere));
    EXPECT_EQ(elsewhere.runtime.jrePath, "..\\shared\\jre");
    sources.files.insert("C:\\Apps\\..\\shared\\jre");
    StartSettings chosen;
    ASSERT_TRUE(load(chosen));
    EXPECT_EQ(chosen.runtime.jrePath, "C:\\Apps\\..\\shared\\jre");

    // Without a folder to take it from, it stays as written.
    StartSettings unplaced;
    locate(unplaced);
    unplaced.exeFolder.clear();
    ASSERT_TRUE(readStartSettings(unplaced, CodePage::singleByte(), reader, sources, true, reporter));
    EXPECT_EQ(unplaced.runtime.jrePath, "..\\shared\\jre");
}

// The pass before the single-instance channel: the settings file alone.
class ChannelSettings : public ::testing::Test {
protected:
    StartSettings read() {
        StartSettings settings;
        settings.settingsPath = kFile;
        readChannelSettings(settings, reader);
        return settings;
    }
    FakeProfileReader reader;
};

TEST_F(ChannelSettings, OnlyExactlyYesTurnsTheModeOnAndAServiceTurnsItOff) {
    struct Case {
        const char* singleInstance;
        const char* applicationType;
        bool on;
    } cases[] = {
        {"yes", "", true},  {"yes", "Service", true}, {"yes", "service", false}, {"Yes", "", false},
        {"YES", "", false}, {"yes ", "", false},      {"", "", false},           {"no", "", false},
    };
    for (const Case& c : cases) {
        FakeProfileReader fresh;
        reader = fresh;
        reader.set(kFile, "Application", "Single Instance", c.singleInstance);
        reader.set(kFile, "Application", "Application Type", c.applicationType);
        EXPECT_EQ(read().singleInstance, c.on) << c.singleInstance << ", " << c.applicationType;
    }
}

// A start without the mode, the usual one, reads one key only; neither the
// embedded block nor a "+" section is consulted.
TEST_F(ChannelSettings, ReadsTheSettingsFileAloneAndNoMoreThanNeeded) {
    reader.set(kFile, "Application", "Single Instance", "no");
    read();
    EXPECT_EQ(reader.reads, std::vector<std::string>{std::string(kFile) + "|Application|Single Instance"});

    reader.set(kFile, "Application", "Single Instance", "yes");
    reader.set(kFile, "Application+", "Application Type", "service");
    reader.reads.clear();
    EXPECT_TRUE(read().singleInstance);
    // With the channel, also the rule that splits what a later start hands over.
    EXPECT_EQ(reader.reads, (std::vector<std::string>{std::string(kFile) + "|Application|Single Instance",
                                                      std::string(kFile) + "|Application|Application Type",
                                                      std::string(kFile) + "|Application|Command Line"}));
}

}  // namespace
