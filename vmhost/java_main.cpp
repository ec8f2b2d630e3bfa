#include "vmhost/java_main.h"

#include "launcher/launcher.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/application_jar.h"
#include "vmhost/java_vm.h"
#include "vmhost/jni_refs.h"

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
    jclass found;
    {
        // The manifest's name is UTF-8, which the VM reads as it is.
        LocalRef<jstring> name(env, fromManifest ? env->NewStringUTF(launcher.mainClass.c_str())
                                                 : javaStringFromText(env, host.decoder(), launcher.mainClass));
        if (!name) {
            reportErrorFormatted(launcher, loadString(IDS_MAIN_CLASS_LOAD_FAILED), {launcher.mainClass});
            return false;
        }
        UtfChars chars(env, name.get());
        if (!chars) {
            env->ExceptionDescribe();
            return false;
        }
        found = env->FindClass(chars.get());
        if (tracing()) trace("JNI", {"FindClass ", chars.get(), found ? ": found" : ": not found"});
        if (!found) {
            env->ExceptionDescribe();
            reportErrorFormatted(launcher, loadString(IDS_MAIN_CLASS_NOT_FOUND), {chars.get()});
            return false;
        }
    }
    LocalRef<jclass> mainClass(env, found);

    jmethodID main = env->GetStaticMethodID(mainClass.get(), "main", "([Ljava/lang/String;)V");
    if (tracing()) trace("JNI", {"GetStaticMethodID main: ", main ? "found" : "not found"});
    if (!main) {
        // A real VM raises NoSuchMethodError here; its printout is the only trace.
        if (env->ExceptionCheck())
            env->ExceptionDescribe();
        else
            reportError(launcher, loadString(IDS_NO_MAIN_METHOD));
        return false;
    }
    LocalRef<jobjectArray> args(env, javaStringArray(env, launcher.wideArguments));
    if (!args) {
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        return false;
    }
    if (launcher.startEvent) host.openStartGate(launcher);
    if (tracing()) trace("JNI", {"calling main with ", traceNumber(launcher.wideArguments.size()), " arguments"});
    env->CallStaticVoidMethod(mainClass.get(), main, args.get());
    if (tracing()) trace("JNI", env->ExceptionCheck() ? "main threw" : "main returned");
    if (env->ExceptionCheck()) handleUncaughtException(launcher, host);
    return true;
}

}  // namespace

void handleUncaughtException(Launcher& launcher, JavaMainHost& host) {
    JNIEnv* env = launcher.mainEnv;
    LocalRef<jthrowable> exception(env, env->ExceptionOccurred());
    if (!exception) return;
    env->ExceptionDescribe();
    host.uncaughtException(launcher, exception.get());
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
