#include "vmhost/uncaught_exception.h"

#include "vmhost/jni_refs.h"
#include "vmhost/redirection.h"

namespace {

// Prints and clears what a step left pending; true when there was something.
bool describePending(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    return true;
}

// The text of a java.lang.String as UTF-16: characters outside ASCII keep
// their identity, which modified UTF-8 bytes shown as ANSI would not.
std::u16string stringChars(JNIEnv* env, jstring string) {
    std::u16string text;
    StringChars chars(env, string);
    if (!chars) return text;
    text.assign(reinterpret_cast<const char16_t*>(chars.get()), static_cast<std::size_t>(env->GetStringLength(string)));
    return text;
}

jstring bufferText(JNIEnv* env, jobject buffer) {
    jstring text = nullptr;
    LocalRef<jclass> bufferClass = objectClass(env, buffer);
    if (jmethodID toString = env->GetMethodID(bufferClass.get(), "toString", "()Ljava/lang/String;")) {
        text = static_cast<jstring>(env->CallObjectMethod(buffer, toString));
        describePending(env);
    }
    return text;
}

// Prints the trace into the buffer; false when printStackTrace was not found.
bool printTrace(JNIEnv* env, jthrowable throwable, jobject buffer) {
    LocalRef<jobject> stream(env, autoFlushPrintStream(env, buffer));
    if (!stream) return false;
    LocalRef<jclass> throwableClass = objectClass(env, throwable);
    jmethodID print = env->GetMethodID(throwableClass.get(), "printStackTrace", "(Ljava/io/PrintStream;)V");
    if (print) {
        env->CallVoidMethod(throwable, print, stream.get());
        // Whatever was written before it threw is still shown.
        describePending(env);
    }
    return print != nullptr;
}

}  // namespace

std::u16string stackTraceText(JNIEnv* env, jthrowable throwable) {
    std::u16string text;
    jobject made = nullptr;
    {
        LocalRef<jclass> bufferClass(env, env->FindClass("java/io/ByteArrayOutputStream"));
        if (jmethodID init = bufferClass ? env->GetMethodID(bufferClass.get(), "<init>", "()V") : nullptr)
            made = env->NewObject(bufferClass.get(), init);
    }
    LocalRef<jobject> buffer(env, made);
    if (buffer && printTrace(env, throwable, buffer.get())) {
        LocalRef<jstring> string(env, bufferText(env, buffer.get()));
        if (string) text = stringChars(env, string.get());
    }
    describePending(env);
    return text;
}

void exitJava(JNIEnv* env) {
    LocalRef<jclass> systemClass(env, env->FindClass("java/lang/System"));
    if (!systemClass) {
        describePending(env);
        return;
    }
    if (jmethodID exit = env->GetStaticMethodID(systemClass.get(), "exit", "(I)V"))
        env->CallStaticVoidMethod(systemClass.get(), exit, -1);
    describePending(env);
}
