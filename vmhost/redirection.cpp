#include "vmhost/redirection.h"

#include "base/trace.h"
#include "vmhost/jni_refs.h"
#include "vmhost/vm_host.h"

namespace {

// A new local reference to java.io.PrintStream(new FileOutputStream(name), true),
// or null with the constructor's exception (if any) pending.
jobject printStreamOverFile(JNIEnv* env, const TextDecoder& decoder, const std::string& fileName) {
    jobject made = nullptr;
    {
        LocalRef<jstring> name(env, javaStringFromText(env, decoder, fileName));
        if (!name) return nullptr;
        LocalRef<jclass> fileClass(env, env->FindClass("java/io/FileOutputStream"));
        jmethodID init = fileClass ? env->GetMethodID(fileClass.get(), "<init>", "(Ljava/lang/String;)V") : nullptr;
        if (init) made = env->NewObject(fileClass.get(), init, name.get());
    }
    LocalRef<jobject> fileStream(env, made);
    if (!fileStream) return nullptr;

    return autoFlushPrintStream(env, fileStream.get());
}

// Installs `stream` with System.`setter`. False when the method is missing
// or the call threw (the exception is printed and cleared).
bool installStream(JNIEnv* env, jobject stream, const char* setter) {
    bool installed = false;
    {
        LocalRef<jclass> systemClass(env, env->FindClass("java/lang/System"));
        jmethodID set =
            systemClass ? env->GetStaticMethodID(systemClass.get(), setter, "(Ljava/io/PrintStream;)V") : nullptr;
        if (set) {
            env->CallStaticVoidMethod(systemClass.get(), set, stream);
            installed = true;
        }
    }
    if (!installed) return false;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        return false;
    }
    return true;
}

// Redirects one stream; on success `kept` (when given) receives a local
// reference to the installed PrintStream.
bool redirectStream(JNIEnv* env, const TextDecoder& decoder, const std::string& fileName, const char* setter,
                    jobject* kept = nullptr) {
    LocalRef<jobject> stream(env, printStreamOverFile(env, decoder, fileName));
    if (!stream) return false;
    bool installed = installStream(env, stream.get(), setter);
    if (installed && kept) *kept = stream.release();
    return installed;
}

}  // namespace

jobject autoFlushPrintStream(JNIEnv* env, jobject stream) {
    LocalRef<jclass> printClass(env, env->FindClass("java/io/PrintStream"));
    jmethodID init = printClass ? env->GetMethodID(printClass.get(), "<init>", "(Ljava/io/OutputStream;Z)V") : nullptr;
    return init ? env->NewObject(printClass.get(), init, stream, JNI_TRUE) : nullptr;
}

bool redirectStandardOutput(VmHost& vm, const TextDecoder& decoder) {
    return redirectStream(vm.mainEnv, decoder, vm.outputFile, "setOut");
}

bool redirectStandardError(VmHost& vm, const TextDecoder& decoder) {
    return redirectStream(vm.mainEnv, decoder, vm.errorFile, "setErr");
}

namespace {

// What became of a redirection, not only what was asked: a file that did
// not open leaves its stream where it was (the exception says why), and the
// trace says so; a stream redirected adds no line.
void notRedirected(JNIEnv* env, const char* stream) {
    if (env->ExceptionCheck()) env->ExceptionDescribe();
    if (tracing()) trace("redirection", {stream, " not redirected: its file did not open"});
}

}  // namespace

void redirectStandardStreams(VmHost& vm, const TextDecoder& decoder) {
    JNIEnv* env = vm.mainEnv;
    // One file for both: opened once, both streams print through one
    // PrintStream, so neither overwrites the other and lines stay in order.
    bool shared = !vm.outputFile.empty() && vm.errorFile == vm.outputFile;
    jobject kept = nullptr;
    // Output first, so a failure of either is printed on the process's own
    // standard error rather than into a redirection file.
    if (!vm.outputFile.empty() && !redirectStream(env, decoder, vm.outputFile, "setOut", shared ? &kept : nullptr))
        notRedirected(env, "System.out");
    LocalRef<jobject> outStream(env, kept);
    if (outStream) {
        installStream(env, outStream.get(), "setErr");
    } else if (!vm.errorFile.empty() && !redirectStandardError(vm, decoder)) {
        notRedirected(env, "System.err");
    }
}
