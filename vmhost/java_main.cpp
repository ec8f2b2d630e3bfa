#include "vmhost/java_main.h"

#include "launcher/launcher.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/application_jar.h"
#include "vmhost/java_vm.h"

namespace {

// Steps up to and including the call of main. False when main was not called.
bool findAndCallMain(Launcher& launcher, JavaMainHost& host) {
    JNIEnv* env = launcher.mainEnv;
    const bool fromManifest = !launcher.mainClassJar.empty();
    if (fromManifest) {
        std::string named;
        bool found = jarMainClass(env, host.decoder(), launcher.mainClassJar, named);
        if (tracing()) trace("main class", {found ? named : "none", " (Main-Class of ", launcher.mainClassJar, ")"});
        if (!found) {
            reportError(launcher, loadString(IDS_NO_MAIN_CLASS));
            return false;
        }
        launcher.mainClass = replaceChar(CodePage::singleByte(), named, '.', '/');
    }
    // The manifest's name is UTF-8, which the VM reads as it is.
    jstring name = fromManifest ? env->NewStringUTF(launcher.mainClass.c_str())
                                : javaStringFromText(env, host.decoder(), launcher.mainClass);
    if (!name) {
        reportErrorFormatted(launcher, loadString(IDS_MAIN_CLASS_LOAD_FAILED), {launcher.mainClass});
        return false;
    }
    const char* chars = env->GetStringUTFChars(name, nullptr);
    if (!chars) {
        env->ExceptionDescribe();
        env->DeleteLocalRef(name);
        return false;
    }
    jclass mainClass = env->FindClass(chars);
    if (tracing()) trace("JNI", {"FindClass ", chars, mainClass ? ": found" : ": not found"});
    if (!mainClass) {
        env->ExceptionDescribe();
        std::string quoted = chars;
        env->ReleaseStringUTFChars(name, chars);
        env->DeleteLocalRef(name);
        reportErrorFormatted(launcher, loadString(IDS_MAIN_CLASS_NOT_FOUND), {quoted});
        return false;
    }
    env->ReleaseStringUTFChars(name, chars);
    env->DeleteLocalRef(name);

    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (tracing()) trace("JNI", {"GetStaticMethodID main: ", main ? "found" : "not found"});
    if (!main) {
        // A real VM raises NoSuchMethodError here; its printout is the only trace.
        if (env->ExceptionCheck())
            env->ExceptionDescribe();
        else
            reportError(launcher, loadString(IDS_NO_MAIN_METHOD));
        env->DeleteLocalRef(mainClass);
        return false;
    }
    jobjectArray args = javaStringArray(env, launcher.wideArguments);
    if (!args) {
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        env->DeleteLocalRef(mainClass);
        return false;
    }
    if (launcher.channel.startGate) host.openStartGate(launcher);
    if (tracing()) trace("JNI", {"calling main with ", traceNumber(launcher.wideArguments.size()), " arguments"});
    env->CallStaticVoidMethod(mainClass, main, args);
    if (tracing()) trace("JNI", env->ExceptionCheck() ? "main threw" : "main returned");
    if (env->ExceptionCheck()) handleUncaughtException(launcher, host);
    env->DeleteLocalRef(args);
    env->DeleteLocalRef(mainClass);
    return true;
}

}  // namespace

void handleUncaughtException(Launcher& launcher, JavaMainHost& host) {
    JNIEnv* env = launcher.mainEnv;
    jthrowable exception = env->ExceptionOccurred();
    if (!exception) return;
    env->ExceptionDescribe();
    host.uncaughtException(launcher, exception);
    env->DeleteLocalRef(exception);
}

bool invokeMain(Launcher& launcher, JavaMainHost& host) {
    bool called = findAndCallMain(launcher, host);
    // Detach on the failure paths as well: a thread that ends attached
    // still counts as a live non-daemon thread of the VM, and the VM's
    // destruction in the teardown would wait for it forever.
    jint detach = launcher.javaVm->DetachCurrentThread();
    if (tracing()) trace("JNI", {"DetachCurrentThread: ", traceNumber(detach)});
    bool detached = detach == JNI_OK;
    return called && detached;
}

std::uint32_t javaMainThread(Launcher& launcher, JavaMainHost& host) {
    host.phaseBegins(StartPhase::VmCreation);
    if (!createVm(launcher, host.decoder())) return 1;
    host.phaseBegins(StartPhase::Main);
    return invokeMain(launcher, host) ? 0 : 1;
}
