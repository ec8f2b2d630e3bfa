#include "vmhost/java_string.h"

#include <limits>

jstring javaStringFromText(JNIEnv* env, const TextDecoder& decoder, const std::string& text) {
    std::vector<jchar> utf16;
    if (!decoder.toUtf16(text, utf16)) return nullptr;
    if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
    return env->NewString(utf16.data(), static_cast<jsize>(utf16.size()));
}

jobjectArray javaStringArray(JNIEnv* env, const TextDecoder& decoder, const std::vector<std::string>& texts) {
    if (texts.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!array) return nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jstring element = javaStringFromText(env, decoder, texts[i]);
        if (!element) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
        if (env->ExceptionCheck()) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
    }
    return array;
}
