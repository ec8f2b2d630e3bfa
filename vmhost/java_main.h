#pragma once
// The Java main thread: the VM is created on it and the main class's
// main(String[]) runs on it.
#include <jni.h>

#include <cstdint>

#include "base/start_marks.h"
#include "vmhost/java_string.h"

struct Launcher;

// What the main invocation asks of the system on its way. One Win32
// implementation; tests record the calls.
class JavaMainHost {
public:
    virtual ~JavaMainHost() = default;
    virtual const TextDecoder& decoder() const = 0;
    // main is about to be called: later instances may forward from now on.
    virtual void openStartGate(Launcher& launcher) = 0;
    // main ended by throwing `exception`; its trace has been printed and it
    // is no longer pending. The splash and the exception dialog act here.
    virtual void uncaughtException(Launcher& launcher, jthrowable exception) = 0;
    // The VM creation, then the main invocation, begins: for the start's
    // timing marks.
    virtual void phaseBegins(StartPhase) {}
};

// Finds `mainClass`, builds the String[] of `wideArguments`, opens the start
// gate, calls main, handles an exception it throws, and detaches the
// calling thread from the VM. True when main was called and the thread
// detached. Reports IDS_MAIN_CLASS_LOAD_FAILED (no Java string for the class
// name), IDS_MAIN_CLASS_NOT_FOUND and IDS_NO_MAIN_METHOD (no main and no Java
// exception pending); other failures only print the pending Java exception.
bool invokeMain(Launcher& launcher, JavaMainHost& host);

// main has returned with an exception pending: prints it on the VM's
// standard error (which clears it) and hands it to the host.
void handleUncaughtException(Launcher& launcher, JavaMainHost& host);

// The Java main thread's body: creates the VM and runs main on the calling
// thread. Its exit code: 0 when main was called and returned and the thread
// detached, 1 otherwise.
std::uint32_t javaMainThread(Launcher& launcher, JavaMainHost& host);
// Runs javaMainThread on a thread of its own sized `mainThreadStackSize`
// (else the VM's default, else the system's), or on the calling thread when
// no thread can be made, and answers its exit code. Win32 glue.
std::uint32_t runJavaMain(Launcher& launcher);
