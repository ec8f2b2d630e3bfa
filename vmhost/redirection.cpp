#include "vmhost/redirection.h"

#include "vmhost/vm_host.h"

namespace {

// A new local reference to java.io.PrintStream(new FileOutputStream(name), true),
// or null with the constructor's exception (if any) pending.
jobject printStreamOverFile(JNIEnv* env, const TextDecoder& decoder, const std::string& fileName) {
    jstring name = javaStringFromText(env, decoder, fileName);
    if (!name) return nullptr;
    jobject fileStream = nullptr;
    if (jclass fileClass = env->FindClass("java/io/FileOutputStream")) {
        if (jmethodID init = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"))
            fileStream = env->NewObject(fileClass, init, name);
        env->DeleteLocalRef(fileClass);
    }
    env->DeleteLocalRef(name);
    if (!fileStream) return nullptr;

    jobject printStream = autoFlushPrintStream(env, fileStream);
    env->DeleteLocalRef(fileStream);
    return printStream;
}

// Installs `stream` with System.`setter`. False when the method is missing
// or the call threw (the exception is printed and cleared).
bool installStream(JNIEnv* env, jobject stream, const char* setter) {
    bool installed = false;
    if (jclass systemClass = env->FindClass("java/lang/System")) {
        if (jmethodID set = env->GetStaticMethodID(systemClass, setter, "(Ljava/io/PrintStream;)V")) {
            env->CallStaticVoidMethod(systemClass, set, stream);
            installed = true;
        }
        env->DeleteLocalRef(systemClass);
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
    jobject stream = printStreamOverFile(env, decoder, fileName);
    if (!stream) return false;
    bool installed = installStream(env, stream, setter);
    if (installed && kept)
        *kept = stream;
    else
        env->DeleteLocalRef(stream);
    return installed;
}

}  // namespace

jobject autoFlushPrintStream(JNIEnv* env, jobject stream) {
    jobject printStream = nullptr;
    if (jclass printClass = env->FindClass("java/io/PrintStream")) {
        if (jmethodID init = env->GetMethodID(printClass, "<init>", "(Ljava/io/OutputStream;Z)V"))
            printStream = env->NewObject(printClass, init, stream, JNI_TRUE);
        env->DeleteLocalRef(printClass);
    }
    return printStream;
}

bool redirectStandardOutput(VmHost& vm, const TextDecoder& decoder) {
    return redirectStream(vm.mainEnv, decoder, vm.outputFile, "setOut");
}

bool redirectStandardError(VmHost& vm, const TextDecoder& decoder) {
    return redirectStream(vm.mainEnv, decoder, vm.errorFile, "setErr");
}

void redirectStandardStreams(VmHost& vm, const TextDecoder& decoder) {
    JNIEnv* env = vm.mainEnv;
    // One file for both: opened once, both streams print through one
    // PrintStream, so neither overwrites the other and lines stay in order.
    bool shared = !vm.outputFile.empty() && vm.errorFile == vm.outputFile;
    jobject outStream = nullptr;
    // Output first, so a failure of either is printed on the process's own
    // standard error rather than into a redirection file.
    if (!vm.outputFile.empty() &&
        !redirectStream(env, decoder, vm.outputFile, "setOut", shared ? &outStream : nullptr) &&
        env->ExceptionCheck())
        env->ExceptionDescribe();
    if (outStream) {
        installStream(env, outStream, "setErr");
        env->DeleteLocalRef(outStream);
    } else if (!vm.errorFile.empty() && !redirectStandardError(vm, decoder) && env->ExceptionCheck()) {
        env->ExceptionDescribe();
    }
}
