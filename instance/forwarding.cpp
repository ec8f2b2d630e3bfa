#include "instance/forwarding.h"

#include "vmhost/jni_refs.h"

namespace {

// `makeArray` builds the String[] once a method was found.
template <class MakeArray>
void callWith(JNIEnv* env, jclass cls, MakeArray makeArray, ForwardReply& reply) {
    const char* const name = "secondaryMain";
    bool returnsInt = false;
    jmethodID method = env->GetStaticMethodID(cls, name, "([Ljava/lang/String;)V");
    // The VM leaves NoSuchMethodError pending; the second lookup may not run with it.
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (!method) {
        method = env->GetStaticMethodID(cls, name, "([Ljava/lang/String;)I");
        returnsInt = true;
    }
    if (!method) return;
    LocalRef<jobjectArray> args(env, makeArray());
    if (!args) return;
    if (returnsInt) {
        reply.send(env->CallStaticIntMethod(cls, method, args.get()));
    } else {
        reply.send(0);
        env->CallStaticVoidMethod(cls, method, args.get());
    }
}

template <class MakeArray>
void callInClass(JNIEnv* env, const std::string& mainClass, MakeArray makeArray, ForwardReply& reply) {
    {
        LocalRef<jclass> cls(env, env->FindClass(mainClass.c_str()));
        if (cls) callWith(env, cls.get(), makeArray, reply);
    }
    if (env->ExceptionCheck()) env->ExceptionDescribe();
}

}  // namespace

void callSecondaryMain(JNIEnv* env, const TextDecoder& decoder, const std::string& mainClass,
                       const std::vector<std::string>& arguments, ForwardReply& reply) {
    callInClass(
        env, mainClass, [&] { return javaStringArray(env, decoder, arguments); }, reply);
}

void callSecondaryMain(JNIEnv* env, const std::string& mainClass, const std::vector<std::u16string>& arguments,
                       ForwardReply& reply) {
    callInClass(
        env, mainClass, [&] { return javaStringArray(env, arguments); }, reply);
}
