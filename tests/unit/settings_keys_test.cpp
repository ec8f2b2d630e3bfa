// The table of settings keys against the launcher's own reads: every key
// that a read in the product sources names is in the table, named by the
// table's shared constants, read the way the table says, and every row of
// the table is read somewhere.
#include <algorithm>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "settings/launcher_settings.h"
#include "settings/settings_keys.h"
#include "splash/splash_settings.h"
#include "unit/support/fake_profile_reader.h"

namespace {

namespace fs = std::filesystem;

struct Read {
    std::string section, key;
    bool layered;
    std::string where;
    bool sharedNames;  // section and key named by the constants of settings_keys.h
};

// The arguments of the call whose "(" is at `open`, split at top-level commas.
std::vector<std::string> callArguments(const std::string& text, std::size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    bool inString = false;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                args.back() += text[i++];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth-- == 0) break;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back() += text[i];
    }
    for (std::string& a : args) a = std::regex_replace(a, std::regex("^\\s+|\\s+$"), "");
    return args;
}

// A literal's text or a named constant's; empty when it is neither.
std::string resolve(const std::string& arg, const std::map<std::string, std::string>& constants) {
    std::smatch m;
    if (std::regex_match(arg, m, std::regex("\"([^\"]*)\""))) return m[1];
    auto it = constants.find(arg);
    return it == constants.end() ? std::string() : it->second;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The k-constants that `text` defines, as name -> text.
std::map<std::string, std::string> constantsOf(const std::string& text) {
    static const std::regex constant("(k\\w+)\\[\\]\\s*=\\s*\"([^\"]*)\"");
    std::map<std::string, std::string> constants;
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
        constants[(*it)[1]] = (*it)[2];
    return constants;
}

std::vector<Read> launcherReads(std::vector<std::string>& unresolved) {
    std::vector<Read> reads;
    // The shared names of settings_keys.h, resolved to their text: a read
    // that names them is still held against the table by its text.
    const std::map<std::string, std::string> sharedNames =
        constantsOf(fileText(fs::path(KESTO_SOURCE_DIR) / "settings" / "settings_keys.h"));
    const std::regex call("(\\.|->|\\b)(lookup|read|readProfileString|applicationSettingIs)\\s*\\(");
    for (const char* folder : {"base", "launcher", "settings", "runtime", "vmhost", "instance", "splash", "ui"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(KESTO_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = fileText(entry.path());
            std::map<std::string, std::string> constants = constantsOf(text);
            constants.insert(sharedNames.begin(), sharedNames.end());
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                const std::string name = (*it)[2];
                const bool member = (*it)[1] == "." || (*it)[1] == "->";
                std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
                std::vector<std::string> args = callArguments(text, open);
                // Declarations and definitions name types, not values.
                if (args[0].find("const ") != std::string::npos || args[0].find("std::") == 0) continue;
                std::string where = entry.path().filename().string() + ": " + name + "(" + args[0] + ", ...)";
                std::string section, key;
                bool layered = false;
                auto shared = [&](const std::string& arg) { return sharedNames.count(arg) == 1; };
                bool named = false;
                // lookup(section, key) and lookup(section, key, fromBlock).
                if (name == "lookup" && member && (args.size() == 2 || args.size() == 3)) {
                    section = resolve(args[0], constants);
                    key = resolve(args[1], constants);
                    layered = true;
                    named = shared(args[0]) && shared(args[1]);
                } else if ((name == "readProfileString" || (name == "read" && member)) && args.size() == 3) {
                    section = resolve(args[1], constants);
                    key = resolve(args[2], constants);
                    named = shared(args[1]) && shared(args[2]);
                } else if (name == "applicationSettingIs" && args.size() == 3) {
                    section = "Application";
                    key = resolve(args[1], constants);
                    named = shared(args[1]);
                } else {
                    continue;
                }
                // A wrapper that hands its own parameters on reads no key of its own.
                if (std::find(args.begin(), args.end(), "key") != args.end()) continue;
                if (section.empty() || key.empty())
                    unresolved.push_back(where);
                else
                    reads.push_back(Read{section, key, layered, where, named});
            }
        }
    }
    return reads;
}

TEST(SettingsKeys, EveryKeyTheLauncherReadsIsInTheTableAndEveryRowIsRead) {
    std::vector<std::string> unresolved;
    std::vector<Read> reads = launcherReads(unresolved);
    EXPECT_TRUE(unresolved.empty()) << "a read whose section or key is not a literal or a k-constant: "
                                    << unresolved.front();
    std::set<const SettingKey*> layeredSeen, plainSeen;
    for (const Read& r : reads) {
        const SettingKey* k = findSettingKey(r.section, r.key, false);
        ASSERT_NE(k, nullptr) << "not in the table: [" << r.section << "] " << r.key << " (" << r.where << ")";
        EXPECT_TRUE(r.sharedNames) << "names its section or key by its own text, not by settings_keys.h: " << r.where;
        (r.layered ? layeredSeen : plainSeen).insert(k);
    }
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        const SettingKey& k = settingKeys[i];
        const bool layered = k.read != SettingRead::Plain;
        const bool plain = k.read != SettingRead::Layered;
        EXPECT_EQ(layeredSeen.count(&k) == 1, layered) << "[" << k.section << "] " << k.key << " layered read";
        EXPECT_EQ(plainSeen.count(&k) == 1, plain) << "[" << k.section << "] " << k.key << " plain read";
    }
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
    if (std::string(key.section) == "Display") {
        bool on =
            std::string(key.key) == "Splash Screen Shadow" ? splashShadowWanted(value) : prefersNativeSplash(value);
        return on ? "on" : "off";
    }
    FakeProfileReader reader;
    reader.set("run.ini", "Java Runtime Environment", "Main Class", "M");
    reader.set("run.ini", key.section, key.key, value);
    class NoSources : public SettingsSources {
        std::string embeddedSettingsText(const std::string&) const override { return std::string(); }
        bool fileExists(const std::string&) const override { return false; }
    } sources;
    Launcher l;
    SettingsContext context{CodePage::singleByte(), "run.exe", "run.ini", "", true};
    EXPECT_TRUE(applyLauncherSettings(l, context, reader, sources));
    std::string flags;
    for (bool b : {l.jdkSource, l.jreSource, l.favorSource, l.javaSoftAllowed, l.javaSoftPreferred, l.jrockitAllowed,
                   l.jrockitPreferred, l.failureCheck, l.overrideWorkingDir, l.isService})
        flags += b ? '1' : '0';
    return flags + std::to_string(static_cast<int>(l.jvmType));
}

// The table's keywords and case rules against the launcher's own decisions:
// a value is taken when it does something that neither an empty value nor
// an unknown word does. ("Single Instance" is decided by the Win32 glue and
// checked end to end.)
TEST(SettingsKeys, KeywordsAreTheValuesTheLauncherTakes) {
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        const SettingKey& k = settingKeys[i];
        if (k.value != SettingValue::Keyword || std::string(k.key) == "Single Instance") continue;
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
        else if (!section.empty() && std::regex_match(line, m, row))
            EXPECT_TRUE(rows.insert({{section, m[1]}, Row{m[2], m[3]}}).second) << "twice: " << m[1];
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
        if (k.valueCase == SettingCase::Exact) EXPECT_NE(it->second.values.find("(exactly"), std::string::npos);
        if (k.valueCase == SettingCase::AnyCase) EXPECT_NE(it->second.values.find("(any case)"), std::string::npos);
    }
    for (const auto& [name, row] : rows)
        EXPECT_NE(findSettingKey(name.first, name.second, false), nullptr)
            << "the README documents a key the launcher does not read: [" << name.first << "] " << name.second;
    EXPECT_EQ(found, settingKeyCount);
}

}  // namespace
