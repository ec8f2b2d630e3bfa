#pragma once
// A JavaMainHost for tests of the main invocation: decodes with the given
// decoder and counts what the invocation asked for.
#include "vmhost/java_main.h"

class RecordingMainHost : public JavaMainHost {
public:
    explicit RecordingMainHost(const TextDecoder& decoder) : decoder_(decoder) {}

    const TextDecoder& decoder() const override { return decoder_; }
    void openStartGate(Launcher&) override { ++startGateOpened; }
    void uncaughtException(Launcher& launcher, jthrowable exception) override {
        ++uncaughtExceptions;
        exceptionWasPending = launcher.mainEnv->ExceptionCheck() == JNI_TRUE;
        exceptionWasNull = exception == nullptr;
    }

    int startGateOpened = 0;
    int uncaughtExceptions = 0;
    bool exceptionWasPending = false;
    bool exceptionWasNull = false;

private:
    const TextDecoder& decoder_;
};
