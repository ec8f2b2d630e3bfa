#include <windows.h>

#include <cstdint>
#include <optional>

#include "launcher/launcher.h"
#include "base/messages.h"
#include "base/start_marks.h"
#include "base/trace.h"

namespace {

std::int32_t runLauncher() {
    // Declared first so that it ends last, after the Launcher's members.
    std::optional<StartPhaseTimer> teardown;
    Launcher launcher;
    launcher.settings.console = launcher.reporter.onStandardError = isConsoleLauncher();
    {
        StartPhaseTimer timer(StartPhase::CommandLine);
        // Decides the space class used when the command line is trimmed.
        SetThreadLocale(GetSystemDefaultLCID());
    }
    if (!launcher.initialize()) return -1;
    if (tracing()) trace("start", "initialised; running");
    std::int32_t code = launcher.run();
    if (launcher.restart.armed) code = launcher.finish(code);
    teardown.emplace(StartPhase::Teardown);
    return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    openStartMarks();
    openTrace();
    std::int32_t code = runLauncher();
    writeStartMarks();
    // After the teardown, which waits for the application's threads.
    if (tracing()) trace("exit", {"code ", traceNumber(code)});
    return code;
}
