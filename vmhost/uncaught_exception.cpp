#include "vmhost/uncaught_exception.h"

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
    const jchar* chars = env->GetStringChars(string, nullptr);
    if (!chars) return text;
    text.assign(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(env->GetStringLength(string)));
    env->ReleaseStringChars(string, chars);
    return text;
}

jstring bufferText(JNIEnv* env, jobject buffer) {
    jstring text = nullptr;
    jclass bufferClass = env->GetObjectClass(buffer);
    if (jmethodID toString = env->GetMethodID(bufferClass, "toString", "()Ljava/lang/String;")) {
        text = static_cast<jstring>(env->CallObjectMethod(buffer, toString));
        describePending(env);
    }
    env->DeleteLocalRef(bufferClass);
    return text;
}

// Prints the trace into the buffer; false when printStackTrace was not found.
bool printTrace(JNIEnv* env, jthrowable throwable, jobject buffer) {
    jobject stream = autoFlushPrintStream(env, buffer);
    if (!stream) return false;
    jclass throwableClass = env->GetObjectClass(throwable);
    jmethodID print = env->GetMethodID(throwableClass, "printStackTrace", "(Ljava/io/PrintStream;)V");
    if (print) {
        env->CallVoidMethod(throwable, print, stream);
        // Whatever was written before it threw is still shown.
        describePending(env);
    }
    env->DeleteLocalRef(throwableClass);
    env->DeleteLocalRef(stream);
    return print != nullptr;
}

}  // namespace

std::u16string stackTraceText(JNIEnv* env, jthrowable throwable) {
    std::u16string text;
    jobject buffer = nullptr;
    if (jclass bufferClass = env->FindClass("java/io/ByteArrayOutputStream")) {
        if (jmethodID init = env->GetMethodID(bufferClass, "<init>", "()V")) buffer = env->NewObject(bufferClass, init);
        env->DeleteLocalRef(bufferClass);
    }
    if (buffer && printTrace(env, throwable, buffer)) {
        if (jstring string = bufferText(env, buffer)) {
            text = stringChars(env, string);
            env->DeleteLocalRef(string);
        }
    }
    describePending(env);
    if (buffer) env->DeleteLocalRef(buffer);
    return text;
}

void exitJava(JNIEnv* env) {
    jclass systemClass = env->FindClass("java/lang/System");
    if (!systemClass) {
        describePending(env);
        return;
    }
    if (jmethodID exit = env->GetStaticMethodID(systemClass, "exit", "(I)V"))
        env->CallStaticVoidMethod(systemClass, exit, -1);
    describePending(env);
    env->DeleteLocalRef(systemClass);
}
