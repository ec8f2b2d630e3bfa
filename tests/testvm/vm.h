#pragma once
// The object model of the test VM: Java objects as C++ objects that are never
// collected (a test process is short), JNI references as slots in per-thread
// local frames or in the global table, classes with native method bodies.
#include <windows.h>

#include <jni.h>

#include "base/handles.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testvm {

struct Class;
struct Thread;
struct Script;

struct Object {
    explicit Object(Class* c) : cls(c) {}
    virtual ~Object() = default;
    Class* cls;
};

struct StringObject : Object {
    using Object::Object;
    std::u16string chars;
};

struct ByteArray : Object {
    using Object::Object;
    std::vector<jbyte> bytes;
};

struct ObjectArray : Object {
    using Object::Object;
    std::vector<Object*> elements;
};

struct Throwable : Object {
    using Object::Object;
    bool hasMessage = false;
    std::u16string message;
    // Innermost first, as printStackTrace lists them ("a.b.C.main(Unknown
    // Source)"), in modified UTF-8 like the class names.
    std::vector<std::string> frames;
};

struct FileStream : Object {
    using Object::Object;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::u16string name;  // as given to the constructor; empty for the standard handles
};

struct ByteBuffer : Object {
    using Object::Object;
    std::string bytes;
};

struct PrintStream : Object {
    using Object::Object;
    Object* out = nullptr;
    bool autoFlush = false;
};

// A jvalue for primitives; references travel resolved, as Object*.
struct Value {
    jvalue prim{};
    Object* ref = nullptr;
};

struct Method;
using Native = Value (*)(Thread& thread, const Method& method, Object* self, const Value* args);

struct Method {
    std::string name;
    std::string signature;
    bool isStatic = false;
    Native body = nullptr;
    Class* owner = nullptr;
};

struct Class : Object {
    using Object::Object;
    std::string name;  // internal form: "java/lang/String", "[Ljava/lang/String;"
    Class* super = nullptr;
    Class* component = nullptr;  // arrays only
    // Null for classes NewObject cannot instantiate (abstract, interfaces, arrays).
    Object* (*allocate)(Class* cls) = nullptr;
    std::deque<Method> methods;  // a deque: jmethodIDs point into it
    std::shared_ptr<const Script> script;
};

struct Ref {
    Object* object = nullptr;
    bool live = true;
};

// The JNIEnv a thread hands out; standard layout, so JNIEnv* converts back.
struct EnvBlock {
    JNIEnv_ env;
    Thread* thread;
};

struct Thread {
    EnvBlock block;
    std::string name;
    bool daemon = false;
    Object* pending = nullptr;
    std::vector<std::unique_ptr<std::deque<Ref>>> frames;
    // Java frames running on this thread, outermost first.
    std::vector<std::string> javaFrames;
    UniqueKernelHandle osThread;  // to notice a thread that ended still attached
    bool endedAttachedReported = false;
};

struct Vm {
    std::recursive_mutex lock;  // classes, globals, threads, streams
    bool created = false;
    bool usedUp = false;  // a created VM was destroyed: no second VM in this process
    JavaVM_ javaVm{};
    std::vector<std::u16string> classPath;
    std::map<std::string, std::string> properties;
    std::u16string userDir;
    std::map<std::string, Class*> classes;
    Object* out = nullptr;  // System.out
    Object* err = nullptr;  // System.err
    std::deque<Ref> globals;
    std::vector<Thread*> threads;  // attached
    int scriptThreads = 0;         // non-daemon threads started by scripts, still running
    std::condition_variable_any threadsChanged;
    int attachedCount = 0;  // for the "Thread-N" names of attached threads
    // The "exit" and "abort" options' functions, called as HotSpot calls them.
    void* exitHook = nullptr;
    void* abortHook = nullptr;
};

Vm& vm();

// ---- threads and references (heap.cpp) ----
Thread* currentThread();
Thread& threadOf(JNIEnv* env);
Thread* attachThread(const std::string& name, bool daemon);
void detachThread(Thread& thread);
// Records a use of JNI that a real VM would not survive or would only flag
// with -Xcheck:jni, so that a test sees the fault instead of a crash.
void misuse(const char* function, const std::string& what);
jobject newLocal(Thread& thread, Object* object);
Object* resolve(jobject ref, const char* function);
// Local and global references alike.
void deleteRef(jobject ref, const char* function);
jobject newGlobal(Object* object);
void pushFrame(Thread& thread);
// Pops the innermost frame (never the thread's base frame).
bool popFrame(Thread& thread);

// ---- objects ----
StringObject* newString(const std::u16string& chars);
std::u16string stringChars(Object* string);  // empty for null
Throwable* newThrowable(Thread& thread, const std::string& className, const std::u16string* message);
// Makes `className` the pending exception; the message is optional.
void throwNew(Thread& thread, const std::string& className, const std::u16string& message);
void throwNew(Thread& thread, const std::string& className);

// ---- classes (classes.cpp) ----
void defineBuiltinClasses(Vm& v);
Class* builtinClass(const std::string& name);
// The class of that internal name, loading it when needed; null with
// NoClassDefFoundError (or the loading error) pending when there is none.
Class* findClass(Thread& thread, const std::string& name);
Class* arrayClassOf(Class* component);
bool isSubclass(const Class* cls, const Class* of);
bool isInstance(const Object* object, const Class* cls);
// Looks in `cls` and then its superclasses (constructors only in `cls`);
// null with NoSuchMethodError pending when there is none.
Method* findMethod(Thread& thread, Class* cls, const std::string& name, const std::string& signature, bool isStatic);
Value invoke(Thread& thread, Method& method, Object* self, const Value* args);
Method& addMethod(Class* cls, const char* name, const char* signature, bool isStatic, Native body);

// ---- streams (classes.cpp) ----
PrintStream* newStandardPrintStream(HANDLE handle);
// Prints `text` through a PrintStream in the default charset; a null
// stream throws NullPointerException.
void printText(Thread& thread, Object* printStream, const std::u16string& text);
// Prints `text` and "\r\n" through a PrintStream in the default charset.
void printLine(Thread& thread, Object* printStream, const std::u16string& text);
std::u16string throwableText(const Throwable* throwable);  // toString()
std::u16string stackTraceText(const Throwable* throwable);
// Runtime.exit: records, flushes and ends the process.
[[noreturn]] void exitVm(int status);
// A fatal error of the VM: the abort hook, then the end of the process.
[[noreturn]] void crashVm();

// ---- scripts (script_class.cpp) ----
// The class from a script file on the class path; null when no file has
// that name (nothing pending) or with ClassFormatError pending when the
// file does not parse.
Class* loadScriptClass(Thread& thread, const std::string& name, bool& found);

// ---- JNI tables (jni_env.cpp) ----
const JNINativeInterface_* jniFunctions();

}  // namespace testvm
