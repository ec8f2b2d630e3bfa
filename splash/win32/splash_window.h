#pragma once
// The launcher's own splash window. Win32 glue, used only on the splash
// thread (and by tests).
#include <windows.h>

#include <string>

#include "base/win32/glue_handles.h"
#include "splash/splash_window_ptr.h"

class SplashWindow {
public:
    SplashWindow() = default;
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    HWND window = nullptr;
    // The rendered picture; painting only copies it.
    UniqueGdiObject bitmap;
    int width = 0;
    int height = 0;
    // The bitmap holds premultiplied alpha and goes on the screen through
    // UpdateLayeredWindow instead of painting.
    bool translucent = false;
    // Set by the splash thread once the window is up (or cannot be made).
    UniqueKernelHandle shown;
    // Where the window's handle is published for error reports; cleared
    // when the window is destroyed, however that happens (Alt+F4 on the
    // active splash, a close from elsewhere, the end of the splash thread):
    // a message box whose owner was destroyed is not shown at all.
    void* volatile* publishedHandle = nullptr;

    // What the splash thread works from: its own copies, as the start may
    // fail and the Launcher go while the picture is still being decoded.
    std::string imagePath;
    bool shadow = false;
    // Where the thread publishes the window handle; only used once the
    // window is coming up, when the Launcher waits for the thread.
    void* volatile* handleSlot = nullptr;
    // Preparing until the thread has its window, then Up; GivenUp when the
    // start gave the window up first (failed, or a box is about to open).
    enum : LONG { Preparing, Up, GivenUp };
    volatile LONG state = Preparing;
    // The owner's reference, and the thread's while it runs: whichever
    // lets go last deletes the object (SplashWindowDeleter, releaseSplash).
    volatile LONG references = 1;
};

// Drops one reference; the last deletes the splash window object.
void releaseSplash(SplashWindow* splash);

// Creates the hidden splash window for the image at `imagePath`, centred on
// the primary screen and as large as the image (zero-sized when the image
// cannot be read or decoded). Null when the window class cannot be
// registered even without the drop shadow. Nothing is reported.
HWND createSplashWindow(SplashWindow& splash, const std::string& imagePath, bool shadow);
