#include "vmhost/java_main.h"

#include "base/code_page.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/application_jar.h"
#include "vmhost/java_vm.h"
#include "vmhost/jni_refs.h"
#include "vmhost/vm_host.h"

namespace {

// Steps up to and including the call of main. False when main was not called.
bool findAndCallMain(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host) {
    const Reporter& reporter = host.reporter();
    JNIEnv* env = vm.mainEnv;
    const bool fromManifest = !vm.mainClassJar.empty();
    if (fromManifest) {
        std::string named;
        bool found = jarMainClass(env, host.decoder(), vm.mainClassJar, named);
        if (tracing()) trace("main class", {found ? named : "none", " (Main-Class of ", vm.mainClassJar, ")"});
        if (!found) {
            reportError(reporter, loadString(IDS_NO_MAIN_CLASS));
            return false;
        }
        // The VM takes modified UTF-8 only; anything else is no class it has.
        if (!isClassNameText(named)) {
            reportErrorFormatted(reporter, loadString(IDS_MAIN_CLASS_NOT_FOUND), {named.c_str()});
            return false;
        }
        vm.mainClass = replaceChar(CodePage::singleByte(), named, '.', '/');
    }
    jclass found;
    {
        // The manifest's name is UTF-8, which the VM reads as it is.
        LocalRef<jstring> name(env, fromManifest ? env->NewStringUTF(vm.mainClass.c_str())
                                                 : javaStringFromText(env, host.decoder(), vm.mainClass));
        if (!name) {
            reportErrorFormatted(reporter, loadString(IDS_MAIN_CLASS_LOAD_FAILED), {vm.mainClass});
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
            reportErrorFormatted(reporter, loadString(IDS_MAIN_CLASS_NOT_FOUND), {chars.get()});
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
            reportError(reporter, loadString(IDS_NO_MAIN_METHOD));
        return false;
    }
    LocalRef<jobjectArray> args(env, javaStringArray(env, arguments));
    if (!args) {
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        return false;
    }
    host.openStartGate(vm);
    if (tracing()) trace("JNI", {"calling main with ", traceNumber(arguments.size()), " arguments"});
    env->CallStaticVoidMethod(mainClass.get(), main, args.get());
    if (tracing()) trace("JNI", env->ExceptionCheck() ? "main threw" : "main returned");
    if (env->ExceptionCheck()) handleUncaughtException(vm, host);
    return true;
}

}  // namespace

void handleUncaughtException(VmHost& vm, JavaMainHost& host) {
    JNIEnv* env = vm.mainEnv;
    LocalRef<jthrowable> exception(env, env->ExceptionOccurred());
    if (!exception) return;
    env->ExceptionDescribe();
    host.uncaughtException(vm, exception.get());
}

bool invokeMain(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host) {
    bool called = findAndCallMain(vm, arguments, host);
    // Detach on the failure paths as well: a thread that ends attached
    // still counts as a live non-daemon thread of the VM, and the VM's
    // destruction in the teardown would wait for it forever.
    jint detach = vm.javaVm->DetachCurrentThread();
    if (tracing()) trace("JNI", {"DetachCurrentThread: ", traceNumber(detach)});
    bool detached = detach == JNI_OK;
    return called && detached;
}

std::uint32_t javaMainThread(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host) {
    host.phaseBegins(StartPhase::VmCreation);
    if (!createVm(vm, host.decoder(), host.reporter())) return 1;
    host.phaseBegins(StartPhase::Main);
    return invokeMain(vm, arguments, host) ? 0 : 1;
}
