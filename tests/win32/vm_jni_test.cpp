// The VM host's glue and JNI sequences against the test VM: the same
// scenarios as the real-JVM tests on the host, plus what only Windows shows
// (library loading, the Java main thread's stack, message boxes).
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <vector>

#include "launcher/launcher.h"
#include "support/process.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"

namespace {

// What a guarded call showed and answered.
struct Outcome {
    std::uint32_t code = 99;
    std::vector<std::string> boxes;  // texts of the message boxes, each dismissed with OK
};

// Runs `action` on a thread of its own and dismisses every message box it
// shows meanwhile, so a report can never hang the test.
template <class Action>
Outcome guarded(Action action) {
    Outcome outcome;
    auto done = std::async(std::launch::async, [&] { outcome.code = action(); });
    DWORD start = GetTickCount();
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (GetTickCount() - start > 20000) {
            ADD_FAILURE() << "the call did not return";
            ExitProcess(1);
        }
        if (HWND box = waitForDialog(GetCurrentProcessId(), 30)) {
            outcome.boxes.push_back(inspectDialog(box).text);
            pressButton(box, IDOK);
            Sleep(50);
        }
    }
    return outcome;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : textLines(text))
        if (l == line) return true;
    return false;
}

class TestVm : public testing::Test {
protected:
    void SetUp() override {
        library = buildFile("testvm\\jvm.dll");
        if (!fileExists(library)) GTEST_SKIP() << "the test VM is not built";
        record = folder.file("record.txt");
        SetEnvironmentVariableA("TESTVM_RECORD", record.c_str());
        SetEnvironmentVariableA("TESTVM_DEFAULT_STACK", nullptr);
        classes = folder.makeFolder("classes");
        launcher.vmLibraryPath = library;
        launcher.vm.vmOptions = {"-Djava.class.path=" + classes};
    }

    void TearDown() override {
        destroyVm(launcher.vm);
        SetEnvironmentVariableA("TESTVM_RECORD", nullptr);
    }

    void script(const std::string& mainClass, const std::string& body) {
        launcher.vm.mainClass = mainClass;
        std::string path = mainClass;
        for (char& c : path)
            if (c == '/') c = '\\';
        folder.write("classes\\" + path + ".testclass", body);
    }

    // The run step's part: load the library, then the Java main thread.
    Outcome run() {
        return guarded([this]() -> std::uint32_t {
            return loadVmLibrary(launcher.vm, launcher.vmLibraryPath, launcher.reporter) ? launcher.runMain() : 98;
        });
    }

    TempFolder folder;
    std::string library;
    std::string record;
    std::string classes;
    Launcher launcher;
};

// The UTF-16 arguments reach main unchanged, also outside the ANSI code
// page (1252 here).
TEST_F(TestVm, ArgumentsReachMainInOrderWithTheirCharacters) {
    ASSERT_EQ(GetACP(), 1252u);
    script("app/Main", "print-args\n");
    launcher.arguments.wide = {u"-nosplash",
                               u"caf\u00E9",
                               u"\u20AC"
                               u"5",
                               u"",
                               u"two words",
                               u"\u65E5"};
    launcher.channel.startGate.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, 0u);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(WaitForSingleObject(launcher.channel.startGate.get(), 0), WAIT_OBJECT_0) << "the start gate stayed shut";
    std::string recorded = readFile(record);
    EXPECT_TRUE(hasLine(recorded, "args: 6"));
    EXPECT_EQ(linesAfter(recorded, "arg-utf16: "),
              (std::vector<std::string>{"002D006E006F00730070006C006100730068", "00630061006600E9", "20AC0035", "",
                                        "00740077006F00200077006F007200640073", "65E5"}));
    EXPECT_EQ(linesAfter(recorded, "event: "),
              (std::vector<std::string>{"created", "main-entered", "main-returned", "detached"}));
}

TEST_F(TestVm, RedirectedStreamsLandInTheFiles) {
    script("app/Main", "print out line\neprint err line\n");
    launcher.vm.outputFile = folder.write("out.txt", "stale output of an earlier run\r\n");
    launcher.vm.errorFile = folder.write("err-\xE9.txt", "stale errors of an earlier run\r\n");
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, 0u);
    EXPECT_EQ(readFile(launcher.vm.outputFile), "out line\r\n");
    EXPECT_EQ(readFile(launcher.vm.errorFile), "err line\r\n");
}

// Standard output stays the process's own; the failure is printed on the
// process's standard error before System.err moves to its file.
TEST_F(TestVm, MissingOutputFolderLeavesTheStreamAndTheStartGoesOn) {
    script("app/Main", "print out line\neprint err line\n");
    launcher.vm.outputFile = folder.file("missing\\out.txt");
    launcher.vm.errorFile = folder.file("err.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueFileHandle out(CreateFileA(folder.file("stdout.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, 0, nullptr));
    UniqueFileHandle err(CreateFileA(folder.file("stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, 0, nullptr));
    HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE savedErr = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, out.get());
    SetStdHandle(STD_ERROR_HANDLE, err.get());
    Outcome outcome = run();
    SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
    SetStdHandle(STD_ERROR_HANDLE, savedErr);
    EXPECT_EQ(outcome.code, 0u);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(readFile(folder.file("stdout.txt")), "out line\r\n");
    EXPECT_NE(readFile(folder.file("stderr.txt")).find("java.io.FileNotFoundException: " + launcher.vm.outputFile),
              std::string::npos)
        << readFile(folder.file("stderr.txt"));
    EXPECT_EQ(readFile(launcher.vm.errorFile), "err line\r\n");
    EXPECT_FALSE(fileExists(folder.file("missing")));
}

struct MainOutcome {
    const char* name;
    const char* mainClass;
    const char* script;  // null: no such class
    std::uint32_t code;
    std::vector<std::string> boxes;
    const char* printed;  // what the error file holds
};

void PrintTo(const MainOutcome& c, std::ostream* out) { *out << c.name; }

class MainEnds : public TestVm, public testing::WithParamInterface<MainOutcome> {};

// The VM's own exception is printed on System.err (the error file here);
// only a missing class gets a box. The thread detaches on every path.
TEST_P(MainEnds, WithItsCodeItsReportAndThePrintedException) {
    launcher.vm.mainClass = GetParam().mainClass;
    if (GetParam().script) script(GetParam().mainClass, GetParam().script);
    launcher.vm.errorFile = folder.file("err.txt");
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, GetParam().code);
    EXPECT_EQ(outcome.boxes, GetParam().boxes);
    std::string printed = readFile(launcher.vm.errorFile);
    EXPECT_NE(printed.find(GetParam().printed), std::string::npos) << printed;
    EXPECT_TRUE(hasLine(readFile(record), "event: detached"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainEnds,
    testing::Values(MainOutcome{"NoMainMethod", "app/Main", "no-main\n", 1, {}, "java.lang.NoSuchMethodError"},
                    MainOutcome{"Throws",
                                "app/Main",
                                "throw java.lang.IllegalStateException boom\n",
                                kMainThrew,
                                {},
                                "java.lang.IllegalStateException: boom\r\n\tat app.Main.main("},
                    MainOutcome{"ClassMissing",
                                "com/acme/app/Main",
                                nullptr,
                                1,
                                {"Could not find the main class com/acme/app/Main.\n"},
                                "java.lang.NoClassDefFoundError: com/acme/app/Main"}),
    [](const testing::TestParamInfo<MainOutcome>& info) { return std::string(info.param.name); });

struct CreationFailure {
    const char* name;
    const char* code;
    const char* reason;
};

void PrintTo(const CreationFailure& c, std::ostream* out) { *out << c.code; }

class CreationFails : public TestVm, public testing::WithParamInterface<CreationFailure> {};

TEST_P(CreationFails, WithTheReasonOfItsCode) {
    script("app/Main", "print-args\n");
    launcher.vm.vmOptions.push_back(std::string("-Dtestvm.create=") + GetParam().code);
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, 1u);
    EXPECT_EQ(launcher.vm.javaVm, nullptr);
    EXPECT_EQ(outcome.boxes,
              std::vector<std::string>{std::string("JNI exception: failed to create the Java VM\nReason: ") +
                                       GetParam().reason + ".\n"});
}

INSTANTIATE_TEST_SUITE_P(Codes, CreationFails,
                         testing::Values(CreationFailure{"OutOfMemory", "-4", "not enough memory"},
                                         CreationFailure{"VersionError", "-3", "JNI version error"},
                                         CreationFailure{"Unknown", "7", ""}),
                         [](const testing::TestParamInfo<CreationFailure>& info) {
                             return std::string(info.param.name);
                         });

std::uint32_t ownStackReservation() {
    auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfStackReserve;
}

struct StackCase {
    const char* name;
    std::uint32_t configured;
    const char* vmDefault;   // TESTVM_DEFAULT_STACK; null: unset, the VM answers 0
    std::uint32_t expected;  // 0: the executable's own reservation
};

void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }

class JavaMainThreadStack : public TestVm, public testing::WithParamInterface<StackCase> {};

// The configured size, else the VM's default, else the executable's own
// reservation; each is the reservation of the thread that creates the VM.
// The sizes lie above 1 MB: Wine never reserves less for a thread stack.
TEST_P(JavaMainThreadStack, IsTheReservationOfTheCreatingThread) {
    script("app/Main", "print-args\n");
    launcher.vm.mainThreadStackSize = GetParam().configured;
    SetEnvironmentVariableA("TESTVM_DEFAULT_STACK", GetParam().vmDefault);
    std::uint32_t expected = GetParam().expected ? GetParam().expected : ownStackReservation();
    ASSERT_TRUE(loadVmLibrary(launcher.vm, launcher.vmLibraryPath, launcher.reporter));
    EXPECT_EQ(launcher.runMain(), 0u);
    std::string recorded = readFile(record);
    EXPECT_TRUE(hasLine(recorded, "thread-stack: " + std::to_string(expected))) << recorded;
    if (GetParam().configured == 0) {
        EXPECT_TRUE(hasLine(recorded, "init-version: 0x00010001")) << recorded;
        EXPECT_TRUE(
            hasLine(recorded, std::string("default-stack: ") + (GetParam().vmDefault ? GetParam().vmDefault : "0")));
    } else {
        EXPECT_TRUE(linesAfter(recorded, "default-stack: ").empty()) << "the configured size needs no default";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JavaMainThreadStack,
                         testing::Values(StackCase{"Configured", 3145728, "4194304", 3145728},
                                         StackCase{"VmDefault", 0, "4194304", 4194304},
                                         StackCase{"SystemDefault", 0, nullptr, 0}),
                         [](const testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

TEST_F(TestVm, CreationGetsTheOptionsInOrderAndRejectsUnknownOnes) {
    script("app/Main", "print-args\n");
    launcher.vm.vmOptions.push_back("-Dname=a b");
    launcher.vm.vmOptions.push_back("-Xss512k");
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, 0u);
    std::string recorded = readFile(record);
    EXPECT_TRUE(hasLine(recorded, "create-version: 0x00010002"));
    EXPECT_TRUE(hasLine(recorded, "ignore-unrecognized: 0"));
    EXPECT_EQ(linesAfter(recorded, "option: "),
              (std::vector<std::string>{"-Djava.class.path=" + classes, "-Dname=a b", "-Xss512k"}));
}

struct LoadFailure {
    const char* name;
    std::string (*prepare)(const TempFolder&);
    std::string (*expected)(const std::string& path);
};

void PrintTo(const LoadFailure& c, std::ostream* out) { *out << c.name; }

class LoadFails : public TestVm, public testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFails, WithItsReport) {
    launcher.vmLibraryPath = GetParam().prepare(folder);
    Outcome outcome = guarded([this]() -> std::uint32_t {
        return loadVmLibrary(launcher.vm, launcher.vmLibraryPath, launcher.reporter) ? 0 : 1;
    });
    EXPECT_EQ(outcome.code, 1u);
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{GetParam().expected(launcher.vmLibraryPath)});
    EXPECT_EQ(launcher.vm.createJavaVm, nullptr);
}

std::string systemLibrary(const char* name) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length) + "\\" + name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFails,
    testing::Values(
        LoadFailure{
            "MissingFile", [](const TempFolder& f) { return f.file("jre\\bin\\client\\jvm.dll"); },
            [](const std::string& path) { return "Failed to load Java VM library: " + path + " (errno = 126).\n"; }},
        LoadFailure{
            "NotALibrary", [](const TempFolder& f) { return f.write("jvm.dll", "not a library\r\n"); },
            [](const std::string& path) { return "Failed to load Java VM library: " + path + " (errno = 193).\n"; }},
        LoadFailure{"NoExports", [](const TempFolder& f) { return f.copy(systemLibrary("version.dll"), "jvm.dll"); },
                    [](const std::string&) {
                        return std::string("Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n");
                    }}),
    [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

}  // namespace
