// The test VM library against the invocation and JNI calls a launcher makes.
// A process holds one VM at most, so every test that creates one needs a
// process of its own (CTest starts each test on its own); run together in
// one process, those tests skip after the first.
#include <gtest/gtest.h>

#include <windows.h>

#include <jni.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/win32/system_library.h"
#include "support/process.h"

namespace {

using CreateJavaVm = jint(JNICALL*)(JavaVM**, void**, void*);
using GetDefaultInitArgs = jint(JNICALL*)(void*);

struct VmLibrary {
    HMODULE module = nullptr;
    CreateJavaVm create = nullptr;
    GetDefaultInitArgs defaults = nullptr;
};

// Loaded once; a VM library stays loaded for the life of the process.
const VmLibrary& library() {
    static VmLibrary lib = [] {
        VmLibrary l;
        l.module = LoadLibraryA(buildFile("testvm/jvm.dll").c_str());
        if (l.module) {
            l.create = procAddress<CreateJavaVm>(l.module, "JNI_CreateJavaVM");
            l.defaults = procAddress<GetDefaultInitArgs>(l.module, "JNI_GetDefaultJavaVMInitArgs");
        }
        return l;
    }();
    return lib;
}

bool vmCreatedHere = false;

jint createVm(const std::vector<std::string>& options, JavaVM** vm, JNIEnv** env, bool ignoreUnrecognized = false) {
    std::vector<JavaVMOption> table;
    for (const std::string& option : options) table.push_back(JavaVMOption{const_cast<char*>(option.c_str()), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(table.size());
    args.options = table.empty() ? nullptr : table.data();
    args.ignoreUnrecognized = ignoreUnrecognized ? JNI_TRUE : JNI_FALSE;
    jint result = library().create(vm, reinterpret_cast<void**>(env), &args);
    if (result == JNI_OK) vmCreatedHere = true;
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The record lines that start with one of `prefixes`, in order.
std::vector<std::string> recordLines(const std::string& path, const std::vector<std::string>& prefixes) {
    std::vector<std::string> picked;
    for (const std::string& line : lines(readFile(path)))
        for (const std::string& prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) {
                picked.push_back(line);
                break;
            }
    return picked;
}

// A java.lang.String from ANSI bytes through String(byte[]), as the
// launcher's conversion makes it.
jstring ansiString(JNIEnv* env, const std::string& text) {
    jclass stringClass = env->FindClass("java/lang/String");
    jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    auto string = static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
    env->DeleteLocalRef(bytes);
    env->DeleteLocalRef(stringClass);
    return string;
}

std::string javaText(JNIEnv* env, jobject string) {
    const char* chars = env->GetStringUTFChars(static_cast<jstring>(string), nullptr);
    std::string text = chars ? chars : "";
    env->ReleaseStringUTFChars(static_cast<jstring>(string), chars);
    return text;
}

std::string messageOf(JNIEnv* env, jthrowable thrown) {
    jclass cls = env->GetObjectClass(thrown);
    jmethodID getMessage = env->GetMethodID(cls, "getMessage", "()Ljava/lang/String;");
    jobject message = env->CallObjectMethod(thrown, getMessage);
    return message ? javaText(env, message) : "<null>";
}

bool isA(JNIEnv* env, jobject object, const char* className) {
    jclass cls = env->FindClass(className);
    return cls && env->IsInstanceOf(object, cls);
}

jobject newFileStream(JNIEnv* env, const std::string& name) {
    jclass cls = env->FindClass("java/io/FileOutputStream");
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
    return env->NewObject(cls, constructor, ansiString(env, name));
}

jobject newPrintStream(JNIEnv* env, jobject out) {
    jclass cls = env->FindClass("java/io/PrintStream");
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/io/OutputStream;Z)V");
    return env->NewObject(cls, constructor, out, JNI_TRUE);
}

// System.setOut / setErr over a new file, as the launcher redirects.
void redirect(JNIEnv* env, const char* method, const std::string& file) {
    jobject stream = newPrintStream(env, newFileStream(env, file));
    ASSERT_NE(stream, nullptr);
    jclass system = env->FindClass("java/lang/System");
    jmethodID set = env->GetStaticMethodID(system, method, "(Ljava/io/PrintStream;)V");
    ASSERT_NE(set, nullptr);
    env->CallStaticVoidMethod(system, set, stream);
    ASSERT_FALSE(env->ExceptionCheck());
}

// A test folder with a class path folder, the record file named in
// TESTVM_RECORD and helpers to write script classes.
class TestVmLibraryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(library().module, nullptr) << "cannot load " << buildFile("testvm/jvm.dll");
        ASSERT_NE(library().create, nullptr);
        ASSERT_NE(library().defaults, nullptr);
        recordPath = folder.file("record.txt");
        classes = folder.makeFolder("classes");
        SetEnvironmentVariableA("TESTVM_RECORD", recordPath.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("TESTVM_RECORD", nullptr); }

    void writeClass(const std::string& name, const std::string& script) {
        std::string relative = "classes\\" + name + ".testclass";
        for (char& c : relative)
            if (c == '/') c = '\\';
        folder.write(relative, script);
    }

    // Creates the VM with the class path and calls main of `mainClass`
    // with `args`; the exception main left, if any, stays pending.
    void runMain(const std::string& mainClass, const std::vector<std::string>& args) {
        ASSERT_EQ(createVm({"-Djava.class.path=" + classes}, &vm, &env), JNI_OK);
        jclass cls = env->FindClass(mainClass.c_str());
        ASSERT_NE(cls, nullptr);
        jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
        ASSERT_NE(main, nullptr);
        jclass stringClass = env->FindClass("java/lang/String");
        jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
        for (size_t i = 0; i < args.size(); ++i) {
            jstring arg = ansiString(env, args[i]);
            env->SetObjectArrayElement(array, static_cast<jsize>(i), arg);
            env->DeleteLocalRef(arg);
        }
        env->CallStaticVoidMethod(cls, main, array);
    }

    TempFolder folder;
    std::string recordPath;
    std::string classes;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

// For the tests that create a VM.
class TestVmLibrary : public TestVmLibraryFolder {
protected:
    void SetUp() override {
        if (vmCreatedHere) GTEST_SKIP() << "a VM was already created in this process; run this test on its own";
        TestVmLibraryFolder::SetUp();
    }
};

struct CreateOnThread {
    std::vector<std::string> options;
    jint result = 0;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

DWORD WINAPI createOnThread(void* parameter) {
    auto* job = static_cast<CreateOnThread*>(parameter);
    job->result = createVm(job->options, &job->vm, &job->env);
    if (job->result == JNI_OK) job->vm->DetachCurrentThread();
    return 0;
}

TEST_F(TestVmLibrary, CreationRecordsVersionOptionsEnvironmentAndStack) {
    SetEnvironmentVariableA("KESTO_JVM_PATH", "C:\\jre\\bin\\client\\jvm.dll");
    SetEnvironmentVariableA("KESTO_JVM_HOME", nullptr);
    SetEnvironmentVariableA("Path", "C:\\jre\\bin;C:\\windows");
    CreateOnThread job;
    job.options = {
        "-Djava.class.path=" + classes, "-Xmx64m", "-Xss512k", "-Dapp.name=Demo", "-Dflag", "-verbose:gc", "-ea"};
    // A reservation the test chooses, so the recorded stack size can be
    // checked; above 1 MB, since Wine reserves at least that much.
    HANDLE thread =
        CreateThread(nullptr, 3 * 1024 * 1024, createOnThread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_EQ(job.result, JNI_OK);
    ASSERT_NE(job.vm, nullptr);

    char cwd[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
    std::vector<std::string> expected = {
        "create-version: 0x00010002",
        "ignore-unrecognized: 0",
        "option: -Djava.class.path=" + classes,
        "option: -Xmx64m",
        "option: -Xss512k",
        "option: -Dapp.name=Demo",
        "option: -Dflag",
        "option: -verbose:gc",
        "option: -ea",
        "env KESTO_JVM_PATH: C:\\jre\\bin\\client\\jvm.dll",
        "env KESTO_JVM_HOME: <unset>",
        "env Path: C:\\jre\\bin;C:\\windows",
        std::string("cwd: ") + cwd,
        "thread-stack: 3145728",
        "event: created",
        "event: detached",
    };
    EXPECT_EQ(lines(readFile(recordPath)), expected);

    // One VM per process: a second creation while it lives is refused.
    JavaVM* second = nullptr;
    JNIEnv* secondEnv = nullptr;
    EXPECT_EQ(createVm({}, &second, &secondEnv), JNI_EEXIST);
    EXPECT_EQ(second, nullptr);

    // The creating thread has gone; this one attaches, and destroys.
    JNIEnv* env2 = nullptr;
    EXPECT_EQ(job.vm->GetEnv(reinterpret_cast<void**>(&env2), JNI_VERSION_1_2), JNI_EDETACHED);
    ASSERT_EQ(job.vm->AttachCurrentThread(reinterpret_cast<void**>(&env2), nullptr), JNI_OK);
    EXPECT_EQ(env2->GetVersion(), JNI_VERSION_10);
    ASSERT_EQ(job.vm->DetachCurrentThread(), JNI_OK);
    EXPECT_EQ(job.vm->DestroyJavaVM(), JNI_OK);
    EXPECT_EQ(recordLines(recordPath, {"event:"}).back(), "event: destroyed");
    // A destroyed VM cannot be made again in the same process, as in HotSpot.
    EXPECT_EQ(createVm({}, &second, &secondEnv), JNI_ERR);
}

TEST_F(TestVmLibrary, CreationFailsForRejectedOptionsAndOnRequest) {
    struct Case {
        std::vector<std::string> options;
        jint result;
    } cases[] = {
        {{"-Djava.class.path=x", "-Xfoo"}, JNI_ERR},
        {{"-XX:+UseG1GC"}, JNI_ERR},
        {{"--verbose"}, JNI_ERR},
        {{"-Xmx12q"}, JNI_EINVAL},
        {{"-Xms"}, JNI_EINVAL},
        {{"-Xss1m5"}, JNI_EINVAL},
        {{"-Dtestvm.create=-4"}, JNI_ENOMEM},
        {{"-Xmx1g", "-Dtestvm.create=-77"}, -77},
    };
    for (const Case& c : cases) {
        JavaVM* vm = reinterpret_cast<JavaVM*>(1);
        JNIEnv* env = reinterpret_cast<JNIEnv*>(1);
        EXPECT_EQ(createVm(c.options, &vm, &env), c.result) << c.options.back();
        EXPECT_EQ(vm, nullptr);
        EXPECT_EQ(env, nullptr);
        EXPECT_EQ(recordLines(recordPath, {"create-failed:", "event:"}).back(),
                  "create-failed: " + std::to_string(c.result));
    }
    EXPECT_TRUE(recordLines(recordPath, {"event:"}).empty());

    // Unknown options are skipped when the caller asks for it; creation
    // after failed attempts is allowed.
    ASSERT_EQ(createVm({"-Xfoo", "-Xmx64m"}, &vm, &env, true), JNI_OK);
    EXPECT_EQ(recordLines(recordPath, {"ignore-unrecognized:"}).back(), "ignore-unrecognized: 1");
    EXPECT_EQ(vm->DestroyJavaVM(), JNI_OK);
}

// The JDK 1.1 record: version at offset 0, javaStackSize at 16 in 72 bytes
// (24 in 96 bytes on 64-bit).
TEST_F(TestVmLibraryFolder, DefaultInitArgsAnswerTheStackSizeFromTheEnvironment) {
    struct Case {
        const char* environment;
        jint stack;
    } cases[] = {{"262144", 262144}, {nullptr, 0}};
    for (const Case& c : cases) {
        SetEnvironmentVariableA("TESTVM_DEFAULT_STACK", c.environment);
        constexpr size_t stackOffset = sizeof(void*) == 8 ? 24 : 16;
        unsigned char record[sizeof(void*) == 8 ? 96 : 72];
        std::memset(record, 0, sizeof record);
        jint version = JNI_VERSION_1_1;
        std::memcpy(record, &version, sizeof version);
        EXPECT_EQ(library().defaults(record), JNI_OK);
        jint stack = -1;
        std::memcpy(&stack, record + stackOffset, sizeof stack);
        EXPECT_EQ(stack, c.stack);
        for (size_t i = 4; i < sizeof record; ++i) {
            if (i >= stackOffset && i < stackOffset + 4) continue;
            EXPECT_EQ(record[i], 0) << "byte " << i;
        }
        EXPECT_EQ(recordLines(recordPath, {"default-stack:"}).back(), "default-stack: " + std::to_string(c.stack));
        EXPECT_EQ(recordLines(recordPath, {"init-version:"}).back(), "init-version: 0x00010001");
    }
    SetEnvironmentVariableA("TESTVM_DEFAULT_STACK", nullptr);
}

TEST_F(TestVmLibrary, MainReceivesTheArgumentsAndPrintsIntoTheRedirectedOutput) {
    writeClass("com/acme/app/Main", "# prints its arguments\r\n\r\nprint-args\r\nprint done\r\n");
    std::string outFile = folder.file("out.txt");
    writeFile(outFile, "what the last run wrote, and more of it\r\n");
    ASSERT_EQ(createVm({"-Djava.class.path=" + classes}, &vm, &env), JNI_OK);
    redirect(env, "setOut", outFile);

    jclass cls = env->FindClass("com/acme/app/Main");
    ASSERT_NE(cls, nullptr);
    jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
    ASSERT_NE(main, nullptr);
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray args = env->NewObjectArray(4, stringClass, nullptr);
    ASSERT_EQ(env->GetArrayLength(args), 4);
    env->SetObjectArrayElement(args, 0, ansiString(env, "-nosplash"));
    env->SetObjectArrayElement(args, 1, ansiString(env, "caf\xE9 au lait"));  // é in code page 1252
    const jchar wide[] = {0x4E2D, 0x0041, 0x00E9};                            // no ANSI form for the first
    env->SetObjectArrayElement(args, 2, env->NewString(wide, 3));
    env->SetObjectArrayElement(args, 3, ansiString(env, ""));
    EXPECT_EQ(javaText(env, env->GetObjectArrayElement(args, 1)), "caf\xC3\xA9 au lait");  // modified UTF-8
    env->CallStaticVoidMethod(cls, main, args);
    EXPECT_FALSE(env->ExceptionCheck());

    std::vector<std::string> expected = {
        "redirect out: " + outFile,
        "event: main-entered",
        "args: 4",
        "arg: -nosplash",
        "arg-utf16: 002D006E006F00730070006C006100730068",
        "arg: caf\xE9 au lait",
        "arg-utf16: 00630061006600E90020006100750020006C006100690074",
        "arg: ?A\xE9",
        "arg-utf16: 4E2D004100E9",
        "arg: ",
        "arg-utf16: ",
        "event: main-returned",
    };
    EXPECT_EQ(recordLines(recordPath, {"redirect", "event: main", "args:", "arg"}), expected);
    EXPECT_EQ(readFile(outFile), "-nosplash\r\ncaf\xE9 au lait\r\n?A\xE9\r\n\r\ndone\r\n");

    ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
    ASSERT_EQ(vm->DestroyJavaVM(), JNI_OK);
    std::vector<std::string> events = {"event: created",  "event: main-entered",  "event: main-returned",
                                       "event: detached", "event: destroy-begin", "event: destroyed"};
    EXPECT_EQ(recordLines(recordPath, {"event:"}), events);
}

TEST_F(TestVmLibrary, MissingClassesAndMethodsLeaveTheErrorsARealVmRaises) {
    writeClass("com/acme/NoMain", "no-main\n");
    writeClass("com/acme/Broken", "print-args\nfly away\n");
    std::string errFile = folder.file("err.txt");
    ASSERT_EQ(createVm({"-Djava.class.path=" + folder.file("elsewhere") + ";" + classes}, &vm, &env), JNI_OK);
    redirect(env, "setErr", errFile);

    struct Case {
        const char* name;
        const char* error;
        const char* message;
    } missing[] = {
        {"com/acme/app/Main", "java/lang/NoClassDefFoundError", "com/acme/app/Main"},
        {"com.acme.NoMain", "java/lang/NoClassDefFoundError", "com.acme.NoMain"},
        {"com/acme/Broken", "java/lang/ClassFormatError", "com/acme/Broken (line 2: fly away)"},
    };
    for (const Case& c : missing) {
        EXPECT_EQ(env->FindClass(c.name), nullptr) << c.name;
        jthrowable thrown = env->ExceptionOccurred();
        ASSERT_NE(thrown, nullptr) << c.name;
        env->ExceptionClear();
        EXPECT_TRUE(isA(env, thrown, c.error)) << c.name;
        EXPECT_EQ(messageOf(env, thrown), c.message);
    }

    jclass noMain = env->FindClass("com/acme/NoMain");
    ASSERT_NE(noMain, nullptr);
    EXPECT_EQ(env->GetStaticMethodID(noMain, "main", "([Ljava/lang/String;)V"), nullptr);
    ASSERT_TRUE(env->ExceptionCheck());
    env->ExceptionDescribe();
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(readFile(errFile), "Exception in thread \"main\" java.lang.NoSuchMethodError: main\r\n");
    EXPECT_TRUE(recordLines(recordPath, {"misuse:", "unsupported:"}).empty()) << readFile(recordPath);
}

TEST_F(TestVmLibrary, AnUncaughtExceptionIsDescribedOnTheCurrentStandardError) {
    writeClass("com/acme/app/Main",
               "eprint starting\nthrow java.lang.IllegalStateException boom at start\nprint never\n");
    std::string errFile = folder.file("err.txt");
    ASSERT_EQ(createVm({"-Djava.class.path=" + classes}, &vm, &env), JNI_OK);
    redirect(env, "setErr", errFile);
    jclass cls = env->FindClass("com/acme/app/Main");
    jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
    env->CallStaticVoidMethod(cls, main, env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr));

    jthrowable thrown = env->ExceptionOccurred();
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(recordLines(recordPath, {"event: main"}).back(),
              "event: main-threw java.lang.IllegalStateException: boom at start");
    std::string trace =
        "java.lang.IllegalStateException: boom at start\r\n\tat com.acme.app.Main.main(Unknown Source)\r\n";

    // printStackTrace into a ByteArrayOutputStream, and its toString: the
    // trace text the exception dialog shows.
    env->ExceptionClear();
    jclass bufferClass = env->FindClass("java/io/ByteArrayOutputStream");
    jobject buffer = env->NewObject(bufferClass, env->GetMethodID(bufferClass, "<init>", "()V"));
    jobject print = newPrintStream(env, buffer);
    jclass thrownClass = env->GetObjectClass(thrown);
    env->CallVoidMethod(thrown, env->GetMethodID(thrownClass, "printStackTrace", "(Ljava/io/PrintStream;)V"), print);
    jobject text = env->CallObjectMethod(
        buffer, env->GetMethodID(env->GetObjectClass(buffer), "toString", "()Ljava/lang/String;"));
    EXPECT_EQ(javaText(env, text), trace);

    ASSERT_EQ(env->Throw(thrown), JNI_OK);
    env->ExceptionDescribe();
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(readFile(errFile), "starting\r\nException in thread \"main\" " + trace);

    // ThrowNew from native code: no Java frame, so no "at" line.
    ASSERT_EQ(env->ThrowNew(env->FindClass("java/lang/RuntimeException"), "from native"), JNI_OK);
    env->ExceptionDescribe();
    EXPECT_EQ(readFile(errFile), "starting\r\nException in thread \"main\" " + trace +
                                     "Exception in thread \"main\" java.lang.RuntimeException: from native\r\n");
    EXPECT_TRUE(recordLines(recordPath, {"misuse:", "unsupported:"}).empty()) << readFile(recordPath);
}

TEST_F(TestVmLibrary, FileOutputStreamTruncatesOrThrowsFileNotFound) {
    ASSERT_EQ(createVm({}, &vm, &env), JNI_OK);
    std::string existing = folder.file("existing.txt");
    writeFile(existing, "old content");
    ASSERT_NE(newFileStream(env, existing), nullptr);
    EXPECT_TRUE(fileExists(existing));
    EXPECT_EQ(readFile(existing), "");

    std::string missing = folder.file("no such folder\\out.txt");
    EXPECT_EQ(newFileStream(env, missing), nullptr);
    jthrowable thrown = env->ExceptionOccurred();
    ASSERT_NE(thrown, nullptr);
    env->ExceptionClear();
    EXPECT_TRUE(isA(env, thrown, "java/io/FileNotFoundException"));
    EXPECT_TRUE(isA(env, thrown, "java/io/IOException"));
    EXPECT_EQ(messageOf(env, thrown), missing + " (The system cannot find the path specified)");

    // PrintStream refuses a null stream, as Java's does.
    EXPECT_EQ(newPrintStream(env, nullptr), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
}

TEST_F(TestVmLibrary, DestroyWaitsForAThreadThatOutlivesMain) {
    writeClass("com/acme/app/Main", "thread 500\n");
    runMain("com/acme/app/Main", {});
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
    DWORD start = GetTickCount();
    ASSERT_EQ(vm->DestroyJavaVM(), JNI_OK);
    EXPECT_GE(GetTickCount() - start, 400u);
    std::vector<std::string> events = {"event: created",  "event: main-entered",  "event: main-returned",
                                       "event: detached", "event: destroy-begin", "event: thread-ended",
                                       "event: destroyed"};
    EXPECT_EQ(recordLines(recordPath, {"event:"}), events);
}

struct ForwardingWorker {
    JavaVM* vm;
    jclass mainClass;
    jclass counterClass;
    jint attached = -1;
    bool sameEnv = false;
    jint answer = -1;
    jint detached = -1;
};

// A forwarding worker: attach, both forms of secondaryMain, detach late.
DWORD WINAPI forwardSecondaryMain(void* parameter) {
    auto* w = static_cast<ForwardingWorker*>(parameter);
    JNIEnv* env = nullptr;
    w->attached = w->vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    if (w->attached != JNI_OK) return 0;
    JNIEnv* again = nullptr;
    w->sameEnv = w->vm->GetEnv(reinterpret_cast<void**>(&again), JNI_VERSION_1_2) == JNI_OK && again == env;
    jobjectArray args = env->NewObjectArray(1, env->FindClass("java/lang/String"), env->NewStringUTF("doc.txt"));
    jmethodID secondary = env->GetStaticMethodID(w->mainClass, "secondaryMain", "([Ljava/lang/String;)V");
    env->CallStaticVoidMethod(w->mainClass, secondary, args);
    jmethodID counted = env->GetStaticMethodID(w->counterClass, "secondaryMain", "([Ljava/lang/String;)I");
    w->answer = env->CallStaticIntMethod(w->counterClass, counted, args);
    Sleep(400);  // still attached while the VM is being destroyed
    w->detached = w->vm->DetachCurrentThread();
    return 0;
}

DWORD WINAPI stayAttachedAsDaemon(void* parameter) {
    JNIEnv* env = nullptr;
    static_cast<JavaVM*>(parameter)->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr);
    Sleep(20000);
    return 0;
}

// Forwarding workers attach, call secondaryMain in either form and detach;
// DestroyJavaVM waits for attached non-daemon threads but not for daemons.
TEST_F(TestVmLibrary, AttachedThreadsCallSecondaryMainAndHoldBackDestroy) {
    writeClass("com/acme/app/Main", "print-args\nsecondary-main\n");
    writeClass("com/acme/app/Counter", "secondary-main-int 7\n");
    ASSERT_EQ(createVm({"-Djava.class.path=" + classes}, &vm, &env), JNI_OK);
    jobject mainClass = env->NewGlobalRef(env->FindClass("com/acme/app/Main"));
    jobject counterClass = env->NewGlobalRef(env->FindClass("com/acme/app/Counter"));
    ASSERT_NE(mainClass, nullptr);
    ASSERT_NE(counterClass, nullptr);

    ForwardingWorker worker{vm, static_cast<jclass>(mainClass), static_cast<jclass>(counterClass)};
    HANDLE thread = CreateThread(nullptr, 0, forwardSecondaryMain, &worker, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE daemon = CreateThread(nullptr, 0, stayAttachedAsDaemon, vm, 0, nullptr);
    ASSERT_NE(daemon, nullptr);
    Sleep(100);

    ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
    DWORD start = GetTickCount();
    ASSERT_EQ(vm->DestroyJavaVM(), JNI_OK);
    EXPECT_GE(GetTickCount() - start, 200u);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    TerminateThread(daemon, 0);
    CloseHandle(daemon);

    EXPECT_EQ(worker.attached, JNI_OK);
    EXPECT_TRUE(worker.sameEnv);
    EXPECT_EQ(worker.answer, 7);
    EXPECT_EQ(worker.detached, JNI_OK);
    std::vector<std::string> expected = {
        "event: created",
        "event: secondary-main-entered",
        "args: 1",
        "arg: doc.txt",
        "event: secondary-main-returned",
        "event: secondary-main-entered",
        "args: 1",
        "arg: doc.txt",
        "event: secondary-main-returned",
        "event: detached",
        "event: destroy-begin",
        "event: detached",
        "event: destroyed",
    };
    EXPECT_EQ(recordLines(recordPath, {"event:", "args:", "arg:"}), expected);
}

// What a real VM would not survive or only flags under -Xcheck:jni is
// recorded, and the calls come back, so a test sees the fault.
TEST_F(TestVmLibrary, MisusesAndUnsupportedFunctionsAreRecorded) {
    ASSERT_EQ(createVm({}, &vm, &env), JNI_OK);
    jclass stringClass = env->FindClass("java/lang/String");
    EXPECT_EQ(env->GetSuperclass(stringClass), nullptr);
    jmethodID length = env->GetMethodID(stringClass, "length", "()I");
    jstring text = env->NewStringUTF("four");
    // An unsupported variadic function leaves the caller's stack intact
    // (the C++ wrapper would call the V form instead).
    EXPECT_EQ(env->functions->CallIntMethod(env, text, length, 1, 2, 3), 0);
    EXPECT_EQ(env->CallIntMethod(text, length), 0);

    ASSERT_EQ(env->PushLocalFrame(4), JNI_OK);
    jstring inner = env->NewStringUTF("inner");
    jstring kept = static_cast<jstring>(env->PopLocalFrame(inner));
    EXPECT_EQ(env->GetStringLength(kept), 5);
    EXPECT_EQ(env->GetStringLength(inner), 0);

    env->DeleteLocalRef(text);
    EXPECT_EQ(env->GetStringUTFLength(text), 0);
    EXPECT_EQ(env->GetStringChars(nullptr, nullptr), nullptr);

    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "left pending");
    EXPECT_NE(env->FindClass("java/lang/Object"), nullptr);
    env->ExceptionClear();

    std::vector<std::string> expected = {
        "unsupported: GetSuperclass",
        "unsupported: CallIntMethod",
        "unsupported: CallIntMethodV",
        "misuse: GetStringLength: a deleted reference was used",
        "misuse: GetStringUTFLength: a deleted reference was used",
        "misuse: GetStringChars: null instead of a String",
        "misuse: FindClass: called with an exception pending",
    };
    EXPECT_EQ(recordLines(recordPath, {"misuse:", "unsupported:"}), expected);
}

// Runs in a child process (the test exe started again with
// TESTVM_EXIT_CHILD naming the test folder): System.exit ends the process,
// from a script's main or called from native code as the launcher does.
TEST_F(TestVmLibraryFolder, ExitEndsTheProcessWithTheStatus) {
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TESTVM_EXIT_CHILD", value, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        std::string childFolder = value;
        SetEnvironmentVariableA("TESTVM_RECORD", (childFolder + "\\record.txt").c_str());
        ASSERT_EQ(createVm({"-Djava.class.path=" + childFolder + "\\classes"}, &vm, &env), JNI_OK);
        redirect(env, "setOut", childFolder + "\\out.txt");
        jclass cls = env->FindClass("com/acme/app/Main");
        jmethodID main = env->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
        env->CallStaticVoidMethod(cls, main, env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr));
        jclass system = env->FindClass("java/lang/System");
        env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "exit", "(I)V"), -1);
        ADD_FAILURE() << "System.exit returned";
        return;
    }
    struct Case {
        const char* script;
        DWORD code;
        const char* exitLine;
        const char* output;
    } cases[] = {
        {"print before\nexit 3\nprint after\n", 3, "exit: 3", "before\r\n"},
        {"print main returns\n", 0xFFFFFFFFu, "exit: -1", "main returns\r\n"},
    };
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
    for (const Case& c : cases) {
        TempFolder child;
        child.write("classes\\com\\acme\\app\\Main.testclass", c.script);
        DWORD code = runToEnd(
            exe, "\"" + std::string(exe) + "\" --gtest_filter=TestVmLibraryFolder.ExitEndsTheProcessWithTheStatus",
            {{"TESTVM_EXIT_CHILD", child.path()}});
        EXPECT_EQ(code, c.code) << c.script;
        EXPECT_EQ(readFile(child.file("out.txt")), c.output);
        EXPECT_EQ(recordLines(child.file("record.txt"), {"exit:"}), std::vector<std::string>{c.exitLine});
    }
}

}  // namespace
