// The forwarding worker's JNI sequence against the machine's HotSpot: a
// thread attached to a running VM calls secondaryMain, as the first
// instance's worker does. Each test runs in a process of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "instance/forwarding.h"
#include "jvm/windows_1252.h"
#include "unit/support/host_seams.h"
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

// Records every reply and whether secondaryMain had run (written its record) by then.
class RecordingReply : public ForwardReply {
public:
    explicit RecordingReply(std::string record) : record_(std::move(record)) {}
    void send(std::int32_t value) override {
        values.push_back(value);
        afterTheCall.push_back(std::filesystem::exists(record_));
    }
    std::vector<std::int32_t> values;
    std::vector<bool> afterTheCall;

private:
    std::string record_;
};

struct ForwardCase {
    const char* name;
    std::string mainClass;
    std::vector<std::string> arguments;
    std::vector<std::int32_t> replies;
    std::vector<bool> afterTheCall;
    std::string record;  // what secondaryMain wrote
    std::string error;   // on standard error
};

void PrintTo(const ForwardCase& c, std::ostream* out) { *out << c.name; }

class ForwardToRealVm : public testing::TestWithParam<ForwardCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kesto-forward-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        void* library = dlopen(KESTO_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << dlerror();
        vm.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(dlsym(library, "JNI_CreateJavaVM"));
        ASSERT_NE(vm.createJavaVm, nullptr);
        vm.vmOptions = {"-Djava.class.path=" KESTO_FIXTURE_CLASSES, "-Dfixture.record=" + record()};
        // The VM runs on as the application's would, its creating thread detached.
        std::thread([this] {
            created = createVm(vm, cp1252, reporter);
            if (created) vm.javaVm->DetachCurrentThread();
        }).join();
        ASSERT_TRUE(created);
    }

    void TearDown() override {
        auto destroyed = std::async(std::launch::async, [this] { destroyVm(vm); });
        if (destroyed.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "DestroyJavaVM did not return: a thread was left attached";
            std::_Exit(1);
        }
        std::filesystem::remove_all(folder);
    }

    std::string record() const { return folder + "/record.txt"; }

    VmHost vm;
    RecordingReporter reporter;
    std::string folder;
    bool created = false;
};

TEST_P(ForwardToRealVm, OnAnAttachedThread) {
    const ForwardCase& c = GetParam();
    RecordingReply reply(record());
    bool pendingAfter = true;
    testing::internal::CaptureStderr();
    std::thread worker([&] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(vm.javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        callSecondaryMain(env, cp1252, c.mainClass, c.arguments, reply);
        pendingAfter = env->ExceptionCheck() == JNI_TRUE;
        EXPECT_EQ(vm.javaVm->DetachCurrentThread(), JNI_OK);
    });
    worker.join();
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pendingAfter);
    EXPECT_EQ(reply.values, c.replies);
    EXPECT_EQ(reply.afterTheCall, c.afterTheCall);
    EXPECT_EQ(readAll(record()), c.record);
    if (c.error.empty())
        EXPECT_EQ(error, "");
    else
        EXPECT_THAT(error, HasSubstr(c.error));
}

// HotSpot names the attached thread "Thread-0". The first lookup's error is
// cleared, so what is printed comes from the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardToRealVm,
    testing::Values(
        ForwardCase{"VoidFormRepliesZeroBeforeTheCall",
                    "fixture/SecondaryVoid",
                    {"a", "caf\xE9", ""},
                    {0},
                    {false},
                    "void 3\na\ncaf\\u00E9\n\n",
                    ""},
        ForwardCase{
            "IntFormRepliesItsResultAfterTheCall", "fixture/SecondaryInt", {"b"}, {7}, {true}, "int 1\nb\n", ""},
        ForwardCase{"VoidFormThrowingIsPrintedAfterTheReply",
                    "fixture/SecondaryVoid",
                    {"throw"},
                    {0},
                    {false},
                    "void 1\nthrow\n",
                    "java.lang.IllegalStateException: void failed"},
        ForwardCase{"IntFormThrowingRepliesWhatTheCallReturned",
                    "fixture/SecondaryInt",
                    {"throw"},
                    {0},
                    {true},
                    "int 1\nthrow\n",
                    "java.lang.IllegalStateException: int failed"},
        ForwardCase{"NoSecondaryMainNoReply",
                    "fixture/ArgsMain",
                    {"x"},
                    {},
                    {},
                    "",
                    "Exception in thread \"Thread-0\" java.lang.NoSuchMethodError: "},
        ForwardCase{
            "NoClassNoReply", "fixture/Missing", {"x"}, {}, {}, "", "java.lang.NoClassDefFoundError: fixture/Missing"}),
    [](const testing::TestParamInfo<ForwardCase>& info) { return std::string(info.param.name); });

}  // namespace
