// Restarts: the launcher starting its own exe again when the application
// ends with a listed exit code or the VM crashes, on the test VM.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"

namespace {

using Strings = std::vector<std::string>;

constexpr DWORD kBound = 30000;  // ms: no wait of these tests is longer

std::string consoleLauncherFile() {
    std::string exe = launcherFile();
    return exe.insert(exe.size() - 4, "-console");
}

class RestartApp : public DeployedApp {
public:
    explicit RestartApp(const std::string& launcher = launcherFile()) : DeployedApp(launcher) {}

    // app.Main runs `script`; FIRST in it stands for a marker file of this app.
    void settings(std::string script, const std::string& applicationLines) {
        for (std::size_t at; (at = script.find("FIRST")) != std::string::npos;) script.replace(at, 5, marker());
        folder.write("classes\\app\\Main.testclass", script);
        ini(mainSettings() + "[Application]\r\n" + applicationLines);
    }
    std::string marker() const { return folder.file("first-run.txt"); }

    std::unique_ptr<ChildProcess> start(const std::string& commandLine, const std::string& workingDir = "") {
        auto child = std::make_unique<ChildProcess>();
        auto env = environment({{"Path", kSystemPath}, {"KESTO_TRACE", folder.file("trace.txt")}});
        if (!child->start(exe, commandLine, env, workingDir)) ADD_FAILURE() << "cannot start " << exe;
        return child;
    }
    // The exit code of a start that runs to its end.
    DWORD run(const std::string& commandLine, const std::string& workingDir = "") {
        auto child = start(commandLine, workingDir);
        if (!child->wait(kBound)) {
            ADD_FAILURE() << "the start did not end";
            return 0xDEAD;
        }
        return child->exitCode();
    }
    std::size_t count(const std::string& line) const {
        Strings lines = textLines(recording());
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    bool waitForLine(const std::string& line, std::size_t times = 1) const {
        for (DWORD waited = 0; waited <= kBound; waited += 20) {
            if (count(line) >= times) return true;
            Sleep(20);
        }
        return false;
    }
    std::string trace() const { return readFile(folder.file("trace.txt")); }
};

class Restart : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built"; }
};

struct CodeCase {
    const char* name;
    const char* script;
    const char* application;
    DWORD exitCode;
    std::size_t mains;  // how many processes ran main
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

class RestartOnExitCode : public Restart, public testing::WithParamInterface<CodeCase> {};

// Each run gets the same arguments in the same working directory; the last
// run's code is the process's.
TEST_P(RestartOnExitCode, StartsAgainAsTheCodeSays) {
    const CodeCase& c = GetParam();
    RestartApp app;
    app.settings(c.script, c.application);
    const std::string workingDir = app.folder.makeFolder("work");
    EXPECT_EQ(app.run("run -nosplash \"a b\" c\\\"d", workingDir), c.exitCode);
    EXPECT_EQ(app.count("event: main-entered"), c.mains);
    EXPECT_EQ(app.count("cwd: " + workingDir), c.mains);
    EXPECT_EQ(app.count("arg: a b"), c.mains);
    EXPECT_EQ(app.count("arg: c\\\"d"), c.mains);
    EXPECT_EQ(app.count("option: exit"), c.mains);
    EXPECT_EQ(linesAfter(app.recording(), "misuse: "), Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestartOnExitCode,
    testing::Values(
        CodeCase{"SystemExitWithAListedCode", "exit-first 3 FIRST\nexit 5\n", "Restart On Exit Code=9; 3\r\n", 5, 2},
        CodeCase{"NegativeCodeByItsUnsignedForm", "exit-first -2 FIRST\nexit 6\n",
                 "Restart On Exit Code=4294967294\r\n", 6, 2},
        CodeCase{"EndOfMainWithAListedZero", "exit-later 6 FIRST\n", "Restart On Exit Code=0\r\n", 6, 2},
        CodeCase{"UnlistedCodeEndsTheProcess", "exit-first 3 FIRST\nexit 5\n", "Restart On Exit Code=4\r\n", 3, 1},
        // Three restarts, then the code stands.
        CodeCase{"ListedCodeEveryTimeStopsAfterThreeRestarts", "exit 3\n", "Restart On Exit Code=3\r\n", 3, 4}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST_F(Restart, TheTraceSaysWhyTheLoopStopped) {
    RestartApp app;
    app.settings("exit 3\n", "Restart On Exit Code=3\r\n");
    EXPECT_EQ(app.run("run -nosplash"), 3u);
    EXPECT_NE(app.trace().find("none: three restarts within a minute already; the exit code stands"), std::string::npos)
        << app.trace();
}

TEST_F(Restart, NoSettingNoHooksAndNoRestart) {
    RestartApp app;
    app.settings("exit-first 3 FIRST\ncrash\n", "");
    EXPECT_EQ(app.run("run -nosplash"), 3u);
    EXPECT_EQ(app.count("event: main-entered"), 1u);
    EXPECT_EQ(app.count("option: exit") + app.count("option: abort"), 0u);
    EXPECT_EQ(readFile(app.folder.file("trace.txt")).find("restart"), std::string::npos);
}

// A crash ends the process with the crash's status unless the setting asks
// for a restart, whose code then stands.
TEST_F(Restart, OnCrashStartsAgain) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "Restart On Crash=yes" : "without the setting");
        RestartApp app;
        app.settings("exit-later 4 FIRST\ncrash\n", on ? "Restart On Crash=yes\r\n" : "Restart On Crash=Yes\r\n");
        EXPECT_EQ(app.run("run -nosplash"), on ? 4u : 0xC0000005u);
        EXPECT_EQ(app.count("crash"), 1u);
        EXPECT_EQ(app.count("event: main-entered"), on ? 2u : 1u);
    }
}

// The console launcher's new process writes to the same standard output.
TEST_F(Restart, ConsoleLauncherHandsItsStandardHandlesOn) {
    RestartApp app(consoleLauncherFile());
    app.settings("print run\nexit-first 3 FIRST\nexit 0\n", "Restart On Exit Code=3\r\n");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string outPath = app.folder.file("out.txt");
    DWORD code = 0xDEAD;
    {
        UniqueFileHandle out(CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(out);
        ChildProcess child;
        child.standardHandles(nullptr, out.get(), out.get());
        ASSERT_TRUE(child.start(app.exe, "run", app.environment({{"Path", kSystemPath}})));
        ASSERT_TRUE(child.wait(kBound));
        code = child.exitCode();
    }
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(readFile(outPath), "run\r\nrun\r\n");
}

// The first instance restarts: the new process takes the channel over, and
// a later start is handed to it, not run on its own.
TEST_F(Restart, SingleInstanceGoesOnInTheNewProcess) {
    RestartApp app;
    const std::string release = "kesto-test-restart-" + std::to_string(GetCurrentProcessId());
    UniqueKernelHandle released(CreateEventA(nullptr, TRUE, FALSE, release.c_str()));
    ASSERT_TRUE(released);
    app.settings("secondary-main\nexit-first 3 FIRST\nthread-until " + release + "\n",
                 "Single Instance=yes\r\nRestart On Exit Code=3\r\n");
    auto first = app.start("run -nosplash one");
    ASSERT_TRUE(app.waitForLine("exit: 3"));
    // Early or late in the hand-over: either way it reaches the new process.
    auto later = app.start("run two");
    ASSERT_TRUE(later->wait(kBound));
    EXPECT_EQ(later->exitCode(), 0u);
    ASSERT_TRUE(app.waitForLine("event: secondary-main-returned"));
    EXPECT_EQ(app.count("event: main-entered"), 2u);
    EXPECT_EQ(app.count("arg: two"), 1u);
    EXPECT_EQ(app.count("event: secondary-main-entered"), 1u);
    SetEvent(released.get());
    ASSERT_TRUE(first->wait(kBound));
    EXPECT_EQ(first->exitCode(), 0u);
    // Started after the restart, a start is handed over as ever.
    EXPECT_EQ(linesAfter(app.recording(), "misuse: "), Strings{});
}

}  // namespace
