// The table of settings keys against the launcher's own reads: every row
// stands at its id, its keywords and case rules are the values the settings
// pass takes, every key the passes read is a row, read in its row's pass and
// by its row's layer, and the README's settings reference documents each row.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_keys.h"
#include "settings/start_settings.h"
#include "unit/support/fake_profile_reader.h"
#include "unit/support/host_seams.h"

namespace {

namespace fs = std::filesystem;

class NoSources : public SettingsSources {
public:
    explicit NoSources(std::string embedded = std::string(), bool files = false)
        : embedded_(std::move(embedded)), files_(files) {}
    std::string embeddedSettingsText(const std::string&) const override { return embedded_; }
    bool fileExists(const std::string&) const override { return files_; }

private:
    std::string embedded_;
    bool files_;  // every file asked for exists (the per-user file too)
};

// The location fields of a start of run.exe beside run.ini.
StartSettings located() {
    StartSettings settings;
    settings.modulePath = "C:\\App\\run.exe";
    settings.exeFolder = "C:\\App";
    settings.settingsPath = "run.ini";
    return settings;
}

TEST(SettingsKeys, EveryIdNamesTheRowAtItsIndex) {
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        EXPECT_EQ(static_cast<std::size_t>(settingKeys[i].id), i) << settingKeys[i].key;
        EXPECT_EQ(&settingKey(static_cast<SettingId>(i)), &settingKeys[i]) << settingKeys[i].key;
    }
    const struct {
        SettingId id;
        const char* section;
        const char* key;
    } names[] = {
        {SettingId::ProductCode, "Product Information", "Product Code"},
        {SettingId::UpgradeCode, "Product Information", "Upgrade Code"},
        {SettingId::ProductName, "Product Information", "Product Name"},
        {SettingId::MinimumVersion, "Java Runtime Environment", "Minimum Version"},
        {SettingId::MaximumVersion, "Java Runtime Environment", "Maximum Version"},
        {SettingId::PreferredVersions, "Java Runtime Environment", "Preferred versions"},
        {SettingId::JrePath, "Java Runtime Environment", "JRE Path"},
        {SettingId::JvmType, "Java Runtime Environment", "JVM Type"},
        {SettingId::JvmSource, "Java Runtime Environment", "JVM Source"},
        {SettingId::VmProvider, "Java Runtime Environment", "VM Provider"},
        {SettingId::MainClass, "Java Runtime Environment", "Main Class"},
        {SettingId::SystemPath, "Java Runtime Environment", "System Path"},
        {SettingId::LibraryPath, "Java Runtime Environment", "Library Path"},
        {SettingId::VmParameters, "Java Runtime Environment", "Virtual Machine Parameters"},
        {SettingId::ClassPath, "Class Path", "Class Path"},
        {SettingId::ApplicationType, "Application", "Application Type"},
        {SettingId::SingleInstance, "Application", "Single Instance"},
        {SettingId::FailureCheck, "Application", "Failure Check"},
        {SettingId::OverrideWorkingDir, "Application", "Override WorkingDir"},
        {SettingId::OutputFile, "Application", "Output File"},
        {SettingId::ErrorFile, "Application", "Error File"},
        {SettingId::Cmd, "Application", "Cmd"},
        {SettingId::SplashScreen, "Display", "Splash Screen"},
        {SettingId::SplashScreenShadow, "Display", "Splash Screen Shadow"},
        {SettingId::PrefferNativeSplash, "Display", "Preffer Native Splash Screen"},
        {SettingId::PreferNativeSplash, "Display", "Prefer Native Splash Screen"},
        {SettingId::MainModule, "Java Runtime Environment", "Main Module"},
        {SettingId::ModulePath, "Java Runtime Environment", "Module Path"},
        {SettingId::ClassDataSharing, "Java Runtime Environment", "Class Data Sharing"},
        {SettingId::RestartOnExitCode, "Application", "Restart On Exit Code"},
        {SettingId::RestartOnCrash, "Application", "Restart On Crash"},
        {SettingId::UserVmParameters, "Java Runtime Environment", "User VM Parameters"},
        {SettingId::EnvironmentVariable, "Environment", "NAME"},
        {SettingId::CommandLine, "Application", "Command Line"},
    };
    ASSERT_EQ(std::size(names), settingKeyCount);
    for (const auto& n : names) {
        EXPECT_STREQ(settingKey(n.id).section, n.section) << n.key;
        EXPECT_STREQ(settingKey(n.id).key, n.key);
    }
}

// An exact keyword matches only as written; an any-case one with its ASCII
// letters folded, nothing else (no blanks, no other bytes); a key without
// keywords matches nothing.
TEST(SettingsKeys, KeywordIndexFollowsTheCaseRule) {
    const struct {
        SettingId id;
        const char* value;
        int index;
    } cases[] = {
        {SettingId::JvmType, "server", 0},
        {SettingId::JvmType, "favor_server", 1},
        {SettingId::JvmType, "Server", -1},
        {SettingId::JvmType, "FAVOR_SERVER", -1},
        {SettingId::JvmType, "server ", -1},
        {SettingId::JvmType, "", -1},
        {SettingId::JvmSource, "only_JDK", 3},
        {SettingId::JvmSource, "only_jdk", -1},
        {SettingId::VmProvider, "jrockit", 0},
        {SettingId::VmProvider, "FAVOR_SUN", 1},
        {SettingId::VmProvider, "Favor_JRockit", 2},
        {SettingId::VmProvider, "aNY", 3},
        {SettingId::VmProvider, "any ", -1},
        {SettingId::VmProvider, "an", -1},
        {SettingId::VmProvider, "", -1},
        {SettingId::SingleInstance, "yes", 0},
        {SettingId::SingleInstance, "Yes", -1},
        {SettingId::ApplicationType, "service", 0},
        {SettingId::ApplicationType, "Service", -1},
        {SettingId::FailureCheck, "Yes", 0},
        {SettingId::FailureCheck, "yES", 0},
        {SettingId::FailureCheck, "Yes ", -1},
        {SettingId::FailureCheck, "Y\xC5S", -1},
        {SettingId::OverrideWorkingDir, "YES", 0},
        {SettingId::SplashScreenShadow, "true", 0},
        {SettingId::SplashScreenShadow, "True", -1},
        {SettingId::SplashScreenShadow, "TRUE", -1},
        {SettingId::PrefferNativeSplash, "yes", 0},
        {SettingId::PrefferNativeSplash, "YeS", 0},
        {SettingId::PrefferNativeSplash, "yess", -1},
        {SettingId::PreferNativeSplash, "Yes", 0},
        {SettingId::PreferNativeSplash, " yes", -1},
        {SettingId::MinimumVersion, "any", 0},
        {SettingId::MinimumVersion, "Any", -1},
        {SettingId::MainClass, "", -1},
        {SettingId::MainClass, "any", -1},
        {SettingId::ClassDataSharing, "auto", 0},
        {SettingId::ClassDataSharing, "Auto", -1},
    };
    for (const auto& c : cases) {
        const SettingKey& key = settingKey(c.id);
        EXPECT_EQ(keywordIndex(key, c.value), c.index) << key.key << "=" << c.value;
        EXPECT_EQ(isAllowedKeyword(key, c.value), c.index >= 0) << key.key << "=" << c.value;
    }
}

// Whether `reads` ("file|section|key") hold a read of exactly `section` and `key`.
bool holds(const std::vector<std::string>& reads, const std::string& section, const std::string& key) {
    for (const std::string& read : reads)
        if (read.substr(read.find('|') + 1) == section + "|" + key) return true;
    return false;
}

// Every key that the two passes read is a row of the table; each row is
// read in its pass alone (the start pass, before the channel, with the
// splash, with a picture), plain rows from the settings file alone and
// layered ones with their "+" section.
TEST(SettingsKeys, EveryRowIsReadInItsPassAndByItsLayer) {
    struct Start {
        const char* name;
        bool withSplash;
        bool picture;
        bool module = false;
    };
    for (const Start& start : {Start{"without the splash", false, false}, Start{"with the splash", true, false},
                               Start{"with a picture", true, true}, Start{"with a main module", false, false, true}}) {
        SCOPED_TRACE(start.name);
        // Every value empty in the file, so that a layered read goes on to the
        // "+" section; the main class comes from the block.
        FakeProfileReader reader;
        if (start.picture) reader.set("run.ini", "Display", "Splash Screen", "s.bmp");
        if (start.module) reader.set("run.ini", "Java Runtime Environment+", "Main Module", "app");
        StartSettings settings = located();
        RecordingReporter reporter;
        ASSERT_TRUE(readStartSettings(settings, CodePage::singleByte(), reader,
                                      NoSources("[Java Runtime Environment]\r\nMain Class=M"), start.withSplash,
                                      reporter));
        for (const std::string& read : reader.reads) {
            std::string section = read.substr(read.find('|') + 1);
            std::string key = section.substr(section.find('|') + 1);
            section.resize(section.find('|'));
            if (!section.empty() && section.back() == '+') section.pop_back();
            EXPECT_NE(findSettingKey(section, key, false), nullptr) << "not in the table: " << read;
        }
        for (std::size_t i = 0; i < settingKeyCount; ++i) {
            const SettingKey& k = settingKeys[i];
            SCOPED_TRACE(std::string("[") + k.section + "] " + k.key);
            bool inThisPass = false;
            switch (k.pass) {
                case SettingPass::Start:
                    // "User VM Parameters" only when there is a per-user file.
                    inThisPass = k.id != SettingId::UserVmParameters;
                    break;
                case SettingPass::BeforeChannel:
                    // Read again here only when its value also counts layered;
                    // the command-line rule here when no channel read it.
                    inThisPass = k.read == SettingRead::LayeredAndPlain ||
                                 (k.id == SettingId::CommandLine && !settings.singleInstance);
                    break;
                case SettingPass::WithSplash:
                    inThisPass = start.withSplash;
                    break;
                case SettingPass::WithPicture:
                    inThisPass = start.withSplash && start.picture;
                    break;
                case SettingPass::WithMainModule:
                    inThisPass = start.module;
                    break;
            }
            // [Environment] is read whole: its row stands for every key.
            const char* key = k.id == SettingId::EnvironmentVariable ? "*" : k.key;
            EXPECT_EQ(holds(reader.reads, k.section, key), inThisPass);
            EXPECT_EQ(holds(reader.reads, std::string(k.section) + "+", key), inThisPass && isLayered(k.read));
        }
    }

    // The pass before the channel, for a start with the mode on: its rows,
    // from the settings file alone.
    FakeProfileReader reader;
    reader.set("run.ini", "Application", "Single Instance", "yes");
    StartSettings settings = located();
    readChannelSettings(settings, reader);
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        const SettingKey& k = settingKeys[i];
        EXPECT_EQ(holds(reader.reads, k.section, k.key), k.pass == SettingPass::BeforeChannel) << k.key;
    }
    for (const std::string& read : reader.reads) EXPECT_EQ(read.find("+|"), std::string::npos) << read;
}

TEST(SettingsKeys, NamesAreComparedAsTheProfileFunctionsCompareThem) {
    ASSERT_NE(findSettingKey("Display", "Preffer Native Splash Screen", false), nullptr);
    EXPECT_NE(findSettingKey("Display", "Prefer Native Splash Screen", false), nullptr);
    EXPECT_EQ(findSettingKey("Display", "Preferred Native Splash Screen", true), nullptr);
    EXPECT_EQ(findSettingKey("java runtime environment", "main class", false), nullptr);
    EXPECT_NE(findSettingKey("java runtime environment", "main class", true), nullptr);
    EXPECT_TRUE(isSettingSection("class path", true));
    EXPECT_FALSE(isSettingSection("Class Path+", true));
}

// What the launcher makes of one value of `key`, as a string of its flags.
std::string decision(const SettingKey& key, const std::string& value) {
    FakeProfileReader reader;
    reader.set("run.ini", "Java Runtime Environment", "Main Class", "M");
    // The keys of [Display] after the first are read only for a picture.
    reader.set("run.ini", "Display", "Splash Screen", "s.bmp");
    reader.set("run.ini", "Application", "Single Instance", "yes");
    reader.set("run.ini", key.section, key.key, value);
    StartSettings s = located();
    readChannelSettings(s, reader);
    RecordingReporter reporter;
    s.appData = "C:\\Users\\u\\AppData\\Roaming";
    EXPECT_TRUE(readStartSettings(s, CodePage::singleByte(), reader, NoSources("", true), true, reporter));
    const RuntimeCriteria& r = s.runtime;
    std::string flags;
    std::size_t userReads = 0;  // the per-user file's VM parameters asked for
    for (const std::string& read : reader.reads)
        userReads += read.rfind("run.ini|", 0) != 0 && read.find("|Virtual Machine Parameters") != std::string::npos;
    for (bool b : {r.jdkSource, r.jreSource, r.favorSource, r.javaSoftAllowed, r.javaSoftPreferred, r.jrockitAllowed,
                   r.jrockitPreferred, s.failureCheck, s.overrideWorkingDir, s.isService, s.singleInstance,
                   s.splash.shadow, s.splash.preferNative, s.restartOnCrash, s.standardCommandLine, userReads != 0, s.classDataSharing})
        flags += b ? '1' : '0';
    return flags + std::to_string(static_cast<int>(r.jvmType));
}

// The table's keywords and case rules against the launcher's own decisions:
// a value is taken when it does something that neither an empty value nor
// an unknown word does.
TEST(SettingsKeys, KeywordsAreTheValuesTheLauncherTakes) {
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        const SettingKey& k = settingKeys[i];
        if (k.value != SettingValue::Keyword) continue;
        const std::string empty = decision(k, ""), unknown = decision(k, "unknown_word");
        for (const char* word : k.allowed) {
            if (word == nullptr) break;
            std::string lower = word, upper = word, title = word;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            title = lower;
            title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
            for (const std::string& value : {std::string(word), lower, upper, title, " " + std::string(word)}) {
                std::string d = decision(k, value);
                EXPECT_EQ(d != empty && d != unknown, isAllowedKeyword(k, value)) << k.key << "=" << value;
            }
        }
    }
}

// The README's settings reference, against the table: every key the
// launcher reads has its row under its section, with the way it is read,
// its keywords and their case rule; and no row names a key it does not read.
TEST(SettingsKeys, TheReadmeReferenceDocumentsEveryKeyAsItIsRead) {
    std::ifstream in(fs::path(KESTO_SOURCE_DIR) / "README.md");
    ASSERT_TRUE(in) << "no README.md";
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string readme = buffer.str();
    const std::size_t begin = readme.find("\n## Settings reference\n");
    ASSERT_NE(begin, std::string::npos) << "no settings reference in the README";
    const std::size_t end = readme.find("\n## ", begin + 1);
    std::istringstream reference(readme.substr(begin, end - begin));

    struct Row {
        std::string read, values;
    };
    std::map<std::pair<std::string, std::string>, Row> rows;
    const std::regex heading("### `\\[(.+)\\]`");
    const std::regex row("\\| `([^`]+)` \\| ([^|]+) \\| ([^|]+) \\|.*");
    std::string section, line;
    std::smatch m;
    while (std::getline(reference, line)) {
        if (line.rfind("### ", 0) == 0)
            section = std::regex_match(line, m, heading) ? m[1].str() : std::string();
        else if (!section.empty() && std::regex_match(line, m, row)) {
            EXPECT_TRUE(rows.insert({{section, m[1]}, Row{m[2], m[3]}}).second) << "twice: " << m[1];
        }
    }

    auto readText = [](SettingRead read) {
        switch (read) {
            case SettingRead::Layered:
                return "layered";
            case SettingRead::Plain:
                return "plain";
            case SettingRead::LayeredAndPlain:
                return "plain and layered";
            case SettingRead::PerUserOrLayered:
                return "per-user file, else layered";
        }
        return "";
    };
    std::size_t found = 0;
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        const SettingKey& k = settingKeys[i];
        SCOPED_TRACE(std::string("[") + k.section + "] " + k.key);
        auto it = rows.find({k.section, k.key});
        if (it == rows.end()) {
            ADD_FAILURE() << "not in the README's settings reference";
            continue;
        }
        ++found;
        EXPECT_EQ(it->second.read, readText(k.read));
        for (const char* word : k.allowed) {
            if (word == nullptr) break;
            EXPECT_NE(it->second.values.find(std::string("`") + word + "`"), std::string::npos) << word;
        }
        if (k.valueCase == SettingCase::Exact) {
            EXPECT_NE(it->second.values.find("(exactly"), std::string::npos);
        }
        if (k.valueCase == SettingCase::AnyCase) {
            EXPECT_NE(it->second.values.find("(any case)"), std::string::npos);
        }
    }
    for (const auto& [name, row] : rows)
        EXPECT_NE(findSettingKey(name.first, name.second, false), nullptr)
            << "the README documents a key the launcher does not read: [" << name.first << "] " << name.second;
    EXPECT_EQ(found, settingKeyCount);
}

}  // namespace
