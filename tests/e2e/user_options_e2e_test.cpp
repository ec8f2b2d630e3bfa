// What an application or its user may add to a start: [Environment]
// variables, the per-user VM parameters, the C runtime's command-line
// rules; on the test VM.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"

namespace {

using Strings = std::vector<std::string>;

constexpr DWORD kBound = 20000;

class App : public DeployedApp {
public:
    App() { folder.write("classes\\app\\Main.testclass", "secondary-main\n"); }

    DWORD run(const std::string& commandLine, std::map<std::string, std::string> extra = {}) {
        ChildProcess child;
        extra.emplace("Path", kSystemPath);
        if (!child.start(exe, commandLine, environment(extra))) ADD_FAILURE() << "cannot start " << exe;
        if (!child.wait(kBound)) {
            ADD_FAILURE() << "the start did not end";
            return 0xDEAD;
        }
        return child.exitCode();
    }
    Strings lines(const std::string& prefix) const { return linesAfter(recording(), prefix); }
};

class UserOptions : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built"; }
};

// In the file's order, each line seeing the ones before; after the
// launcher's own variables, which no line may set; before "System Path".
TEST_F(UserOptions, EnvironmentSectionSetsTheVariablesInOrder) {
    App app;
    app.ini(app.mainSettings("System Path=C:\\sys\r\n") +
            "[Environment]\r\n"
            "APP_HOME=%KESTO_EXE_DIR%\\home\r\n"
            "Path=%APP_HOME%\\bin;%Path%\r\n"
            "ORDER=%APP_HOME%-%ORDER%\r\n"
            "KESTO_JVM_HOME=C:\\fake\r\n"
            "kesto_exe_dir=C:\\fake\r\n"
            "JVM_SEEN=%KESTO_JVM_HOME%\r\n");
    ASSERT_EQ(app.run("run", {{"TESTVM_RECORD_ENV", "APP_HOME;ORDER;KESTO_EXE_DIR;JVM_SEEN"}, {"ORDER", "before"}}),
              0u);
    const std::string exeDir = app.folder.path();
    EXPECT_EQ(app.lines("env APP_HOME: "), Strings{exeDir + "\\home"});
    EXPECT_EQ(app.lines("env ORDER: "), Strings{exeDir + "\\home-before"});
    EXPECT_EQ(app.lines("env KESTO_EXE_DIR: "), Strings{exeDir});
    EXPECT_EQ(app.lines("env JVM_SEEN: "), app.lines("env KESTO_JVM_HOME: "));
    ASSERT_EQ(app.lines("env KESTO_JVM_HOME: ").size(), 1u);
    EXPECT_NE(app.lines("env KESTO_JVM_HOME: ")[0], "C:\\fake");
    ASSERT_EQ(app.lines("env Path: ").size(), 1u);
    EXPECT_EQ(app.lines("env Path: ")[0].rfind("C:\\sys;" + exeDir + "\\home\\bin;" + kSystemPath, 0), 0u)
        << app.lines("env Path: ")[0];
}

struct UserCase {
    const char* name;
    bool userFile;
    const char* applicationLines;  // in [Java Runtime Environment]
    Strings options;               // the -X options, in the VM's order
};

void PrintTo(const UserCase& c, std::ostream* out) { *out << c.name; }

class UserVmParameters : public UserOptions, public testing::WithParamInterface<UserCase> {};

// The per-user file's options come after the application's, so the later
// -Xmx wins; the launcher never writes them.
TEST_P(UserVmParameters, FollowTheApplicationsOwn) {
    const UserCase& c = GetParam();
    App app;
    app.ini("[Product Information]\r\nProduct Name=Example\r\nProduct Code=Edition\r\n" +
            app.mainSettings(std::string("Virtual Machine Parameters=-Xmx512m -Xss2m\r\n") + c.applicationLines));
    const std::string userFile = app.appData + "\\Example\\Edition\\run.ini";
    const std::string userText =
        "[Java Runtime Environment]\r\nVirtual Machine Parameters=-Xmx2g -Dwho=%USERNAME%x\r\n";
    if (c.userFile) {
        CreateDirectoryA((app.appData + "\\Example").c_str(), nullptr);
        CreateDirectoryA((app.appData + "\\Example\\Edition").c_str(), nullptr);
        ASSERT_TRUE(writeFile(userFile, userText));
    }
    ASSERT_EQ(app.run("run", {{"USERNAME", "u"}}), 0u);
    Strings options;
    for (const std::string& option : app.lines("option: "))
        if (option.rfind("-X", 0) == 0 || option.rfind("-Dwho", 0) == 0) options.push_back(option);
    EXPECT_EQ(options, c.options);
    if (c.userFile) {
        EXPECT_EQ(readFile(userFile), userText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserVmParameters,
    testing::Values(
        UserCase{"UserFileFollows", true, "", {"-Xmx512m", "-Xss2m", "-Xmx2g", "-Dwho=ux"}},
        UserCase{"TurnedOff", true, "User VM Parameters=no\r\n", {"-Xmx512m", "-Xss2m"}},
        UserCase{"OnlyNoTurnsItOff", true, "User VM Parameters=No\r\n", {"-Xmx512m", "-Xss2m", "-Xmx2g", "-Dwho=ux"}},
        UserCase{"NoUserFile", false, "", {"-Xmx512m", "-Xss2m"}}),
    [](const testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

struct RuleCase {
    const char* name;
    const char* rule;  // the [Application] line
    Strings arguments;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class CommandLineRule : public UserOptions, public testing::WithParamInterface<RuleCase> {};

constexpr char kQuoted[] = "run say \\\"hi\\\" \"C:\\My Dir\\\\\" pre\"mid dle\"post a\tb";

// main gets the rule's split; with the channel, so does secondaryMain.
TEST_P(CommandLineRule, SplitsForMainAndTheHandOver) {
    const RuleCase& c = GetParam();
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single instance" : "plain");
        App app;
        const std::string release = "kesto-test-rule-" + std::to_string(GetCurrentProcessId());
        UniqueKernelHandle released(CreateEventA(nullptr, TRUE, FALSE, release.c_str()));
        app.folder.write("classes\\app\\Main.testclass", "secondary-main\nthread-until " + release + "\n");
        app.ini(app.mainSettings() + "[Application]\r\n" + c.rule + (single ? "Single Instance=yes\r\n" : ""));
        ChildProcess first;
        ASSERT_TRUE(first.start(app.exe, kQuoted, app.environment({{"Path", kSystemPath}})));
        if (single) {
            for (DWORD waited = 0; app.lines("event: main-entered").empty(); waited += 20) {
                ASSERT_LT(waited, kBound);
                Sleep(20);
            }
            EXPECT_EQ(app.run(kQuoted), 0u);
        }
        SetEvent(released.get());
        ASSERT_TRUE(first.wait(kBound));
        Strings lines = textLines(app.recording());
        for (const char* event : {"event: main-entered", "event: secondary-main-entered"}) {
            if (!single && std::string(event) != "event: main-entered") continue;
            auto at = std::find(lines.begin(), lines.end(), event);
            ASSERT_NE(at, lines.end()) << event;
            Strings args;
            for (auto it = at + 2; it != lines.end() && it->rfind("arg: ", 0) == 0; it += 2)
                args.push_back(it->substr(5));
            EXPECT_EQ(args, c.arguments) << event;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRule,
    testing::Values(
        RuleCase{
            "Standard", "Command Line=standard\r\n", {"say", "\"hi\"", "C:\\My Dir\\", "premid dlepost", "a", "b"}},
        RuleCase{"OwnRulesByDefault", "", {"say", "\\\"hi\\\"", "C:\\My Dir\\\\", "pre\"mid", "dle\"post", "a\tb"}},
        RuleCase{"OnlyStandardExactly",
                 "Command Line=Standard\r\n",
                 {"say", "\\\"hi\\\"", "C:\\My Dir\\\\", "pre\"mid", "dle\"post", "a\tb"}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
