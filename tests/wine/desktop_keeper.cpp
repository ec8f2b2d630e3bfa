// Brings up the desktop of a test prefix and keeps it open until the
// wineserver ends.
//
// Wine starts the desktop process (explorer.exe /desktop) from whichever
// program first needs the desktop, and that process keeps the program's Unix
// standard error. The wineserver closes a desktop one second after its last
// user besides explorer has left. So the test that happens to start explorer
// leaves the runner's output pipe open for as long as other tests keep the
// desktop in use, and the runner, waiting for the end of that pipe, sees the
// test hang. Started with its streams on /dev/null before any test, this
// program starts explorer itself and stays a user of the desktop, so explorer
// never ends during a run and no test starts it.
//
// Returns 0 once the desktop is up and held (by this start or an earlier one).
#include <windows.h>

#include <string>

#include "base/handles.h"

namespace {

// Names are per wineserver, and each prefix has its own server.
const char kHeldEvent[] = "kesto-desktop-held";
const char kHoldArgument[] = "--hold";
// explorer gets 10 s to show its desktop window; the rest is margin for a
// machine that is busy building.
const DWORD kStartBound = 60000;

enum Result { kHeld = 0, kNoEvent = 2, kNoDesktop = 3, kNoModulePath = 4, kNotStarted = 5, kHolderEnded = 6,
              kTimedOut = 7 };

int hold() {
    UniqueKernelHandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, kHeldEvent));
    if (!held) return kNoEvent;
    if (!GetDesktopWindow()) return kNoDesktop;
    SetEvent(held.get());
    // This thread is the desktop's user; it has nothing else to do.
    for (;;) Sleep(INFINITE);
}

int startHolder(HANDLE held) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return kNoModulePath;
    std::string commandLine = std::string("\"") + path + "\" " + kHoldArgument;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return kNotStarted;
    }
    UniqueKernelHandle holder(process.hProcess);
    UniqueKernelHandle holderThread(process.hThread);
    HANDLE waited[] = {held, holder.get()};
    switch (WaitForMultipleObjects(2, waited, FALSE, kStartBound)) {
        case WAIT_OBJECT_0: return kHeld;
        case WAIT_OBJECT_0 + 1: return kHolderEnded;
        default: return kTimedOut;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (std::string(commandLine) == kHoldArgument) return hold();
    UniqueKernelHandle held(CreateEventA(nullptr, TRUE, FALSE, kHeldEvent));
    if (!held) return kNoEvent;
    // A holder is running or being started by another call: wait for it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        return WaitForSingleObject(held.get(), kStartBound) == WAIT_OBJECT_0 ? kHeld : kTimedOut;
    }
    return startHolder(held.get());
}
