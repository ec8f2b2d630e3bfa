#include "vmhost/java_string.h"

#include <limits>

#include "vmhost/jni_refs.h"

jstring javaStringFromText(JNIEnv* env, const TextDecoder& decoder, const std::string& text) {
    std::vector<jchar> utf16;
    if (!decoder.toUtf16(text, utf16)) return nullptr;
    if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
    // An empty vector may have no storage at all; a VM may take a null
    // pointer for a failure even with no characters.
    static const jchar none = 0;
    return env->NewString(utf16.empty() ? &none : utf16.data(), static_cast<jsize>(utf16.size()));
}

namespace {

// `element(text)`: a new local reference to the string of one text, or null.
template <class Text, class Element>
jobjectArray stringArray(JNIEnv* env, const std::vector<Text>& texts, Element element) {
    if (texts.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
    jobjectArray made;
    {
        LocalRef<jclass> stringClass(env, env->FindClass("java/lang/String"));
        if (!stringClass) return nullptr;
        made = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass.get(), nullptr);
    }
    LocalRef<jobjectArray> array(env, made);
    if (!array) return nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        {
            LocalRef<jstring> string(env, element(texts[i]));
            if (!string) return nullptr;
            env->SetObjectArrayElement(array.get(), static_cast<jsize>(i), string.get());
        }
        if (env->ExceptionCheck()) return nullptr;
    }
    return array.release();
}

}  // namespace

jobjectArray javaStringArray(JNIEnv* env, const TextDecoder& decoder, const std::vector<std::string>& texts) {
    return stringArray(env, texts, [&](const std::string& text) { return javaStringFromText(env, decoder, text); });
}

jobjectArray javaStringArray(JNIEnv* env, const std::vector<std::u16string>& texts) {
    static_assert(sizeof(jchar) == sizeof(char16_t), "UTF-16 code units");
    return stringArray(env, texts, [&](const std::u16string& text) -> jstring {
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
        return env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    });
}
