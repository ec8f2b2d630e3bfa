#pragma once
// The splash screen's state and its start and end, called by the run
// sequence, the uncaught-exception path, the error reports and the teardown.
#include <cstdint>
#include <string>

#include "base/handles.h"
#include "splash/splash_window_ptr.h"

struct SplashSettings;

using NativeSplashCloseFunction = void (*)();

// The launcher's own splash window or the runtime's native splash.
struct SplashScreen {
    UniqueKernelHandle thread;   // runs the splash window's message loop
    std::uint32_t threadId = 0;  // its quit message is posted to it
    SplashWindowPtr window;      // the launcher's own splash window
    // Written once by the splash thread and read by error reports on any
    // thread: the owner of every message box (an HWND; not owned here).
    void* volatile windowHandle = nullptr;
    // The runtime's SplashClose, held while its splash may be showing.
    NativeSplashCloseFunction nativeClose = nullptr;
};

// Starts the splash screen that `settings` name (the runtime's native
// splash beside `vmLibraryPath`, or the launcher's own window); nothing
// without a picture. A splash that cannot start leaves the start without one.
void startSplash(SplashScreen& splash, const SplashSettings& settings, const std::string& vmLibraryPath);
// Closes the launcher's own splash window, if one is showing, and waits for
// its thread. A window still being prepared (a slow picture) is never shown
// and not waited for. Safe to call more than once.
void closeSplash(SplashScreen& splash);
// Closes the runtime's native splash, if one is held. Safe to call more than once.
void closeNativeSplash(SplashScreen& splash);
// Called before a message box opens: a splash window still being prepared
// is never shown (it would cover the box, without owning it); one that is
// coming up is waited for, so that it owns the box.
void settleSplashBeforeBox(const SplashScreen& splash);
