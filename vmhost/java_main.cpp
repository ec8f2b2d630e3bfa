#include "vmhost/java_main.h"

#include <cstdarg>

#include "base/code_page.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/application_jar.h"
#include "vmhost/java_vm.h"
#include "vmhost/jni_refs.h"
#include "vmhost/vm_host.h"

namespace {

// Calls a method that returns an object: `target`'s own or, with `target`
// null, the static one of `cls`. Null when both are null, an exception is
// pending (a step before failed) or the method is missing.
jobject callObject(JNIEnv* env, jclass cls, jobject target, const char* name, const char* signature, ...) {
    jobject result = nullptr;
    if (env->ExceptionCheck() || (!cls && !target)) return nullptr;
    va_list args;
    va_start(args, signature);
    if (target) {
        cls = env->GetObjectClass(target);
        if (jmethodID method = env->GetMethodID(cls, name, signature))
            result = env->CallObjectMethodV(target, method, args);
    } else if (jmethodID method = env->GetStaticMethodID(cls, name, signature)) {
        result = env->CallStaticObjectMethodV(cls, method, args);
    }
    va_end(args);
    return result;
}

// The value of a java.util.Optional, or null (also when `optional` is null).
jobject optionalValue(JNIEnv* env, jobject optional) {
    return callObject(env, nullptr, optional, "orElse", "(Ljava/lang/Object;)Ljava/lang/Object;", nullptr);
}

// The main class of a module start, loaded from the boot layer's module
// `vm.mainModule` (Class.forName(Module, String): a class of another module
// or of the class path does not count). With no class set, the module's
// descriptor names it; `vm.mainClass` then becomes that name. Null after a
// report (a pending Java exception printed first).
jclass findModuleMainClass(VmHost& vm, JavaMainHost& host) {
    JNIEnv* env = vm.mainEnv;
    // One frame for the lookup's references: only the class leaves it.
    if (env->PushLocalFrame(16) != JNI_OK) {
        env->ExceptionDescribe();
        return nullptr;
    }
    jobject layer = callObject(env, env->FindClass("java/lang/ModuleLayer"), nullptr, "boot",
                               "()Ljava/lang/ModuleLayer;");
    jstring moduleName = layer ? javaStringFromText(env, host.decoder(), vm.mainModule) : nullptr;
    jobject module = optionalValue(
        env, callObject(env, nullptr, moduleName ? layer : nullptr, "findModule",
                        "(Ljava/lang/String;)Ljava/util/Optional;", moduleName));
    unsigned error = IDS_MAIN_MODULE_NOT_FOUND;
    jobject loaded = nullptr;
    if (module) {
        error = IDS_MODULE_WITHOUT_MAIN_CLASS;
        jobject className;
        if (vm.mainClass.empty()) {
            jobject descriptor =
                callObject(env, nullptr, module, "getDescriptor", "()Ljava/lang/module/ModuleDescriptor;");
            className = optionalValue(env, callObject(env, nullptr, descriptor, "mainClass", "()Ljava/util/Optional;"));
            if (className) {
                UtfChars chars(env, static_cast<jstring>(className));
                if (chars) vm.mainClass = replaceChar(CodePage::singleByte(), chars.get(), '.', '/');
            }
        } else {
            className = javaStringFromText(env, host.decoder(),
                                           replaceChar(CodePage::singleByte(), vm.mainClass, '/', '.'));
        }
        if (className) {
            error = IDS_CLASS_NOT_IN_MODULE;
            loaded = callObject(env, env->FindClass("java/lang/Class"), nullptr, "forName",
                                "(Ljava/lang/Module;Ljava/lang/String;)Ljava/lang/Class;", module, className);
        }
    }
    if (!loaded) {
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        // The class as the launcher holds it, as the class path's report has it.
        reportErrorFormatted(host.reporter(), loadString(error), {vm.mainModule, vm.mainClass});
    }
    return static_cast<jclass>(env->PopLocalFrame(loaded));
}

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
    if (!vm.mainModule.empty()) {
        found = findModuleMainClass(vm, host);
        if (!found) return false;
    } else {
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
    if (env->ExceptionCheck()) {
        vm.mainThrew = true;
        handleUncaughtException(vm, host);
    }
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
    if (!createVm(vm, host.decoder(), host.reporter())) return kMainNotCalled;
    host.phaseBegins(StartPhase::Main);
    if (!invokeMain(vm, arguments, host)) return kMainNotCalled;
    return vm.mainThrew ? kMainThrew : 0;
}
