// Starting and ending a real Java application: what main receives, how the
// process ends, and the VM's own reading of the launcher's options.
#include <gtest/gtest.h>

#include <cstdio>

#include "real_vm_app.h"
#include "support/text_lines.h"

namespace {

// " 0061 00e9" for L"a\u00e9", as realvm.Args prints each argument.
std::string units(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %04x", static_cast<unsigned>(c));
        out += hex;
    }
    return out;
}

std::vector<std::string> argumentsSeen(const std::string& output) { return linesAfter(output, "arg"); }

// Blanks and quotes by the launcher's own splitting rules, code page 1252
// letters through the narrow command line.
TEST(RealVmArguments, ReachMainAsTheLauncherSplitsThem) {
    RealVmApp app;
    app.settings("realvm.Args", "Cmd=-extra \"from cmd\"\r\n");
    RunResult run = app.run("run -nosplash \"two words\" say\"hi\" \"\" caf\xE9 \"C:\\dir\\\" x");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
    std::vector<std::string> expected;
    for (const wchar_t* arg :
         {L"-nosplash", L"two words", L"say\"hi\"", L"", L"caf\u00e9", L"C:\\dir\\", L"x", L"-extra", L"from cmd"})
        expected.push_back(units(arg));
    EXPECT_EQ(argumentsSeen(app.output()), expected) << app.output();
}

// The exe in bin\, the settings naming the jar and the output file (in
// logs\) relative to the folder above, a shortcut's "Start in" there:
// neither is beside the exe, so both come from the working directory.
TEST(RealVmStartIn, PathsNotBesideTheExeComeFromTheWorkingDirectory) {
    RealVmApp app;
    app.folder.copy(app.jars + "\\app.jar", "app.jar");
    app.folder.makeFolder("logs");
    app.outFile = app.folder.file("logs\\out.txt");
    const std::string exe = app.folder.copy(besideTests(KESTO_LAUNCHER_FILE), "bin\\run.exe");
    app.folder.write("bin\\run.ini", "[Java Runtime Environment]\r\nMain Class=realvm.Args\r\nJRE Path=" + app.runtime +
                                         "\r\n[Class Path]\r\nClass Path=app.jar\r\n"
                                         "[Application]\r\nOutput File=logs\\out.txt\r\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run -nosplash x", app.environment(), app.folder.path()));
    RunResult run = app.finish(child);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
    EXPECT_EQ(argumentsSeen(app.output()), (std::vector<std::string>{units(L"-nosplash"), units(L"x")}))
        << app.output();
}

// Characters no ANSI code page holds arrive whole through the wide command
// line: Greek, Cyrillic, CJK and a character outside the BMP (a surrogate
// pair in UTF-16).
TEST(RealVmArguments, CharactersOutsideTheCodePageArriveWhole) {
    RealVmApp app;
    app.settings("realvm.Args");
    const std::wstring word = L"\u03b1\u0436\u4e2d\U0001F600\u20ac";
    ChildProcess child;
    ASSERT_TRUE(app.start(child, L"run -nosplash " + word + L" \"a " + word + L"\""));
    RunResult run = app.finish(child);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(argumentsSeen(app.output()),
              (std::vector<std::string>{units(L"-nosplash"), units(word), units(L"a " + word)}))
        << app.output();
}

// System.exit's code is the process's exit code, from main and from another
// thread (which ends main's wait as well).
TEST(RealVmExit, SystemExitCodeIsTheProcessExitCode) {
    struct Case {
        const char* arguments;
        DWORD code;
    };
    for (const Case& c : {Case{"0", 0}, Case{"3", 3}, Case{"-1", 0xFFFFFFFFu}, Case{"250 thread", 250}}) {
        RealVmApp app;
        app.settings("realvm.Exit");
        RunResult run = app.run(std::string("run ") + c.arguments);
        ASSERT_TRUE(run.ended) << c.arguments;
        EXPECT_EQ(run.exitCode, c.code) << c.arguments;
        EXPECT_TRUE(run.boxes.empty()) << c.arguments;
        EXPECT_EQ(linesAfter(app.output(), "exiting "),
                  std::vector<std::string>{std::to_string(static_cast<int>(c.code))})
            << c.arguments;
        EXPECT_EQ(app.output().find("still running"), std::string::npos) << c.arguments;
    }
}

// After main returns the process waits for the application's non-daemon
// thread, then ends with 0.
TEST(RealVmExit, AThreadThatOutlivesMainKeepsTheProcessUntilItEnds) {
    RealVmApp app;
    app.settings("realvm.Outlive");
    ChildProcess child;
    ASSERT_TRUE(app.start(child, "run " + app.folder.file("go")));
    ASSERT_TRUE(app.awaitOutputLine("main returned", child)) << app.output();
    EXPECT_FALSE(child.wait(0)) << "the process ended with the thread still running";
    app.release();
    RunResult run = app.finish(child);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(textLines(app.output()), (std::vector<std::string>{"main returned", "thread ended"}));
}

}  // namespace
