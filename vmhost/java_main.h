#pragma once
// The Java main thread: the VM is created on it and the main class's
// main(String[]) runs on it.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/start_marks.h"
#include "vmhost/java_string.h"

class Reporter;
struct VmHost;

// What the main invocation asks of its surroundings on its way: the
// launcher implements it; tests record the calls.
class JavaMainHost {
public:
    virtual ~JavaMainHost() = default;
    virtual const TextDecoder& decoder() const = 0;
    virtual const Reporter& reporter() const = 0;
    // main is about to be called with `vm.mainClass`: later instances may
    // forward from now on.
    virtual void openStartGate(VmHost& vm) = 0;
    // main ended by throwing `exception`; its trace has been printed and it
    // is no longer pending. The splash and the exception dialog act here.
    virtual void uncaughtException(VmHost& vm, jthrowable exception) = 0;
    // The VM creation, then the main invocation, begins: for the start's
    // timing marks.
    virtual void phaseBegins(StartPhase) {}
};

// Finds `vm.mainClass` (or reads it from the manifest of `vm.mainClassJar`),
// builds the String[] of `arguments`, opens the start gate, calls main, handles an exception it throws, and detaches
// the calling thread from the VM. True when main was called and the thread detached. Reports IDS_MAIN_CLASS_LOAD_FAILED
// (no Java string for the class name), IDS_MAIN_CLASS_NOT_FOUND and IDS_NO_MAIN_METHOD (no main and no Java exception
// pending); other failures only print the pending Java exception.
bool invokeMain(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host);

// main has returned with an exception pending: prints it on the VM's
// standard error (which clears it) and hands it to the host.
void handleUncaughtException(VmHost& vm, JavaMainHost& host);

// The Java main thread's body: creates the VM and runs main on the calling
// thread. Its exit code: 0 when main was called and returned and the thread
// detached, kMainThrew when main ended by an exception (and the thread
// detached), kMainNotCalled otherwise.
constexpr std::uint32_t kMainNotCalled = 1;
constexpr std::uint32_t kMainThrew = 2;
std::uint32_t javaMainThread(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host);
// Runs javaMainThread on a thread of its own sized `mainThreadStackSize`
// (else the VM's default, else the system's), or on the calling thread when
// no thread can be made, and answers its exit code. Win32 glue.
std::uint32_t runJavaMain(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host);
