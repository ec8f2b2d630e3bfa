// The invocation interface: the exported JNI_* functions, the options a VM
// is created with, and the JavaVM functions (destroy, attach, detach, GetEnv).
#include "recorder.h"
#include "text.h"
#include "vm.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testvm {

namespace {

// The JDK 1.1 initialisation record, no longer declared by jni.h: the
// version at offset 0 and javaStackSize at offset 16 on 32-bit Windows (72
// bytes), at 24 on 64-bit (96 bytes), after the pointer-sized properties.
// Read and written by offset, independently of any declaration a caller uses.
constexpr size_t kInitVersionOffset = 0;
constexpr size_t kJavaStackSizeOffset = sizeof(void*) == 8 ? 24 : 16;

bool isSupportedVersion(jint version) {
    switch (version) {
        case JNI_VERSION_1_2:
        case JNI_VERSION_1_4:
        case JNI_VERSION_1_6:
        case JNI_VERSION_1_8:
        case JNI_VERSION_9:
        case JNI_VERSION_10:
            return true;
        default:
            return false;
    }
}

std::string hex(jint value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string environmentLine(const char* name) {
    std::string value;
    return std::string("env ") + name + ": " + (environmentVariable(name, value) ? value : "<unset>");
}

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    std::string directory(n, '\0');
    n = GetCurrentDirectoryA(n, &directory[0]);
    directory.resize(n);
    return directory;
}

// The reservation of the calling thread's stack: from the allocation base
// of the region holding a local variable up to the TEB's stack base.
unsigned long threadStackReservation() {
    MEMORY_BASIC_INFORMATION info{};
    int local = 0;
    VirtualQuery(&local, &info, sizeof info);
    // NtCurrentTeb() reads fs:[0x18] (gs:[0x30] on 64-bit) too, but trips -Warray-bounds in the
    // headers of this compiler.
    NT_TIB* tib = nullptr;
#ifdef _WIN64
    asm("movq %%gs:0x30, %0" : "=r"(tib));
#else
    asm("movl %%fs:0x18, %0" : "=r"(tib));
#endif
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tib->StackBase) -
                                      reinterpret_cast<uintptr_t>(info.AllocationBase));
}

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

// Digits with an optional unit, as -Xmx, -Xms and -Xss take them.
bool isMemorySize(const std::string& text) {
    size_t digits = text.find_first_not_of("0123456789");
    if (text.empty() || digits == 0) return false;
    if (digits == std::string::npos) return true;
    return digits == text.size() - 1 && std::string("kKmMgG").find(text[digits]) != std::string::npos;
}

struct Settings {
    std::vector<std::u16string> classPath;
    std::map<std::string, std::string> properties;
    long createCode = 0;
    long createDelay = 0;     // ms, -Dtestvm.create-delay: a slow VM start
    std::string createAfter;  // -Dtestvm.create-after: the named event that holds creation back
};

std::vector<std::u16string> splitClassPath(const std::string& value) {
    std::vector<std::u16string> folders;
    size_t start = 0;
    for (;;) {
        size_t end = value.find(';', start);
        folders.push_back(ansiToUtf16(value.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) return folders;
        start = end + 1;
    }
}

// The result code of one option, as HotSpot answers it, with HotSpot's
// message on standard error for a rejected one.
jint applyOption(const JavaVMOption& given, bool ignoreUnrecognized, Settings& settings) {
    const std::string option = given.optionString ? given.optionString : "";
    // The invocation hooks: extraInfo is the function.
    if (option == "exit" || option == "abort") {
        (option == "exit" ? vm().exitHook : vm().abortHook) = given.extraInfo;
        return JNI_OK;
    }
    static const char* const kFlags[] = {"-verbose", "-verbose:class", "-verbose:gc", "-verbose:jni", "-ea",    "-da",
                                         "-esa",     "-dsa",           "-Xrs",        "-Xint",        "-Xbatch",
                                         "abort",    "exit",           "vfprintf"};
    for (const char* flag : kFlags)
        if (option == flag) return JNI_OK;
    // HotSpot takes the module-system options only as NAME=VALUE; the
    // two-word form is the java launcher's, and unknown to the VM.
    static const char* const kModuleOptions[] = {
        "--add-exports=",   "--add-modules=", "--add-opens=",    "--add-reads=",          "--enable-native-access=",
        "--limit-modules=", "--module-path=", "--patch-module=", "--upgrade-module-path="};
    for (const char* prefix : kModuleOptions)
        if (startsWith(option, prefix)) return JNI_OK;
    if (startsWith(option, "-D") && option.size() > 2) {
        size_t equals = option.find('=');
        std::string name = option.substr(2, equals == std::string::npos ? equals : equals - 2);
        std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        if (name.empty()) return ignoreUnrecognized ? JNI_OK : JNI_ERR;
        settings.properties[name] = value;
        if (name == "java.class.path") settings.classPath = splitClassPath(value);
        if (name == "testvm.create") settings.createCode = std::strtol(value.c_str(), nullptr, 10);
        if (name == "testvm.create-delay") settings.createDelay = std::strtol(value.c_str(), nullptr, 10);
        if (name == "testvm.create-after") settings.createAfter = value;
        return JNI_OK;
    }
    static const struct {
        const char* prefix;
        const char* complaint;
    } kSizes[] = {{"-Xmx", "Invalid maximum heap size"},
                  {"-Xms", "Invalid initial heap size"},
                  {"-Xss", "Invalid thread stack size"}};
    for (const auto& size : kSizes) {
        if (startsWith(option, size.prefix)) {
            if (isMemorySize(option.substr(4))) return JNI_OK;
            std::fprintf(stderr, "%s: %s\n", size.complaint, option.c_str());
            return JNI_EINVAL;
        }
    }
    if (ignoreUnrecognized) return JNI_OK;
    std::fprintf(stderr, "Unrecognized option: %s\n", option.c_str());
    return JNI_ERR;
}

jint createVm(const JavaVMInitArgs& args) {
    Vm& v = vm();
    if (v.created) return JNI_EEXIST;
    // A VM that was destroyed cannot be made again in the same process.
    if (v.usedUp) return JNI_ERR;
    if (!isSupportedVersion(args.version)) return JNI_EVERSION;
    if (args.nOptions < 0 || (args.nOptions > 0 && !args.options)) return JNI_EINVAL;

    Settings settings;
    for (jint i = 0; i < args.nOptions; ++i) {
        jint result = applyOption(args.options[i], args.ignoreUnrecognized != JNI_FALSE, settings);
        if (result != JNI_OK) return result;
    }
    if (settings.createCode != 0) return static_cast<jint>(settings.createCode);
    if (!settings.createAfter.empty()) {
        // Bounded, so that a test that never signals still ends.
        HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, settings.createAfter.c_str());
        if (event) {
            WaitForSingleObject(event, 60000);
            CloseHandle(event);
        }
    }
    if (settings.createDelay > 0) Sleep(static_cast<DWORD>(settings.createDelay));

    std::lock_guard<std::recursive_mutex> guard(v.lock);
    if (v.classes.empty()) defineBuiltinClasses(v);
    v.userDir = ansiToUtf16(currentDirectory());
    v.classPath = settings.classPath.empty() ? std::vector<std::u16string>{std::u16string()} : settings.classPath;
    v.properties = settings.properties;
    v.properties["user.dir"] = utf16ToAnsi(v.userDir);
    v.properties["line.separator"] = "\r\n";
    v.properties["file.separator"] = "\\";
    v.properties["path.separator"] = ";";
    v.out = newStandardPrintStream(GetStdHandle(STD_OUTPUT_HANDLE));
    v.err = newStandardPrintStream(GetStdHandle(STD_ERROR_HANDLE));
    v.created = true;
    return JNI_OK;
}

// ---- JavaVM functions ----

jint JNICALL destroyJavaVm(JavaVM*) {
    Vm& v = vm();
    if (!v.created) return JNI_ERR;
    Thread* self = currentThread();
    if (!self) self = attachThread("DestroyJavaVM", false);
    record("event: destroy-begin");
    {
        std::unique_lock<std::recursive_mutex> lock(v.lock);
        // Every non-daemon thread but this one must end first, the threads
        // still attached through JNI included.
        auto othersRunning = [&] {
            if (v.scriptThreads > 0) return true;
            for (Thread* t : v.threads)
                if (t != self && !t->daemon) return true;
            return false;
        };
        while (othersRunning()) {
            v.threadsChanged.wait_for(lock, std::chrono::milliseconds(500));
            for (Thread* t : v.threads) {
                if (t != self && !t->daemon && !t->endedAttachedReported && t->osThread &&
                    WaitForSingleObject(t->osThread.get(), 0) == WAIT_OBJECT_0) {
                    t->endedAttachedReported = true;
                    misuse("DestroyJavaVM", "thread \"" + t->name + "\" ended without DetachCurrentThread");
                }
            }
        }
    }
    detachThread(*self);
    v.created = false;
    v.usedUp = true;
    record("event: destroyed");
    return JNI_OK;
}

jint attach(void** penv, void* args, bool daemon) {
    Vm& v = vm();
    if (!penv) return JNI_ERR;
    if (!v.created) {
        *penv = nullptr;
        return JNI_ERR;
    }
    if (Thread* thread = currentThread()) {
        *penv = &thread->block.env;
        return JNI_OK;
    }
    std::string name;
    if (args) {
        auto* attachArgs = static_cast<JavaVMAttachArgs*>(args);
        if (!isSupportedVersion(attachArgs->version)) return JNI_EVERSION;
        if (attachArgs->name) name = attachArgs->name;
    }
    *penv = &attachThread(name, daemon)->block.env;
    return JNI_OK;
}

jint JNICALL attachCurrentThread(JavaVM*, void** penv, void* args) { return attach(penv, args, false); }

jint JNICALL attachCurrentThreadAsDaemon(JavaVM*, void** penv, void* args) { return attach(penv, args, true); }

jint JNICALL detachCurrentThread(JavaVM*) {
    Thread* thread = currentThread();
    // Detaching a thread that is not attached is a no-op, as in HotSpot.
    if (!thread) return JNI_OK;
    if (!thread->javaFrames.empty()) return JNI_ERR;  // Java code of this thread is still running
    // Recorded first: detaching may release a DestroyJavaVM that records its end at once.
    record("event: detached");
    detachThread(*thread);
    return JNI_OK;
}

jint JNICALL getEnv(JavaVM*, void** penv, jint version) {
    if (!penv) return JNI_ERR;
    *penv = nullptr;
    Thread* thread = currentThread();
    if (!vm().created || !thread) return JNI_EDETACHED;
    if (version != JNI_VERSION_1_1 && !isSupportedVersion(version)) return JNI_EVERSION;
    *penv = &thread->block.env;
    return JNI_OK;
}

const JNIInvokeInterface_ kInvokeInterface = {
    nullptr,
    nullptr,
    nullptr,
    destroyJavaVm,
    attachCurrentThread,
    detachCurrentThread,
    getEnv,
    attachCurrentThreadAsDaemon,
};

}  // namespace

}  // namespace testvm

using namespace testvm;

extern "C" {

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    // Called before creation, so only the environment can say what to answer.
    std::string text;
    long stack = environmentVariable("TESTVM_DEFAULT_STACK", text) ? std::strtol(text.c_str(), nullptr, 10) : 0;
    auto* bytes = static_cast<unsigned char*>(args);
    jint version = 0;
    if (bytes) std::memcpy(&version, bytes + kInitVersionOffset, sizeof version);
    record("default-stack: " + std::to_string(stack));
    record("init-version: " + hex(version));
    if (!bytes) return JNI_ERR;
    if (version == JNI_VERSION_1_1) {
        jint javaStackSize = static_cast<jint>(stack);
        std::memcpy(bytes + kJavaStackSizeOffset, &javaStackSize, sizeof javaStackSize);
        return JNI_OK;
    }
    return isSupportedVersion(version) ? JNI_OK : JNI_ERR;
}

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** pvm, void** penv, void* args) {
    const auto* initArgs = static_cast<const JavaVMInitArgs*>(args);
    if (!pvm || !penv || !initArgs) return JNI_ERR;
    record("create-version: " + hex(initArgs->version));
    record(std::string("ignore-unrecognized: ") + (initArgs->ignoreUnrecognized ? "1" : "0"));
    for (jint i = 0; i < initArgs->nOptions && initArgs->options; ++i) {
        const char* text = initArgs->options[i].optionString;
        record(std::string("option: ") + (text ? text : ""));
    }
    record(environmentLine("KESTO_JVM_PATH"));
    record(environmentLine("KESTO_JVM_HOME"));
    record(environmentLine("Path"));
    // Further variables a test names, separated by ";".
    std::string names;
    if (environmentVariable("TESTVM_RECORD_ENV", names)) {
        for (std::size_t start = 0; start < names.size();) {
            std::size_t end = std::min(names.find(';', start), names.size());
            if (end > start) record(environmentLine(names.substr(start, end - start).c_str()));
            start = end + 1;
        }
    }
    record("cwd: " + currentDirectory());
    record("thread-stack: " + std::to_string(threadStackReservation()));

    jint result = createVm(*initArgs);
    if (result != JNI_OK) {
        *pvm = nullptr;
        *penv = nullptr;
        record("create-failed: " + std::to_string(result));
        return result;
    }
    Vm& v = vm();
    v.javaVm.functions = &kInvokeInterface;
    Thread* thread = currentThread();
    if (!thread) thread = attachThread("main", false);
    *pvm = &v.javaVm;
    *penv = &thread->block.env;
    record("event: created");
    return JNI_OK;
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize bufferLength, jsize* count) {
    Vm& v = vm();
    jsize n = v.created ? 1 : 0;
    if (count) *count = n;
    if (n && vms && bufferLength > 0) vms[0] = &v.javaVm;
    return JNI_OK;
}

}  // extern "C"
