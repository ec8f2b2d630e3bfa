#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "launcher/launcher.h"

// The library's default handler prints a demangled type name, which links the
// whole demangler (a quarter of the executable). Nothing can be printed
// without a console anyway, and no exception is let out of the entry function.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {

std::int32_t runLauncher() {
    Launcher launcher;
    // Decides the space class used when the command line is trimmed.
    SetThreadLocale(GetSystemDefaultLCID());
    if (!launcher.initialize()) return -1;
    return launcher.run();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        return runLauncher();
    } catch (...) {
        // Nothing may escape the entry function; out of memory ends the start.
        return -1;
    }
}
