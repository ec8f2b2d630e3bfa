#pragma once
// A JavaMainHost for tests of the main invocation: decodes with the given
// decoder, keeps the reports, and counts what the invocation asked for.
#include <string>

#include "unit/support/host_seams.h"
#include "vmhost/java_main.h"
#include "vmhost/vm_host.h"

class RecordingMainHost : public JavaMainHost {
public:
    explicit RecordingMainHost(const TextDecoder& decoder) : decoder_(decoder) {}

    const TextDecoder& decoder() const override { return decoder_; }
    const Reporter& reporter() const override { return reports; }
    void openStartGate(VmHost& vm) override {
        ++startGateOpened;
        mainClassAtTheGate = vm.mainClass;
    }
    void uncaughtException(VmHost& vm, jthrowable exception) override {
        ++uncaughtExceptions;
        exceptionWasPending = vm.mainEnv->ExceptionCheck() == JNI_TRUE;
        exceptionWasNull = exception == nullptr;
    }

    RecordingReporter reports;
    int startGateOpened = 0;
    std::string mainClassAtTheGate;  // the class whose main was about to be called
    int uncaughtExceptions = 0;
    bool exceptionWasPending = false;
    bool exceptionWasNull = false;

private:
    const TextDecoder& decoder_;
};
