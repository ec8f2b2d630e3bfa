// The launcher starting an application on the test VM, as a user starts
// it: run.exe with run.ini in a fresh folder, the test VM as the private
// runtime's bin\client\jvm.dll, script classes on the class path.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

struct RunResult {
    DWORD exitCode = 0xDEADBEEF;
    std::vector<std::string> boxes;  // message boxes shown, in order, each dismissed with OK
};

class App : public DeployedApp {
public:
    App() : vmLibrary(folder.file("jre\\bin\\client\\jvm.dll")) {}

    // A minimal settings file for class app.Main, with further lines.
    void settings(const std::string& runtimeLines = "", const std::string& applicationLines = "") {
        ini(mainSettings(runtimeLines) + "[Application]\r\n" + applicationLines);
    }

    bool start(ChildProcess& child, const std::string& commandLine) {
        return child.start(exe, commandLine, environment());
    }

    // Runs to the end, dismissing every message box on the way.
    RunResult run(const std::string& commandLine = "run -nosplash") {
        RunResult result;
        ChildProcess child;
        if (!start(child, commandLine)) {
            ADD_FAILURE() << "cannot start " << exe;
            return result;
        }
        if (!endDismissingBoxes(child, result.boxes)) return result;
        result.exitCode = child.exitCode();
        return result;
    }

    std::map<std::string, std::string> environment() const { return DeployedApp::environment({{"Path", path}}); }

    const std::string vmLibrary;
    const std::string path = kSystemPath;
};

class VmHostStart : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built"; }
};

TEST_F(VmHostStart, MainGetsTheArgumentsThenTheCmdPiecesAndTheExitCodeIsZero) {
    App app;
    app.settings("", "Cmd=-debug \"two words\"\r\n");
    app.script("app/Main", "print-args\n");
    RunResult run = app.run("run -nosplash \"a b\" c");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    std::string rec = app.recording();
    EXPECT_EQ(linesAfter(rec, "arg: "), (std::vector<std::string>{"-nosplash", "a b", "c", "-debug", "two words"}));
    EXPECT_EQ(linesAfter(rec, "event: "), (std::vector<std::string>{"created", "main-entered", "main-returned",
                                                                    "detached", "destroy-begin", "destroyed"}));
}

// "Override WorkingDir" makes the exe's folder the directory the application
// starts in, wherever the launcher was started from.
TEST_F(VmHostStart, OverrideWorkingDirStartsTheApplicationInTheExeFolder) {
    for (std::string value : {"Yes", "yes", "No"}) {
        App app;
        app.settings("", "Override WorkingDir=" + value + "\r\n");
        app.script("app/Main", "print-args\n");
        const std::string elsewhere = app.folder.makeFolder("elsewhere");
        ChildProcess child;
        ASSERT_TRUE(child.start(app.exe, "run -nosplash", app.environment(), elsewhere));
        ASSERT_TRUE(child.wait(20000)) << value << ": the launcher did not end";
        EXPECT_EQ(child.exitCode(), 0u) << value;
        const std::string expected = value == "No" ? elsewhere : app.folder.path();
        EXPECT_EQ(linesAfter(app.recording(), "cwd: "), std::vector<std::string>{expected}) << value;
    }
}

// What JNI_CreateJavaVM receives, and the environment it is called in.
TEST_F(VmHostStart, TheVmGetsItsOptionsInOrderAndItsEnvironment) {
    App app;
    app.folder.makeFolder("native");
    app.settings(
        "Virtual Machine Parameters=-Xmx10P -Xms1:64:128T -Dmsg=\"hello world\" -Da=\"x\"\"y\"\r\n"
        "Library Path=native\r\nSystem Path=C:\\tools;\r\n");
    app.script("app/Main", "print-args\n");
    RunResult run = app.run();
    EXPECT_EQ(run.exitCode, 0u);

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    auto percentOf = [](DWORDLONG bytes, int percent) {
        return static_cast<std::int32_t>(static_cast<double>(bytes / 1024) * (percent * 0.01));
    };
    std::int32_t heapMax = percentOf(memory.ullTotalPhys, 10);
    // 1 % of the address space left, kept between 64 and 128 MB.
    std::int32_t heapMin = std::max(std::min(percentOf(memory.ullAvailVirtual, 1), 128 * 1024), 64 * 1024);
    std::string home = app.folder.file("jre");
    std::string exeFolder = app.folder.path() + "\\";
    std::string rec = app.recording();
    EXPECT_EQ(linesAfter(rec, "option: "),
              (std::vector<std::string>{
                  "-Djava.library.path=" + exeFolder + "native;" + exeFolder + ";.;" + app.path + ";" + home + "\\lib",
                  "-Djava.class.path=" + app.classes, "-Xmx" + std::to_string(heapMax) + "K",
                  "-Xms" + std::to_string(heapMin) + "K", "-Dmsg=hello world", "-Da=x\"y\""}));
    EXPECT_EQ(linesAfter(rec, "env KESTO_JVM_PATH: "), std::vector<std::string>{app.vmLibrary});
    EXPECT_EQ(linesAfter(rec, "env KESTO_JVM_HOME: "), std::vector<std::string>{home});
    EXPECT_EQ(linesAfter(rec, "env Path: "), std::vector<std::string>{"C:\\tools;" + app.path + ";" + home + "\\bin"});
}

TEST_F(VmHostStart, WithoutLibraryPathTheClassPathComesFirst) {
    App app;
    app.settings("Virtual Machine Parameters=-ea\r\n");
    app.script("app/Main", "print-args\n");
    EXPECT_EQ(app.run().exitCode, 0u);
    EXPECT_EQ(linesAfter(app.recording(), "option: "),
              (std::vector<std::string>{"-Djava.class.path=" + app.classes, "-ea"}));
    EXPECT_EQ(linesAfter(app.recording(), "env Path: "),
              std::vector<std::string>{app.path + ";" + app.folder.file("jre") + "\\bin"});
}

// Module options copied from a java command line, value as a second word:
// the VM's creation interface takes only the one-word form.
TEST_F(VmHostStart, TwoWordModuleOptionsReachTheVmJoined) {
    App app;
    app.settings(
        "Virtual Machine Parameters=--add-opens java.base/java.lang=ALL-UNNAMED -p \"%KESTO_JVM_HOME%\\my mods\" "
        "--add-modules=ALL-SYSTEM -ea\r\n");
    app.script("app/Main", "print-args\n");
    RunResult run = app.run();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(linesAfter(app.recording(), "option: "),
              (std::vector<std::string>{
                  "-Djava.class.path=" + app.classes, "--add-opens=java.base/java.lang=ALL-UNNAMED",
                  "--module-path=" + app.folder.file("jre") + "\\my mods", "--add-modules=ALL-SYSTEM", "-ea"}));
}

// A main module: the module path (relative entries from the exe's folder,
// where they are) and the root module after the class path, the VM
// parameters after them, the abort hook last. The test VM has no module
// system: no module is found.
TEST_F(VmHostStart, MainModuleOptionsReachTheVmInOrder) {
    App app;
    app.folder.makeFolder("mods");
    app.settings("Main Module=kesto.app\r\nModule Path=mods;%KESTO_JVM_HOME%\\jmods\r\nVirtual Machine Parameters=-ea\r\n");
    app.script("app/Main", "print-args\n");
    RunResult run = app.run();
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);  // as for a main class that is not found
    EXPECT_EQ(run.boxes, std::vector<std::string>{"The main module kesto.app was not found on the module path, or "
                                                  "the module path does not resolve."});
    EXPECT_EQ(linesAfter(app.recording(), "option: "),
              (std::vector<std::string>{"-Djava.class.path=" + app.classes,
                                        "--module-path=" + app.folder.file("mods") + ";" + app.folder.file("jre") +
                                            "\\jmods",
                                        "-Djdk.module.main=kesto.app", "-ea", "abort"}));
    EXPECT_TRUE(linesAfter(app.recording(), "event: main-entered").empty());
}

// Wine reserves at least 1 MB for any thread stack, so the size shown lies
// above that; on Windows -Xss512k gives 524288 the same way.
TEST_F(VmHostStart, XssSizesTheJavaMainThreadStack) {
    App app;
    app.settings("Virtual Machine Parameters=-Xss3m\r\n");
    app.script("app/Main", "print-args\n");
    EXPECT_EQ(app.run().exitCode, 0u);
    EXPECT_EQ(linesAfter(app.recording(), "thread-stack: "), std::vector<std::string>{"3145728"});
}

TEST_F(VmHostStart, TheProcessLivesUntilAThreadStartedByMainEnds) {
    App app;
    app.settings();
    app.script("app/Main", "thread 1500\n");
    ChildProcess child;
    ASSERT_TRUE(app.start(child, "run -nosplash"));
    bool mainReturned = false;
    for (int waited = 0; !mainReturned && waited < 15000; waited += 20) {
        Sleep(20);
        mainReturned = !linesAfter(app.recording(), "event: main-returned").empty();
    }
    ASSERT_TRUE(mainReturned);
    EXPECT_FALSE(child.wait(500)) << "the process ended while the application's thread ran";
    ASSERT_TRUE(child.wait(15000));
    EXPECT_EQ(child.exitCode(), 0u);
    EXPECT_EQ(linesAfter(app.recording(), "event: "),
              (std::vector<std::string>{"created", "main-entered", "main-returned", "detached", "destroy-begin",
                                        "thread-ended", "destroyed"}));
}

TEST_F(VmHostStart, SystemExitStatusIsTheExitCode) {
    App app;
    app.settings();
    app.script("app/Main", "exit 3\n");
    EXPECT_EQ(app.run().exitCode, 3u);
}

TEST_F(VmHostStart, OutputAndErrorFilesAreEmptiedAndFilled) {
    App app;
    std::string out = app.folder.write("logs\\out.txt", "stale output of an earlier run\r\n");
    std::string err = app.folder.write("logs\\err.txt", "stale errors of an earlier run\r\n");
    app.settings("", "Output File=" + out + "\r\nError File=" + err + "\r\n");
    app.script("app/Main", "print out line\neprint err line\n");
    EXPECT_EQ(app.run().exitCode, 0u);
    EXPECT_EQ(readFile(out), "out line\r\n");
    EXPECT_EQ(readFile(err), "err line\r\n");
}

TEST_F(VmHostStart, AMissingOutputFolderLeavesTheStreamAndTheApplicationStarts) {
    App app;
    std::string err = app.folder.file("err.txt");
    app.settings("", "Output File=" + app.folder.file("missing\\out.txt") + "\r\nError File=" + err + "\r\n");
    app.script("app/Main", "print out line\neprint err line\n");
    RunResult run = app.run();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(readFile(err), "err line\r\n");
    std::string rec = app.recording();
    EXPECT_TRUE(linesAfter(rec, "redirect out: ").empty());
    EXPECT_EQ(linesAfter(rec, "redirect err: "), std::vector<std::string>{err});
    EXPECT_FALSE(linesAfter(rec, "event: main-returned").empty());
}

struct Failure {
    const char* name;
    void (*prepare)(App&);
    std::string (*message)(const App&);  // null: no message box
};

void PrintTo(const Failure& f, std::ostream* out) { *out << f.name; }

class FailedStart : public VmHostStart, public testing::WithParamInterface<Failure> {};

// Every failure is shown once with its exact text and ends the start with -1.
TEST_P(FailedStart, ShowsItsMessageAndEndsWithMinusOne) {
    App app;
    app.settings();
    app.script("app/Main", "print-args\n");
    GetParam().prepare(app);
    RunResult run = app.run();
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    if (GetParam().message)
        EXPECT_EQ(run.boxes, std::vector<std::string>{GetParam().message(app)});
    else
        EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
}

std::string systemLibrary(const char* name) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length) + "\\" + name;
}

std::string creationFailure(const std::string& reason) {
    return "JNI exception: failed to create the Java VM\nReason: " + reason + ".\n";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedStart,
    testing::Values(
        Failure{
            "LibraryNotLoadable", [](App& app) { writeFile(app.vmLibrary, "not a library\r\n"); },
            [](const App& app) { return "Failed to load Java VM library: " + app.vmLibrary + " (errno = 193).\n"; }},
        Failure{
            "ExportsMissing",
            [](App& app) { CopyFileA(systemLibrary("version.dll").c_str(), app.vmLibrary.c_str(), FALSE); },
            [](const App&) { return std::string("Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"); }},
        Failure{"CreationOutOfMemory",
                [](App& app) { app.settings("Virtual Machine Parameters=-Dtestvm.create=-4\r\n"); },
                [](const App&) { return creationFailure("not enough memory"); }},
        Failure{"CreationUnknownCode",
                [](App& app) { app.settings("Virtual Machine Parameters=-Dtestvm.create=-77\r\n"); },
                [](const App&) { return creationFailure(""); }},
        Failure{"UnrecognisedOption", [](App& app) { app.settings("Virtual Machine Parameters=-Xkesto\r\n"); },
                [](const App&) { return creationFailure("unknown"); }},
        // Passed on alone, so the VM reports it.
        Failure{"ModuleOptionWithoutValue",
                [](App& app) { app.settings("Virtual Machine Parameters=-ea --add-opens\r\n"); },
                [](const App&) { return creationFailure("unknown"); }},
        Failure{"NoClassPath", [](App& app) { app.ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\n"); },
                [](const App&) { return std::string("Java Class Path was not specified in INI file."); }},
        Failure{"MainClassMissing",
                [](App& app) {
                    app.ini(
                        "[Java Runtime Environment]\r\nMain Class=com.acme.app.Main\r\n[Class Path]\r\nClass Path=" +
                        app.classes + "\r\n");
                },
                [](const App&) { return std::string("Could not find the main class com/acme/app/Main.\n"); }},
        Failure{"NoMainMethod", [](App& app) { app.script("app/Main", "no-main\n"); }, nullptr}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
