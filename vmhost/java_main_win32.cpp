#include "vmhost/java_main.h"

#include <windows.h>

#include <optional>

#include "launcher/launcher.h"
#include "base/start_marks.h"
#include "base/trace.h"
#include "splash/splash.h"
#include "vmhost/java_vm.h"
#include "vmhost/uncaught_exception.h"

namespace {

class SystemJavaMainHost : public JavaMainHost {
public:
    void phaseBegins(StartPhase phase) override {
        timer_.reset();
        timer_.emplace(phase);
    }
    const TextDecoder& decoder() const override { return systemTextDecoder(); }
    void openStartGate(Launcher& launcher) override {
        ::openStartGate(launcher.channel, launcher.javaVm, launcher.mainClass);
    }
    // The trace is already on the VM's standard error. The splash goes
    // before anything else is shown, whether or not the dialog follows.
    void uncaughtException(Launcher& launcher, jthrowable exception) override {
        closeSplash(launcher);
        if (!launcher.failureCheck) {
            if (tracing()) trace("uncaught exception", "no dialog (Failure Check is off)");
            return;
        }
        const bool stop = showUncaughtException(launcher, launcher.mainEnv, exception);
        if (tracing())
            trace("uncaught exception", stop ? "the user chose Stop" : "goes on (Ignore, or no trace to show)");
        if (stop) exitJava(launcher);
    }

private:
    // The phase under way; the last one ends with the host.
    std::optional<StartPhaseTimer> timer_;
};

std::uint32_t runMain(Launcher& launcher) {
    SystemJavaMainHost host;
    return javaMainThread(launcher, host);
}

DWORD WINAPI javaMainThreadProc(LPVOID parameter) { return runMain(*static_cast<Launcher*>(parameter)); }

}  // namespace

std::uint32_t runJavaMain(Launcher& launcher) {
    if (launcher.mainThreadStackSize == 0) launcher.mainThreadStackSize = defaultJavaStackSize(launcher);
    // The size is the reservation, as -Xss means it: taken as a commit size
    // it would be committed up front and never be less than the executable's
    // default reservation.
    DWORD id = 0;
    UniqueKernelHandle thread(CreateThread(nullptr, launcher.mainThreadStackSize, javaMainThreadProc, &launcher,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread) return runMain(launcher);
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD code = 1;
    if (!GetExitCodeThread(thread.get(), &code)) code = 1;
    return code;
}
