#include <windows.h>

#include <cstdint>
#include <optional>

#include "launcher/launcher.h"
#include "base/start_marks.h"
#include "base/trace.h"

namespace {

// The console launcher is this same code linked for the console subsystem.
bool isConsoleLauncher() {
    const char* image = reinterpret_cast<const char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

std::int32_t runLauncher() {
    // Declared first so that it ends last, after the Launcher's members.
    std::optional<StartPhaseTimer> teardown;
    Launcher launcher;
    launcher.reporter.onStandardError = isConsoleLauncher();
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
