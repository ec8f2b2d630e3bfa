// stackTraceText against the machine's HotSpot. Each test runs in a process
// of its own (a process holds one VM at most).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "jvm/windows_1252.h"
#include "unit/support/host_seams.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_host.h"
#include "vmhost/uncaught_exception.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

const Windows1252Decoder cp1252;

class StackTrace : public testing::Test {
protected:
    void SetUp() override {
        void* library = dlopen(KESTO_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << dlerror();
        vm.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(dlsym(library, "JNI_CreateJavaVM"));
        vm.getDefaultJavaVmInitArgs =
            reinterpret_cast<GetDefaultJavaVmInitArgsFunction>(dlsym(library, "JNI_GetDefaultJavaVMInitArgs"));
        vm.vmOptions = {"-Djava.class.path=" KESTO_FIXTURE_CLASSES};
    }

    // Runs `body` with the VM's environment on a thread of its own, as the
    // Java main thread runs; the thread detaches afterwards.
    template <class Body>
    void onJavaThread(Body body) {
        std::thread thread([&] {
            ASSERT_TRUE(createVm(vm, cp1252, reporter));
            body(vm.mainEnv);
            EXPECT_FALSE(vm.mainEnv->ExceptionCheck()) << "an exception was left pending";
            vm.javaVm->DetachCurrentThread();
        });
        thread.join();
    }

    // new CLASS(message) with the message given as UTF-16.
    static jthrowable throwable(JNIEnv* env, const char* cls, const std::u16string& message) {
        jclass c = env->FindClass(cls);
        jmethodID init = env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V");
        jstring text =
            env->NewString(reinterpret_cast<const jchar*>(message.data()), static_cast<jsize>(message.size()));
        return static_cast<jthrowable>(env->NewObject(c, init, text));
    }

    VmHost vm;
    RecordingReporter reporter;
};

// Characters outside ASCII keep their identity (no UTF-8 byte pairs), and
// the text is what printStackTrace writes, up to its last line end.
TEST_F(StackTrace, IsTheTraceWithItsCharacters) {
    std::u16string text;
    onJavaThread([&](JNIEnv* env) {
        text = stackTraceText(env, throwable(env, "java/lang/IllegalStateException", u"caf\u00E9 \u20AC5"));
    });
    EXPECT_EQ(text, u"java.lang.IllegalStateException: caf\u00E9 \u20AC5\n");
}

// A printStackTrace that throws in turn: its exception is printed, and the
// text holds what had been written up to then; nothing written, no text.
TEST_F(StackTrace, AFailingPrintStackTraceLeavesWhatItWrote) {
    std::u16string partial, nothing;
    testing::internal::CaptureStderr();
    onJavaThread([&](JNIEnv* env) {
        partial = stackTraceText(env, throwable(env, "fixture/TraceFails", u"first \u20AC line\n"));
        nothing = stackTraceText(env, throwable(env, "fixture/TraceFails", u""));
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(partial, u"first \u20AC line\n");
    EXPECT_EQ(nothing, u"");
    EXPECT_THAT(err, HasSubstr("java.lang.IllegalStateException: trace failed"));
}

}  // namespace
