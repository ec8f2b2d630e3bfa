#pragma once
// Owners for what a JNI sequence must give back to the VM: local references
// and the characters of a string. The launcher's threads stay attached for
// as long as the application runs, so nothing they make is freed for them;
// an owner frees it on every exit. Each frees on leaving its scope, in the
// reverse order of declaration; where a release must come before a later
// step, the owner lives in a block of its own that ends there.
#include <jni.h>

// At -Os the compiler keeps a destructor out of line, one copy per type and
// the owner on the stack: forced inline, an owner costs what the hand-written
// release did.
#define KESTO_JNI_OWNER_INLINE [[gnu::always_inline]] inline

// One local reference, deleted unless null or released.
template <class Ref>
class LocalRef {
public:
    KESTO_JNI_OWNER_INLINE LocalRef(JNIEnv* env, Ref ref) noexcept : env_(env), ref_(ref) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    KESTO_JNI_OWNER_INLINE ~LocalRef() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }

    Ref get() const noexcept { return ref_; }
    explicit operator bool() const noexcept { return ref_ != nullptr; }
    // Hands the reference on to the caller, who deletes it.
    KESTO_JNI_OWNER_INLINE Ref release() noexcept {
        Ref ref = ref_;
        ref_ = nullptr;
        return ref;
    }

private:
    JNIEnv* env_;
    Ref ref_;
};

// The class of a non-null object as an owner. The VM always has one, and
// saying so spares the owner its null test.
KESTO_JNI_OWNER_INLINE LocalRef<jclass> objectClass(JNIEnv* env, jobject object) {
    jclass found = env->GetObjectClass(object);
    if (!found) __builtin_unreachable();
    return LocalRef<jclass>(env, found);
}

// The modified UTF-8 bytes of a string (GetStringUTFChars), given back when
// the owner goes. Null when the VM could not provide them; an
// OutOfMemoryError is then pending.
class UtfChars {
public:
    KESTO_JNI_OWNER_INLINE UtfChars(JNIEnv* env, jstring string) noexcept
        : env_(env), string_(string), chars_(env->GetStringUTFChars(string, nullptr)) {}
    UtfChars(const UtfChars&) = delete;
    UtfChars& operator=(const UtfChars&) = delete;
    KESTO_JNI_OWNER_INLINE ~UtfChars() {
        if (chars_) env_->ReleaseStringUTFChars(string_, chars_);
    }

    const char* get() const noexcept { return chars_; }
    explicit operator bool() const noexcept { return chars_ != nullptr; }

private:
    JNIEnv* env_;
    jstring string_;
    const char* chars_;
};

// The UTF-16 code units of a string (GetStringChars), likewise.
class StringChars {
public:
    KESTO_JNI_OWNER_INLINE StringChars(JNIEnv* env, jstring string) noexcept
        : env_(env), string_(string), chars_(env->GetStringChars(string, nullptr)) {}
    StringChars(const StringChars&) = delete;
    StringChars& operator=(const StringChars&) = delete;
    KESTO_JNI_OWNER_INLINE ~StringChars() {
        if (chars_) env_->ReleaseStringChars(string_, chars_);
    }

    const jchar* get() const noexcept { return chars_; }
    explicit operator bool() const noexcept { return chars_ != nullptr; }

private:
    JNIEnv* env_;
    jstring string_;
    const jchar* chars_;
};

#undef KESTO_JNI_OWNER_INLINE
