// What packagers of Java applications expect of a launcher beyond the
// basics: class-path wildcards, arguments outside the ANSI code page, the
// console launcher and the start trace. The application runs on the test VM
// as the private runtime beside the exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/win32/glue_handles.h"
#include "support/deployed_app.h"
#include "support/process.h"
#include "support/registered_runtimes.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

class Packaged : public DeployedApp {
public:
    explicit Packaged(const std::string& launcher = KESTO_LAUNCHER_FILE, const std::string& name = "run.exe",
                      bool privateRuntime = true)
        : DeployedApp(buildFile(launcher), name, privateRuntime) {}

    void settings(const std::string& classPath, const std::string& applicationLines = "") {
        ini(mainSettings("", classPath) + "[Application]\r\n" + applicationLines);
    }
    void script(const std::string& body) { DeployedApp::script("app/Main", body); }
};

class PackagerStart : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built"; }
};

// "lib\*" becomes the folder's jar files in name order, in the exe's folder.
TEST_F(PackagerStart, AClassPathWildcardReachesTheVmAsTheJarFilesOfItsFolder) {
    Packaged app;
    app.folder.write("lib\\b.jar", "b");
    app.folder.write("lib\\A.JAR", "a");
    app.folder.write("lib\\notes.txt", "not a jar");
    app.folder.makeFolder("lib\\folder.jar");
    app.folder.makeFolder("empty");
    app.settings(app.classes + ";lib\\*;empty\\*;%KESTO_JVM_HOME%\\*");
    app.script("print-args\n");
    EXPECT_EQ(runToEnd(app.exe, "run -nosplash", app.environment()), 0u);
    EXPECT_EQ(linesAfter(app.recording(), "option: "),
              std::vector<std::string>{"-Djava.class.path=" + app.classes + ";" + app.folder.file("lib\\A.JAR") + ";" +
                                       app.folder.file("lib\\b.jar")});
}

std::vector<std::string> traceLines(const std::string& path);
bool hasTraceLine(const std::vector<std::string>& lines, const std::string& line);
std::string dumpTrace(const std::vector<std::string>& lines);

struct UnicodeCase {
    const char* name;
    unsigned codePage;      // the system's ANSI code page the case is for
    std::wstring argument;  // outside that code page
    std::string utf16;      // the argument's code units as the test VM records them
    std::string ansi;       // what the code page makes of it: what main got from the ANSI command line
    std::string utf8;       // the argument as the trace writes it
};

void PrintTo(const UnicodeCase& c, std::ostream* out) { *out << c.name; }

// Wine takes the ANSI code page from the locale of the first process (the
// test runner's LC_ALL: C.UTF-8 gives 1252, ja_JP.UTF-8 gives 932) and its
// children keep it, so each run has the case of its own code page; the
// build runs this binary a second time under 932.
std::vector<UnicodeCase> unicodeCases() {
    const UnicodeCase cases[] = {
        {"cp1252", 1252, L"\u65E5\u672C\u8A9E.txt", "65E5672C8A9E002E007400780074", "???.txt",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
        {"cp932", 932, L"\u00DCn\u00EFc\u00F6d\u00E9.txt", "00DC006E00EF006300F6006400E9002E007400780074",
         "Unicode.txt",
         "\xC3\x9Cn\xC3\xAF"
         "c\xC3\xB6"
         "d\xC3\xA9.txt"},
    };
    for (const UnicodeCase& c : cases)
        if (c.codePage == GetACP()) return {c};
    return {UnicodeCase{"unexpected_code_page", GetACP(), L"", "", "", ""}};
}

class UnicodeArguments : public PackagerStart, public testing::WithParamInterface<UnicodeCase> {};

// A file name outside the system's ANSI code page reaches main whole, not as
// "?"; the Cmd pieces follow it.
TEST_P(UnicodeArguments, ReachMainOutsideTheAnsiCodePage) {
    const UnicodeCase& c = GetParam();
    ASSERT_FALSE(c.argument.empty()) << "no case for code page " << c.codePage;
    char expected[16] = "";
    if (GetEnvironmentVariableA("KESTO_EXPECT_ACP", expected, sizeof expected)) {
        ASSERT_EQ(std::to_string(GetACP()), expected) << "the locale did not set the code page";
    }
    Packaged app;
    app.settings(app.classes, "Cmd=-debug\r\n");
    app.script("print-args\n");
    ChildProcess child;
    std::map<std::string, std::string> env = app.environment();
    const std::string tracePath = app.folder.file("trace.txt");
    env["KESTO_TRACE"] = tracePath;
    ASSERT_TRUE(child.start(app.exe, L"run -nosplash \"" + c.argument + L"\"", env));
    ASSERT_TRUE(child.wait(20000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0u);
    const std::string rec = app.recording();
    EXPECT_EQ(linesAfter(rec, "arg-utf16: "),
              (std::vector<std::string>{"002D006E006F00730070006C006100730068", c.utf16, "002D00640065006200750067"}));
    // The VM's ANSI view of the argument shows that the code page really is
    // one that cannot hold it ("?" in 1252, the nearest letters in 932).
    std::vector<std::string> ansi = linesAfter(rec, "arg: ");
    ASSERT_EQ(ansi.size(), 3u);
    EXPECT_EQ(ansi[1], c.ansi);
    // The trace shows the argument itself, in UTF-8, and only that one.
    const std::vector<std::string> lines = traceLines(tracePath);
    const std::string line =
        "arguments: argument 2 outside the code page: " + c.utf8 + " in UTF-8 (ANSI: " + c.ansi + ")";
    EXPECT_TRUE(hasTraceLine(lines, line)) << line << "\nin\n" << dumpTrace(lines);
    EXPECT_FALSE(hasTraceLine(lines, "argument 1 outside")) << dumpTrace(lines);
}

INSTANTIATE_TEST_SUITE_P(SystemCodePage, UnicodeArguments, testing::ValuesIn(unicodeCases()),
                         [](const testing::TestParamInfo<UnicodeCase>& info) { return std::string(info.param.name); });

// The console launcher started with its standard output and error in files,
// as a terminal or a script would capture them.
struct ConsoleRun {
    DWORD exitCode = 0xDEADBEEF;
    std::string out;
    std::string err;
    int boxes = 0;
};

ConsoleRun runConsole(const Packaged& app, const std::string& commandLine) {
    ConsoleRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string outPath = app.folder.file("stdout.txt");
    const std::string errPath = app.folder.file("stderr.txt");
    {
        UniqueFileHandle out(
            CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        UniqueFileHandle err(
            CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        ChildProcess child;
        child.standardHandles(nullptr, out.get(), err.get());
        if (!child.start(app.exe, commandLine, app.environment())) {
            ADD_FAILURE() << "cannot start " << app.exe;
            return run;
        }
        for (DWORD waited = 0; !child.wait(50); waited += 50) {
            if (HWND box = waitForDialog(child.id(), 0)) {
                ++run.boxes;
                pressButton(box, IDOK);
            }
            if (waited > 20000) {
                ADD_FAILURE() << "the console launcher did not end";
                return run;
            }
        }
        run.exitCode = child.exitCode();
    }
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

TEST_F(PackagerStart, TheConsoleLauncherPrintsInItsOwnStandardStreams) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe");
    app.settings(app.classes);
    app.script("print out line\neprint err line\n");
    ConsoleRun run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "out line\r\n");
    EXPECT_EQ(run.err, "err line\r\n");
    EXPECT_EQ(run.boxes, 0);
}

// Its own failures are one line on standard error, with the exit code the
// windowed launcher has, and no box. The VM's printout of the missing class
// comes first.
TEST_F(PackagerStart, TheConsoleLauncherReportsAFailureAsOneLineOnStandardError) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe");
    writeFile(app.folder.file("tool.ini"),
              "[Java Runtime Environment]\r\nMain Class=app.Missing\r\n[Class Path]\r\n"
              "Class Path=" +
                  app.classes + "\r\n");
    ConsoleRun run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes, 0);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = textLines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Error: Could not find the main class app/Missing.");
    EXPECT_EQ(linesAfter(run.err, "Error: ").size(), 1u) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 2), "\r\n");

    // A failure before the VM: no main class at all.
    writeFile(app.folder.file("tool.ini"), "[Class Path]\r\nClass Path=" + app.classes + "\r\n");
    run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes, 0);
    EXPECT_EQ(run.err, "Error: Main class was not specified in INI file.\r\n");
}

// Started from a script with no runtime that qualifies, the console launcher
// asks nothing: one line on standard error with the message and the
// download address, exit code -1. An uncaught exception with "Failure
// Check" shows no dialog either: the trace is on standard error, exit 1.
TEST_F(PackagerStart, TheConsoleLauncherShowsNoDialogAtAll) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe", false);
    app.ini(app.mainSettings("Minimum Version=999\r\n"));
    ConsoleRun run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes + run.out.size(), 0u) << run.out;
    ASSERT_EQ(textLines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("999"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 33), " https://www.java.com/download/\r\n") << run.err;

    app.runtime("jre");
    app.settings(app.classes, "Failure Check=Yes\r\n");
    app.script("throw java.lang.IllegalStateException boom\n");
    run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.boxes, 0);
    EXPECT_NE(run.err.find("java.lang.IllegalStateException: boom"), std::string::npos) << run.err;
}

// Standard error that takes no line: the console launcher never falls back
// to a box (no one may be there to click it) and ends with its exit code.
TEST_F(PackagerStart, TheConsoleLauncherShowsNoBoxWhenItsLineCannotBeWritten) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe");
    writeFile(app.folder.file("tool.ini"), "[Class Path]\r\nClass Path=" + app.classes + "\r\n");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string readOnly = app.folder.write("read-only.txt", "");
    for (const char* kind : {"closed", "broken pipe", "read-only file"}) {
        UniqueFileHandle err;
        HANDLE pipeRead = nullptr, pipeWrite = nullptr;
        if (std::string(kind) == "broken pipe") {
            ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inherit, 0));
            CloseHandle(pipeRead);  // no reader: every write fails
        } else if (std::string(kind) == "read-only file") {
            err.reset(CreateFileA(readOnly.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(err);
        }
        UniqueKernelHandle pipe(pipeWrite);
        ChildProcess child;
        child.standardHandles(nullptr, nullptr, pipe ? pipe.get() : err ? err.get() : nullptr);
        ASSERT_TRUE(child.start(app.exe, "tool", app.environment()));
        int boxes = 0;
        for (DWORD waited = 0; !child.wait(50); waited += 50) {
            if (HWND box = waitForDialog(child.id(), 0)) {
                ++boxes;
                pressButton(box, IDOK);
            }
            ASSERT_LT(waited, 20000u) << kind << ": the console launcher did not end";
        }
        EXPECT_EQ(boxes, 0) << kind;
        EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu) << kind;
    }
}

// A message of two lines reads as two sentences on its one line.
TEST_F(PackagerStart, TheConsoleLauncherKeepsTheLinesOfAMessageApart) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe");
    app.settings(app.classes);
    app.script("print never\n");
    writeFile(app.folder.file("tool.ini"),
              readFile(app.folder.file("tool.ini")) +
                  "[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Dtestvm.create=-6\r\n");
    ConsoleRun run = runConsole(app, "tool");
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes, 0);
    std::vector<std::string> lines = textLines(run.err);
    ASSERT_FALSE(lines.empty()) << run.err;
    EXPECT_EQ(lines.back(), "Error: JNI exception: failed to create the Java VM. Reason: invalid arguments.");
}

// ---- the start trace ----

// The trace lines without their time and thread columns.
std::vector<std::string> traceLines(const std::string& path) {
    std::vector<std::string> lines;
    for (const std::string& line : textLines(readFile(path))) {
        std::size_t text = line.find("  thread ");
        lines.push_back(text == std::string::npos ? line : line.substr(line.find(' ', text + 9) + 1));
    }
    return lines;
}

bool hasTraceLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l.find(line) != std::string::npos) return true;
    return false;
}

std::string dumpTrace(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// No private runtime: the registered runtimes compete, and the trace says
// which one was taken and why each of the others was not.
TEST(StartTrace, ANormalStartShowsTheChosenRuntimeAndWhyTheOthersWereNot) {
    RegisteredRuntimes registry;
    TempFolder folder;
    const std::string exe = folder.copy(launcherFile(), "run.exe");
    const std::string classes = folder.makeFolder("classes");
    folder.write("classes\\app\\Main.testclass", "print-args\n");
    auto runtime = [&](const std::string& name, bool withVm) {
        std::string home = folder.makeFolder("java\\" + name);
        if (withVm) folder.copy(buildFile("testvm\\jvm.dll"), "java\\" + name + "\\bin\\client\\jvm.dll");
        return home;
    };
    const std::string old = runtime("old", true), broken = runtime("broken", false), good = runtime("good", true),
                      lower = runtime("lower", true);
    const std::string oldKey = registry.add(RegisteredRuntimes::javaSoftJre, "1.4.2", old.c_str());
    const std::string brokenKey = registry.add(RegisteredRuntimes::javaSoftJre, "1.7.0", broken.c_str());
    const std::string goodKey = registry.add(RegisteredRuntimes::javaSoftJre, "1.6.0_10", good.c_str());
    registry.add(RegisteredRuntimes::javaSoftJre, "1.6.0_5", lower.c_str());
    const std::string noVm = runtime("novm", false);
    const std::string noVmKey = registry.add(RegisteredRuntimes::javaSoftJre, "1.6.0_2", noVm.c_str());
    const std::string noHomeKey = registry.add(RegisteredRuntimes::javaSoftJdk, "1.6.1", nullptr);
    folder.write("run.ini",
                 "[Java Runtime Environment]\r\nMain Class=app.Main\r\nMinimum Version=1.5\r\n"
                 "Maximum Version=1.6.5\r\n[Class Path]\r\nClass Path=" +
                     classes + "\r\n");
    const std::string tracePath = folder.file("trace.txt");
    EXPECT_EQ(runToEnd(exe, "run -nosplash doc.txt",
                       {{"KESTO_TRACE", tracePath},
                        {"APPDATA", folder.makeFolder("appdata")},
                        {"TESTVM_RECORD", folder.file("record.txt")}}),
              0u);
    const std::vector<std::string> lines = traceLines(tracePath);
    const std::string jre = "Software\\JavaSoft\\Java Runtime Environment\\";
    const std::string jdk = "Software\\JavaSoft\\Java Development Kit\\";
    for (const std::string& expected : {
             "start: " + exe,
             std::string("command line: run -nosplash doc.txt"),
             std::string("arguments: 2 [-nosplash] [doc.txt] (wide command line: 2)"),
             std::string("single instance: off ([Application] Single Instance is not \"yes\")"),
             "settings: file " + folder.file("run.ini"),
             "settings: sections of " + folder.file("run.ini") + ": [Java Runtime Environment] [Class Path]",
             std::string("setting: [Java Runtime Environment] Main Class = app.Main (file)"),
             std::string("setting: [Java Runtime Environment] JVM Type: not set"),
             std::string("runtime: looking for version 1.5 to 1.6.5, JVM Type default"),
             std::string("runtime: no private runtime (bin\\java.dll) beside the executable"),
             "runtime: registered " + jre + oldKey + " version 1.4.2: not chosen: version outside 1.5 to 1.6.5",
             "runtime: registered " + jre + brokenKey + " version 1.7: not chosen: version outside 1.5 to 1.6.5",
             "runtime: registered " + jdk + noHomeKey + ": not chosen: no JavaHome value",
             "runtime: ranked 1.6.0.10 at " + good + "\\: chosen",
             "runtime: ranked 1.6.0.5 at " + lower + "\\: not chosen: lower version",
             "runtime: registered runtime " + good + "\\: chosen, VM library " + good + "\\bin\\client\\jvm.dll",
             "VM library: " + good + "\\bin\\client\\jvm.dll: loaded",
             "environment: KESTO_JVM_HOME=" + good,
             std::string("splash: off: -nosplash or /nosplash given"),
             "setting: [Class Path] Class Path = " + classes + " (file)",
             "VM option: -Djava.class.path=" + classes,
             std::string("JNI: JNI_CreateJavaVM: 0"),
             std::string("JNI: FindClass app/Main: found"),
             std::string("JNI: main returned"),
             std::string("exit: code 0"),
         })
        EXPECT_TRUE(hasTraceLine(lines, expected)) << expected << "\nin\n" << dumpTrace(lines);
    // Each key's last line says what it held; other tests may register
    // runtimes of their own there meanwhile, so only this test's are looked for.
    auto summaryOf = [&](const std::string& key) {
        for (const std::string& line : lines)
            if (line.find("runtime: registry HKLM\\" + key + ": ") != std::string::npos) return line;
        return std::string();
    };
    const std::string jreSummary = summaryOf(jre), jdkSummary = summaryOf(jdk);
    for (const std::string& entry : {oldKey + " outside the requirement", brokenKey + " outside the requirement",
                                     noVmKey + " no VM library", goodKey + " usable"})
        EXPECT_NE(jreSummary.find(entry), std::string::npos) << entry << "\nin\n" << dumpTrace(lines);
    EXPECT_NE(jdkSummary.find(noHomeKey + " no JavaHome value"), std::string::npos) << dumpTrace(lines);
    EXPECT_TRUE(
        hasTraceLine(lines, "runtime: registry HKLM\\Software\\JRockit\\Java Runtime Environment\\: not searched"))
        << dumpTrace(lines);
}

TEST(StartTrace, AFailedStartShowsWhereItEnded) {
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll")));
    Packaged app;
    app.settings(app.classes);
    writeFile(app.folder.file("run.ini"),
              "[Java Runtime Environment]\r\nMain Class=app.Missing\r\n"
              "[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Xmx64m\r\n"
              "[Class Path]\r\nClass Path=" +
                  app.classes + "\r\n");
    const std::string tracePath = app.folder.file("trace.txt");
    std::map<std::string, std::string> env = app.environment();
    env["KESTO_TRACE"] = tracePath;
    ChildProcess child;
    ASSERT_TRUE(child.start(app.exe, "run -nosplash", env));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(20000));
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    const std::vector<std::string> lines = traceLines(tracePath);
    for (const std::string& expected : {
             "runtime: private runtime " + app.folder.path() + "\\jre\\: chosen, VM library " + app.folder.path() +
                 "\\jre\\bin\\client\\jvm.dll",
             // The "+" value is appended with its separating blank, here to nothing.
             std::string("setting: [Java Runtime Environment] Virtual Machine Parameters =  -Xmx64m (\"+\" section)"),
             std::string("VM option: -Xmx64m"),
             std::string("JNI: FindClass app/Missing: not found"),
             std::string("report: Could not find the main class app/Missing."),
             std::string("JNI: DetachCurrentThread: 0"),
             std::string("exit: code -1"),
         })
        EXPECT_TRUE(hasTraceLine(lines, expected)) << expected << "\nin\n" << dumpTrace(lines);
    EXPECT_FALSE(hasTraceLine(lines, "calling main")) << dumpTrace(lines);
}

// A VM library that does not load: the trace has the error code the box shows.
TEST(StartTrace, AVmLibraryThatDoesNotLoadIsTracedWithTheErrorTheBoxShows) {
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll")));
    Packaged app;
    app.settings(app.classes);
    const std::string library = app.folder.file("jre\\bin\\client\\jvm.dll");
    writeFile(library, "not a library\r\n");
    const std::string tracePath = app.folder.file("trace.txt");
    std::map<std::string, std::string> env = app.environment();
    env["KESTO_TRACE"] = tracePath;
    ChildProcess child;
    ASSERT_TRUE(child.start(app.exe, "run -nosplash", env));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(inspectDialog(box).text, "Failed to load Java VM library: " + library + " (errno = 193).\n");
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(20000));
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    const std::vector<std::string> lines = traceLines(tracePath);
    EXPECT_TRUE(hasTraceLine(lines, "VM library: " + library + ": load failed, error 193")) << dumpTrace(lines);
    EXPECT_TRUE(hasTraceLine(lines, "exit: code -1")) << dumpTrace(lines);
}

// A trace file that cannot be opened changes nothing; without the variable
// nothing is written anywhere.
TEST_F(PackagerStart, AnUnopenableTraceFileIsIgnored) {
    Packaged app;
    app.settings(app.classes);
    app.script("print-args\n");
    std::map<std::string, std::string> env = app.environment();
    env["KESTO_TRACE"] = app.folder.file("missing\\folder\\trace.txt");
    EXPECT_EQ(runToEnd(app.exe, "run -nosplash", env), 0u);
    EXPECT_FALSE(fileExists(app.folder.file("missing")));
    EXPECT_FALSE(linesAfter(app.recording(), "event: main-returned").empty());
}

BOOL WINAPI ignoreCtrlC(DWORD event) { return event == CTRL_C_EVENT; }

// Ctrl+C in the console reaches the handler the Java runtime installed: the
// launcher neither swallows it nor ends the process before the VM's shutdown.
TEST_F(PackagerStart, CtrlCReachesTheVmsHandlerInTheConsoleLauncher) {
    Packaged app(KESTO_CONSOLE_LAUNCHER_FILE, "tool.exe");
    app.settings(app.classes);
    app.script("ctrl-c-handler\nsleep 15000\n");
    // A console shared with the launcher; the test itself ignores the event.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ChildProcess child;
    ASSERT_TRUE(child.start(app.exe, "tool", app.environment()));
    bool entered = false;
    for (int waited = 0; !entered && waited < 15000; waited += 20) {
        Sleep(20);
        entered = !linesAfter(app.recording(), "event: main-entered").empty();
    }
    ASSERT_TRUE(entered) << app.recording();
    Sleep(200);  // past the handler's installation
    ASSERT_TRUE(SetConsoleCtrlHandler(ignoreCtrlC, TRUE));
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    ASSERT_TRUE(child.wait(10000)) << "Ctrl+C did not end the application";
    SetConsoleCtrlHandler(ignoreCtrlC, FALSE);
    FreeConsole();
    EXPECT_EQ(child.exitCode(), 130u);
    EXPECT_FALSE(linesAfter(app.recording(), "event: ctrl-c").empty()) << app.recording();
}

// The block's layer is named; its text, its values and the Upgrade Code are
// not written, nor the options and arguments made from them.
TEST(StartTrace, TheEmbeddedBlockIsNamedButNeitherItsTextNorTheUpgradeCodeAppear) {
    ASSERT_TRUE(fileExists(buildFile("kesto_with_block.exe"))) << "the launcher with a block is not built";
    const std::string upgradeCode = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";  // the test block's
    TempFolder folder;
    const std::string exe = folder.copy(buildFile("kesto_with_block.exe"), "run.exe");
    folder.copy(buildFile("testvm\\jvm.dll"), "jre\\bin\\client\\jvm.dll");
    folder.write("jre\\bin\\java.dll", "the runtime's marker file\r\n");
    folder.write("classes\\app\\Main.testclass", "print-args\n");
    folder.write("run.ini", "[Product Information]\r\nUpgrade Code=" + upgradeCode + "\r\n");
    const std::string tracePath = folder.file("trace.txt");
    EXPECT_EQ(runToEnd(exe, "run -nosplash",
                       {{"KESTO_TRACE", tracePath},
                        {"APPDATA", folder.makeFolder("appdata")},
                        {"TESTVM_RECORD", folder.file("record.txt")}}),
              0u);
    const std::string text = readFile(tracePath);
    const std::vector<std::string> lines = traceLines(tracePath);
    EXPECT_TRUE(hasTraceLine(lines, "setting: [Product Information] Upgrade Code = set (file)")) << text;
    EXPECT_TRUE(hasTraceLine(lines, "bytes: deciphered")) << text;
    EXPECT_TRUE(hasTraceLine(lines, "setting: [Java Runtime Environment] Main Class = set (embedded block)")) << text;
    EXPECT_TRUE(hasTraceLine(lines, "VM option: set (embedded block)")) << text;
    EXPECT_TRUE(hasTraceLine(lines, "arguments: with Cmd set (embedded block)")) << text;
    for (const char* value : {"app.Main", "-Dsource=block", "block-arg", "java.class.path"})
        EXPECT_EQ(text.find(value), std::string::npos) << value << " in\n" << text;
    EXPECT_EQ(text.find(upgradeCode), std::string::npos) << text;
    EXPECT_EQ(text.find("Cmd=block-arg"), std::string::npos) << text;
    EXPECT_TRUE(hasTraceLine(lines, "exit: code 0")) << text;
}

}  // namespace
