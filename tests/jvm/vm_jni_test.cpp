// The VM host's JNI sequences against the machine's HotSpot. Each test runs
// in a process of its own (a process holds one VM at most).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "instance/forwarding.h"
#include "jvm/windows_1252.h"
#include "support/recording_main_host.h"
#include "unit/support/recording_sink.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_host.h"

namespace {

using testing::HasSubstr;

const Windows1252Decoder cp1252;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

class RealVm : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kesto-jvm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        void* library = dlopen(KESTO_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << dlerror();
        vm.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(dlsym(library, "JNI_CreateJavaVM"));
        vm.getDefaultJavaVmInitArgs =
            reinterpret_cast<GetDefaultJavaVmInitArgsFunction>(dlsym(library, "JNI_GetDefaultJavaVMInitArgs"));
        ASSERT_NE(vm.createJavaVm, nullptr);
        ASSERT_NE(vm.getDefaultJavaVmInitArgs, nullptr);
        vm.vmOptions = {"-Djava.class.path=" KESTO_FIXTURE_CLASSES, "-Dfixture.record=" + file("record.txt")};
    }

    void TearDown() override {
        destroyWithin(std::chrono::seconds(30));
        std::filesystem::remove_all(folder);
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // The launcher's teardown, bounded: a VM that still counts a thread that
    // has gone would wait for it forever.
    void destroyWithin(std::chrono::seconds limit) {
        if (!vm.javaVm) return;
        auto destroyed = std::async(std::launch::async, [this] { destroyVm(vm); });
        if (destroyed.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "DestroyJavaVM did not return";
            std::_Exit(1);
        }
    }

    // The Java main thread's body on a thread of its own, as the launcher
    // runs it; also answers whether that thread was left detached.
    std::uint32_t runJavaMainThread(bool* detached = nullptr) {
        std::uint32_t code = 99;
        std::thread thread([&] {
            code = javaMainThread(vm, arguments, host);
            JNIEnv* env = nullptr;
            if (detached && vm.javaVm)
                *detached = vm.javaVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2) == JNI_EDETACHED;
        });
        thread.join();
        return code;
    }

    VmHost vm;
    std::vector<std::u16string> arguments;  // for main
    RecordingMainHost host{cp1252};
    std::string folder;
};

struct ArgumentsCase {
    const char* name;
    std::vector<std::u16string> arguments;
    std::string record;  // what ArgsMain wrote
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

class ArgumentsReachMain : public RealVm, public testing::WithParamInterface<ArgumentsCase> {};

// The UTF-16 arguments arrive unchanged, whatever the VM's default charset,
// also characters that no single ANSI code page holds together.
TEST_P(ArgumentsReachMain, InOrderWithTheirCharacters) {
    vm.mainClass = "fixture/ArgsMain";
    arguments = GetParam().arguments;
    bool detached = false;
    EXPECT_EQ(runJavaMainThread(&detached), 0u);
    EXPECT_TRUE(detached);
    EXPECT_EQ(host.startGateOpened, 1);
    EXPECT_EQ(host.mainClassAtTheGate, "fixture/ArgsMain");
    EXPECT_EQ(readAll(file("record.txt")), GetParam().record);
    EXPECT_TRUE(host.reports.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsReachMain,
    testing::Values(ArgumentsCase{"Several",
                                  {u"-nosplash", u"caf\u00E9",
                                   u"\u20AC"
                                   u"5",
                                   u"", u"two words", u"a\"b", u"\u65E5\u672C\u8A9E.txt", u"\U0001F600"},
                                  "args: 8\n-nosplash\ncaf\\u00E9\n\\u20AC5\n\ntwo words\na\"b\n"
                                  "\\u65E5\\u672C\\u8A9E.txt\n\\uD83D\\uDE00\n"},
                    ArgumentsCase{"None", {}, "args: 0\n"}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// Without "Main Class" the jar's manifest names it, read through HotSpot's
// JarFile; a jar without Main-Class, or none at the path, gives
// IDS_NO_MAIN_CLASS.
TEST_F(RealVm, MainClassFromTheJarsManifest) {
    vm.vmOptions[0] = "-Djava.class.path=" KESTO_FIXTURE_JARS "/main.jar";
    vm.mainClassJar = KESTO_FIXTURE_JARS "/main.jar";
    arguments = {u"x"};
    EXPECT_EQ(runJavaMainThread(), 0u);
    EXPECT_EQ(vm.mainClass, "fixture/ArgsMain");
    // The gate opens with the manifest's class: forwarded starts go there.
    EXPECT_EQ(host.startGateOpened, 1);
    EXPECT_EQ(host.mainClassAtTheGate, "fixture/ArgsMain");
    EXPECT_EQ(readAll(file("record.txt")), "args: 1\nx\n");
    EXPECT_TRUE(host.reports.reports.empty());
}

class NoMainClassFromTheJar : public RealVm, public testing::WithParamInterface<const char*> {};

// One VM per process: one jar per test.
TEST_P(NoMainClassFromTheJar, Reports210AndDetaches) {
    vm.mainClassJar = std::string(KESTO_FIXTURE_JARS "/") + GetParam();
    bool detached = false;
    EXPECT_EQ(runJavaMainThread(&detached), 1u);
    EXPECT_TRUE(detached);
    EXPECT_EQ(host.reports.reports, std::vector<std::string>{"Main class was not specified in INI file."});
    EXPECT_EQ(host.startGateOpened, 0);
}

INSTANTIATE_TEST_SUITE_P(Jars, NoMainClassFromTheJar, testing::Values("nomain.jar", "missing.jar"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// Both files are emptied and filled; a name outside ASCII names the file
// meant (the locale here is UTF-8, so Java writes the name in UTF-8).
TEST_F(RealVm, RedirectedStreamsLandInTheFiles) {
    writeAll(file("out.txt"), "stale output of an earlier run\n");
    writeAll(file("err-\xC3\xA9.txt"), "stale errors of an earlier run\n");
    vm.mainClass = "fixture/PrintMain";
    vm.outputFile = file("out.txt");
    vm.errorFile = file("err-\xE9.txt");
    EXPECT_EQ(runJavaMainThread(), 0u);
    EXPECT_EQ(readAll(file("out.txt")), "out line\n");
    EXPECT_EQ(readAll(file("err-\xC3\xA9.txt")), "err line\n");
}

// One name for both streams (as the settings are read, the same text): one
// PrintStream over one FileOutputStream, so both lines are kept, in order.
TEST_F(RealVm, OneFileForBothStreamsKeepsEveryLineInOrder) {
    vm.mainClass = "fixture/PrintMain";
    vm.outputFile = file("log.txt");
    vm.errorFile = file("log.txt");
    EXPECT_EQ(runJavaMainThread(), 0u);
    EXPECT_EQ(readAll(file("log.txt")), "out line\nerr line\n");
}

TEST_F(RealVm, MissingOutputFolderLeavesTheStreamAndTheStartGoesOn) {
    vm.mainClass = "fixture/PrintMain";
    vm.outputFile = file("missing/out.txt");
    vm.errorFile = file("err.txt");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::uint32_t code;
    std::vector<std::string> traced;
    {
        RecordingSink sink;
        code = runJavaMainThread();
        traced = sink.lines;
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0u);
    // The trace tells which stream stayed where it was, and only that one.
    EXPECT_THAT(traced, testing::Contains(HasSubstr("redirection: System.out not redirected: its file did not open")));
    EXPECT_THAT(traced, testing::Not(testing::Contains(HasSubstr("System.err not redirected"))));
    EXPECT_THAT(out, HasSubstr("out line"));
    // Printed on the process's own standard error, before System.err moved.
    EXPECT_THAT(err, HasSubstr("java.io.FileNotFoundException: " + file("missing/out.txt")));
    EXPECT_EQ(readAll(file("err.txt")), "err line\n");
    EXPECT_FALSE(std::filesystem::exists(file("missing")));
    EXPECT_TRUE(host.reports.reports.empty());
}

// The lookup leaves NoSuchMethodError pending, so no box is shown: the
// printed error is the only trace.
TEST_F(RealVm, ClassWithoutMainLeavesNoSuchMethodErrorPending) {
    vm.mainClass = "fixture/NoMain";
    vm.errorFile = file("err.txt");
    bool pendingAfterLookup = false;
    bool invoked = true;
    std::thread thread([&] {
        ASSERT_TRUE(createVm(vm, cp1252, host.reporter()));
        JNIEnv* env = vm.mainEnv;
        jclass noMain = env->FindClass("fixture/NoMain");
        ASSERT_NE(noMain, nullptr);
        EXPECT_EQ(env->GetStaticMethodID(noMain, "main", "([Ljava/lang/String;)V"), nullptr);
        jthrowable pending = env->ExceptionOccurred();
        env->ExceptionClear();
        jclass error = env->FindClass("java/lang/NoSuchMethodError");
        pendingAfterLookup = pending && env->IsInstanceOf(pending, error);
        env->DeleteLocalRef(pending);
        env->DeleteLocalRef(error);
        env->DeleteLocalRef(noMain);

        invoked = invokeMain(vm, arguments, host);
    });
    thread.join();
    EXPECT_TRUE(pendingAfterLookup);
    EXPECT_FALSE(invoked);
    EXPECT_EQ(host.startGateOpened, 0);
    EXPECT_THAT(readAll(file("err.txt")),
                HasSubstr("java.lang.NoSuchMethodError: static Lfixture/NoMain;.main([Ljava/lang/String;)V"));
    EXPECT_TRUE(host.reports.reports.empty());
}

// ExceptionDescribe prints the trace on System.err (here the error file);
// main counts as called, and as ended by an exception.
TEST_F(RealVm, UncaughtExceptionIsPrintedAndHandedToTheHost) {
    vm.mainClass = "fixture/ThrowMain";
    vm.errorFile = file("err.txt");
    testing::internal::CaptureStderr();
    bool detached = false;
    std::uint32_t code = runJavaMainThread(&detached);
    std::string processErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kMainThrew);
    EXPECT_TRUE(detached);
    std::string trace = readAll(file("err.txt"));
    EXPECT_THAT(trace,
                HasSubstr("java.lang.IllegalStateException: boom\n\tat fixture.ThrowMain.main(ThrowMain.java:5)"));
    // HotSpot writes the heading to the native standard error, not to System.err.
    EXPECT_THAT(processErr, HasSubstr("Exception in thread \"main\" "));
    EXPECT_EQ(host.startGateOpened, 1);
    EXPECT_EQ(host.uncaughtExceptions, 1);
    EXPECT_FALSE(host.exceptionWasNull);
    EXPECT_FALSE(host.exceptionWasPending);
    EXPECT_TRUE(host.reports.reports.empty());
}

// IDS_MAIN_CLASS_NOT_FOUND quotes the class as the launcher holds it; the failed thread
// still detaches, so destroying the VM does not wait for it.
TEST_F(RealVm, MissingMainClassReports215AndTheVmCanBeDestroyed) {
    vm.mainClass = "com/acme/app/Main";
    vm.errorFile = file("err.txt");
    bool detached = false;
    EXPECT_EQ(runJavaMainThread(&detached), 1u);
    EXPECT_TRUE(detached);
    EXPECT_EQ(host.startGateOpened, 0);
    EXPECT_EQ(host.reports.reports, std::vector<std::string>{"Could not find the main class com/acme/app/Main.\n"});
    EXPECT_THAT(readAll(file("err.txt")), HasSubstr("java.lang.NoClassDefFoundError: com/acme/app/Main"));
    destroyWithin(std::chrono::seconds(20));
    EXPECT_EQ(vm.javaVm, nullptr);
}

TEST_F(RealVm, DestroyWaitsForTheApplicationsThreads) {
    vm.mainClass = "fixture/ThreadMain";
    EXPECT_EQ(runJavaMainThread(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file("record.txt"))) << "main did not return before its thread ended";
    destroyWithin(std::chrono::seconds(20));
    EXPECT_EQ(readAll(file("record.txt")), "thread ended\n");
}

struct CreationFailure {
    const char* name;
    const char* option;
    const char* reason;
};

void PrintTo(const CreationFailure& c, std::ostream* out) { *out << c.option; }

class CreationFailsWith : public RealVm, public testing::WithParamInterface<CreationFailure> {};

// Unrecognised options are not ignored; the report names the reason of
// the VM's result code.
TEST_P(CreationFailsWith, ItsReason) {
    vm.mainClass = "fixture/PrintMain";
    vm.vmOptions.push_back(GetParam().option);
    testing::internal::CaptureStderr();
    std::uint32_t code = runJavaMainThread();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(vm.javaVm, nullptr);
    EXPECT_EQ(vm.mainEnv, nullptr);
    EXPECT_EQ(host.startGateOpened, 0);
    EXPECT_EQ(host.reports.reports,
              std::vector<std::string>{std::string("JNI exception: failed to create the Java VM\nReason: ") +
                                       GetParam().reason + ".\n"});
}

INSTANTIATE_TEST_SUITE_P(Cases, CreationFailsWith,
                         testing::Values(CreationFailure{"UnknownOption", "-Xkesto-unknown", "unknown"},
                                         CreationFailure{"MalformedHeapSize", "-Xmxkesto", "invalid arguments"}),
                         [](const testing::TestParamInfo<CreationFailure>& info) {
                             return std::string(info.param.name);
                         });

// The JDK 1.1 record as this VM fills it: its default thread stack size.
TEST_F(RealVm, DefaultJavaStackSizeIsTheVmsThreadStackSize) { EXPECT_EQ(defaultJavaStackSize(vm), 1024u * 1024u); }

// A main-module start as the launcher hands it to the VM: the
// module path and the root module through jdk.module.main.
struct ModuleStart {
    const char* name;
    std::string module;
    std::string mainClass;  // as set ("/" form); empty: the descriptor's
    std::string classAfter;  // vm.mainClass once main was found
    std::string record;
};

void PrintTo(const ModuleStart& c, std::ostream* out) { *out << c.name; }

void startModule(VmHost& vm, const std::string& module, const std::string& mainClass) {
    vm.vmOptions.push_back("--module-path=" KESTO_MODULE_PATH);
    vm.vmOptions.push_back("-Djdk.module.main=" + module);
    vm.mainModule = module;
    vm.mainClass = mainClass;
}

class ModuleStartsMain : public RealVm, public testing::WithParamInterface<ModuleStart> {};

// The class runs as a member of its module (not of the unnamed one), with
// the arguments; the gate opens with the class found.
TEST_P(ModuleStartsMain, FromTheModule) {
    startModule(vm, GetParam().module, GetParam().mainClass);
    arguments = {u"one", u"two"};
    bool detached = false;
    EXPECT_EQ(runJavaMainThread(&detached), 0u);
    EXPECT_TRUE(detached);
    EXPECT_EQ(vm.mainClass, GetParam().classAfter);
    EXPECT_EQ(host.startGateOpened, 1);
    EXPECT_EQ(host.mainClassAtTheGate, GetParam().classAfter);
    EXPECT_EQ(readAll(file("record.txt")), GetParam().record);
    EXPECT_TRUE(host.reports.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleStartsMain,
    testing::Values(ModuleStart{"DescriptorsMainClass", "kesto.app", "", "kesto/app/Main",
                                "kesto.app/kesto.app.Main.main one two\n"},
                    ModuleStart{"NamedClass", "kesto.app", "kesto/app/Other", "kesto/app/Other",
                                "kesto.app/kesto.app.Other.main one two\n"},
                    ModuleStart{"ModuleFolder", "kesto.plain", "kesto/plain/Tool", "kesto/plain/Tool",
                                "kesto.plain/kesto.plain.Tool.main 2\n"}),
    [](const testing::TestParamInfo<ModuleStart>& info) { return std::string(info.param.name); });

class CountingReply : public ForwardReply {
public:
    void send(std::int32_t value) override { values.push_back(value); }
    std::vector<std::int32_t> values;
};

// A later start's arguments reach secondaryMain of the class that main was
// found in: the descriptor's class, looked up from an attached thread.
TEST_F(RealVm, SecondaryMainOfTheModulesMainClass) {
    startModule(vm, "kesto.app", "");
    ASSERT_EQ(runJavaMainThread(), 0u);
    ASSERT_EQ(host.mainClassAtTheGate, "kesto/app/Main");
    CountingReply reply;
    std::thread([&] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(vm.javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        callSecondaryMain(env, cp1252, host.mainClassAtTheGate, {"later", "start"}, reply);
        vm.javaVm->DetachCurrentThread();
    }).join();
    EXPECT_EQ(reply.values, std::vector<std::int32_t>{0});
    EXPECT_EQ(readAll(file("record.txt")),
              "kesto.app/kesto.app.Main.main\nkesto.app/kesto.app.Main.secondaryMain later start\n");
}

struct ModuleFailure {
    const char* name;
    std::string module;
    std::string mainClass;
    std::string report;
};

void PrintTo(const ModuleFailure& c, std::ostream* out) { *out << c.name; }

class ModuleStartFails : public RealVm, public testing::WithParamInterface<ModuleFailure> {};

// main is not called; the thread detaches and the report names the module.
// A class of the class path is not a class of the module.
TEST_P(ModuleStartFails, WithItsReport) {
    startModule(vm, GetParam().module, GetParam().mainClass);
    vm.errorFile = file("err.txt");
    bool detached = false;
    EXPECT_EQ(runJavaMainThread(&detached), 1u);
    EXPECT_TRUE(detached);
    EXPECT_EQ(host.startGateOpened, 0);
    EXPECT_EQ(host.reports.reports, std::vector<std::string>{GetParam().report});
    EXPECT_FALSE(std::filesystem::exists(file("record.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleStartFails,
    testing::Values(
        ModuleFailure{"NoMainClass", "kesto.plain", "", "The module kesto.plain names no main class, and none is set."},
        ModuleFailure{"ClassOfTheClassPath", "kesto.app", "fixture/ArgsMain",
                      "The module kesto.app holds no class fixture/ArgsMain."},
        ModuleFailure{"ClassOfAnotherModule", "kesto.app", "kesto/plain/Tool",
                      "The module kesto.app holds no class kesto/plain/Tool."}),
    [](const testing::TestParamInfo<ModuleFailure>& info) { return std::string(info.param.name); });

// HotSpot ends the process while the VM is created, after printing the
// reason; the abort hook reports first.
TEST_F(RealVm, MissingMainModuleIsReportedBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    startModule(vm, "kesto.absent", "");
    struct PrintingReporter : Reporter {
        void report(const std::string& text) const override { std::fprintf(stderr, "report: %s\n", text.c_str()); }
    };
    EXPECT_EXIT(
        {
            PrintingReporter reporter;
            createVm(vm, cp1252, reporter);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1),
        "report: The main module kesto.absent was not found on the module path, or the module path does not resolve.");
}

}  // namespace
