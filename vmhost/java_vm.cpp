#include "vmhost/java_vm.h"

#include <cstddef>

#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/redirection.h"
#include "vmhost/vm_host.h"

namespace {

// The JDK 1.1 initialisation record that JNI_GetDefaultJavaVMInitArgs fills
// when its version field is 1.1. Newer jni.h headers no longer declare it.
struct Jdk11InitArgs {
    jint version;
    char** properties;
    jint checkSource;
    jint nativeStackSize;
    jint javaStackSize;
    jint minHeapSize;
    jint maxHeapSize;
    jint verifyMode;
    char* classpath;
    void* vfprintfHook;
    void* exitHook;
    void* abortHook;
    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};
#if defined(_WIN64)
static_assert(sizeof(Jdk11InitArgs) == 96, "the JDK 1.1 record is 96 bytes on 64-bit Windows");
static_assert(offsetof(Jdk11InitArgs, javaStackSize) == 24, "javaStackSize lies at offset 24");
#elif defined(_WIN32)
static_assert(sizeof(Jdk11InitArgs) == 72, "the JDK 1.1 record is 72 bytes on 32-bit Windows");
static_assert(offsetof(Jdk11InitArgs, javaStackSize) == 16, "javaStackSize lies at offset 16");
#endif

constexpr jint kJdk11Version = 0x00010001;

// HotSpot resolves the main module while the VM is created; a module that
// is missing (or a module path that does not resolve) ends the process from
// inside JNI_CreateJavaVM, after printing why. Its abort hook is the last
// moment to say so. Set only while the VM is being created: a crash later
// calls the same hook.
const Reporter* abortReporter = nullptr;
const std::string* abortModule = nullptr;
// The VM of this process, for the hooks, which get no context.
VmHost* hookedVm = nullptr;

void JNICALL onAbort() {
    if (abortReporter) reportErrorFormatted(*abortReporter, loadString(IDS_MAIN_MODULE_NOT_FOUND), {*abortModule});
    if (hookedVm->abortHook) hookedVm->abortHook();
}

// The archive is complete before a restart ends this process.
void JNICALL onExit(jint code) {
    if (hookedVm->archiveAtExit) hookedVm->archiveAtExit(code);
    if (hookedVm->exitHook) hookedVm->exitHook(code);
}

}  // namespace

unsigned createVmFailureReason(std::int32_t code) {
    switch (code) {
        case JNI_ERR:
            return IDS_REASON_UNKNOWN;
        case JNI_EDETACHED:
            return IDS_REASON_DETACHED;
        case JNI_EVERSION:
            return IDS_REASON_VERSION;
        case JNI_ENOMEM:
            return IDS_REASON_NO_MEMORY;
        case JNI_EEXIST:
            return IDS_REASON_EXISTS;
        case JNI_EINVAL:
            return IDS_REASON_INVALID;
        default:
            return 0;
    }
}

bool createVm(VmHost& vm, const TextDecoder& decoder, const Reporter& reporter) {
    std::size_t count = vm.vmOptions.size();
    std::vector<JavaVMOption> options(count + 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The VM only reads the option texts.
        options[i].optionString = const_cast<char*>(vm.vmOptions[i].c_str());
    }
    hookedVm = &vm;
    if (vm.exitHook || vm.archiveAtExit) options[count++] = {const_cast<char*>("exit"), reinterpret_cast<void*>(onExit)};
    if (!vm.mainModule.empty()) {
        abortModule = &vm.mainModule;
        abortReporter = &reporter;
    }
    if (vm.abortHook || !vm.mainModule.empty())
        options[count++] = {const_cast<char*>("abort"), reinterpret_cast<void*>(onAbort)};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(count);
    args.options = count == 0 ? nullptr : options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    jint result = vm.createJavaVm(&vm.javaVm, reinterpret_cast<void**>(&vm.mainEnv), &args);
    abortReporter = nullptr;
    if (tracing()) trace("JNI", {"JNI_CreateJavaVM: ", traceNumber(result)});
    if (result != JNI_OK) {
        // A failed creation may leave anything in them; the teardown must not
        // take it for a VM.
        vm.javaVm = nullptr;
        vm.mainEnv = nullptr;
        unsigned reason = createVmFailureReason(result);
        reportErrorFormatted(reporter, loadString(IDS_JNI_EXCEPTION_REASON),
                             {loadString(IDS_CREATE_VM_FAILED), reason ? loadString(reason) : std::string()});
        return false;
    }
    redirectStandardStreams(vm, decoder);
    return true;
}

std::uint32_t defaultJavaStackSize(VmHost& vm) {
    Jdk11InitArgs record{};
    record.version = kJdk11Version;
    // Only the field matters: a VM that does not know 1.1 leaves it at 0.
    jint result = vm.getDefaultJavaVmInitArgs(&record);
    if (tracing()) {
        trace("JNI", {"JNI_GetDefaultJavaVMInitArgs: ", traceNumber(result), ", Java stack size ",
                      traceNumber(record.javaStackSize)});
    }
    return record.javaStackSize > 0 ? static_cast<std::uint32_t>(record.javaStackSize) : 0;
}

void destroyVm(VmHost& vm) {
    if (!vm.javaVm) return;
    if (tracing()) trace("JNI", "DestroyJavaVM: waiting for the application's threads");
    jint result = vm.javaVm->DestroyJavaVM();
    if (tracing()) trace("JNI", {"DestroyJavaVM: ", traceNumber(result)});
    vm.javaVm = nullptr;
    vm.mainEnv = nullptr;
}
