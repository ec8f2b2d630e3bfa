/*
 * Checks that owners of JNI references and string characters give back what they hold once, at the
 * end of their scope, and nothing when they hold null. No VM runs: the JNIEnv points to a table of
 * stub functions, whose release entries append to a shared list. Tests let owners die in an inner
 * scope and then compare that list, so the order of releases matters as well as their arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmhost/jni_refs.h"

namespace {

// A JNIEnv whose functions record what is given back to it. References
// are the addresses of the objects below.
struct Call {
    std::string function;
    const void* ref;
    const void* chars;
    // Compares the function name as text but ref and chars by address.
    bool operator==(const Call&) const = default;
};
// Global because the table holds plain function pointers, so its lambdas cannot capture a fixture
// member.
std::vector<Call> calls;

// Only the addresses serve, as identities. Slot 2 is reserved for the unavailable string and slot
// 3 for the class, so tests use 0 and 1 for ordinary references.
int objects[4];
jobject ref(int i) { return reinterpret_cast<jobject>(&objects[i]); }
jstring string(int i) { return reinterpret_cast<jstring>(&objects[i]); }
jclass theClass() { return reinterpret_cast<jclass>(&objects[3]); }

const char utf[] = "main";
const jchar utf16[] = {'m', 0};
// The string whose characters the VM cannot provide.
jstring unavailable() { return string(2); }

JNINativeInterface_ makeTable() {
    // Entries not set below stay null, so code under test that calls another JNI function needs a
    // stub here first.
    JNINativeInterface_ table{};
    table.DeleteLocalRef = [](JNIEnv*, jobject r) { calls.push_back({"DeleteLocalRef", r, nullptr}); };
    table.GetObjectClass = [](JNIEnv*, jobject) { return theClass(); };
    table.GetStringUTFChars = [](JNIEnv*, jstring s, jboolean*) -> const char* {
        return s == unavailable() ? nullptr : utf;
    };
    table.ReleaseStringUTFChars = [](JNIEnv*, jstring s, const char* c) {
        calls.push_back({"ReleaseStringUTFChars", s, c});
    };
    table.GetStringChars = [](JNIEnv*, jstring s, jboolean*) -> const jchar* {
        return s == unavailable() ? nullptr : utf16;
    };
    table.ReleaseStringChars = [](JNIEnv*, jstring s, const jchar* c) {
        calls.push_back({"ReleaseStringChars", s, c});
    };
    return table;
}

class JniRefs : public testing::Test {
protected:
    void SetUp() override {
        // The list outlives the fixture, so calls from an earlier test would otherwise remain.
        calls.clear();
        env.functions = &table;
    }
    JNINativeInterface_ table = makeTable();
    JNIEnv env{};
};

TEST_F(JniRefs, OwnersGiveBackOnceInReverseOrderAndNothingForNull) {
    {
        LocalRef<jobject> first(&env, ref(0));
        LocalRef<jobject> none(&env, nullptr);
        LocalRef<jstring> second(&env, string(1));
        EXPECT_TRUE(first);
        EXPECT_FALSE(none);
        EXPECT_EQ(second.get(), string(1));
        EXPECT_TRUE(calls.empty());
    }
    // Destruction runs backwards: second, then first, with no entry for the null owner between
    // them. ref(1) and string(1) are the same address.
    EXPECT_EQ(calls, (std::vector<Call>{{"DeleteLocalRef", ref(1), nullptr}, {"DeleteLocalRef", ref(0), nullptr}}));
}

TEST_F(JniRefs, ReleasedReferenceIsLeftToTheCaller) {
    jobject kept;
    {
        LocalRef<jobject> owner(&env, ref(0));
        kept = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(kept, ref(0));
    EXPECT_TRUE(calls.empty());
}

// The temporary owner dies at the end of its statement, so the class is already given back when
// the list is checked. The object asked about is not deleted.
TEST_F(JniRefs, ObjectClassIsOwned) {
    { EXPECT_EQ(objectClass(&env, ref(0)).get(), theClass()); }
    EXPECT_EQ(calls, (std::vector<Call>{{"DeleteLocalRef", theClass(), nullptr}}));
}

TEST_F(JniRefs, CharactersGoBackToTheirString) {
    {
        UtfChars chars(&env, string(1));
        StringChars wide(&env, string(0));
        EXPECT_EQ(chars.get(), utf);
        EXPECT_EQ(wide.get(), utf16);
    }
    // The wide characters were taken last and go back first, each buffer with the string it came
    // from.
    EXPECT_EQ(calls,
              (std::vector<Call>{{"ReleaseStringChars", string(0), utf16}, {"ReleaseStringUTFChars", string(1), utf}}));
}

TEST_F(JniRefs, CharactersNotProvidedAreNotGivenBack) {
    {
        UtfChars chars(&env, unavailable());
        StringChars wide(&env, unavailable());
        EXPECT_FALSE(chars);
        EXPECT_FALSE(wide);
    }
    EXPECT_TRUE(calls.empty());
}

}  // namespace
