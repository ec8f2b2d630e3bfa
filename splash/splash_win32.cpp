#include "splash/splash.h"

#include <windows.h>

#include "base/exe_folder.h"
#include "launcher/launcher.h"
#include "base/trace.h"
#include "settings/profile_reader.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"
#include "settings/settings_store.h"
#include "splash/native_splash.h"
#include "splash/splash_settings.h"
#include "splash/win32/splash_api.h"
#include "splash/win32/splash_window.h"

namespace {

DWORD WINAPI splashThreadMain(LPVOID parameter) {
    SplashWindow& splash = *static_cast<SplashWindow*>(parameter);
    // Without the system's window functions there is nothing to show.
    const SplashApi* table = splashApi();
    // Names the thread that decodes, which may take long for a large picture.
    if (table && tracing()) trace("splash", {"decoding ", splash.imagePath});
    HWND window = table ? createSplashWindow(splash, splash.imagePath, splash.shadow) : nullptr;
    if (!table || InterlockedCompareExchange(&splash.state, SplashWindow::Up, SplashWindow::Preparing) !=
                      SplashWindow::Preparing) {
        // The start has failed or a box is about to open meanwhile: a window
        // shown now would cover it. Nothing of the Launcher is touched: it
        // may be gone.
        if (window) table->DestroyWindow(window);
        if (table && tracing()) trace("splash", "own window not shown: the start gave it up first");
        releaseSplash(&splash);
        return 0;
    }
    const SplashApi& api = *table;
    *splash.handleSlot = window;
    if (tracing()) trace("splash", window ? "own window shown" : "own window not created");
    splash.publishedHandle = splash.handleSlot;
    api.ShowWindow(window, SW_SHOWNORMAL);
    api.UpdateWindow(window);
    SetEvent(splash.shown.get());
    MSG message;
    while (api.GetMessageA(&message, nullptr, 0, 0) > 0) {
        api.TranslateMessage(&message);
        api.DispatchMessageA(&message);
    }
    api.DestroyWindow(window);
    releaseSplash(&splash);
    return 0;
}

// True when the window was given up before it came up (or never will).
bool giveUpUnlessUp(SplashWindow& splash) {
    return InterlockedCompareExchange(&splash.state, SplashWindow::GivenUp, SplashWindow::Preparing) !=
           SplashWindow::Up;
}

}  // namespace

bool startSplash(Launcher& launcher) {
    std::string settingsPath;
    if (!settingsFilePath(launcher, settingsPath)) return false;
    // Straight from the file: the embedded block cannot supply these.
    launcher.splashImage = systemProfileReader().read(settingsPath, kDisplay, kSplashScreen);
    if (tracing()) traceSetting(kDisplay, kSplashScreen, launcher.splashImage, "file");
    launcher.splashImage = resolveFromFolder(launcher.splashImage, launcher.exeFolder);
    // A start without a picture reads nothing more.
    if (launcher.splashImage.empty()) return true;
    launcher.splashShadow = systemProfileReader().read(settingsPath, kDisplay, kSplashScreenShadow);
    // The key has always been spelled "Preffer"; the correct spelling is
    // asked only when that one gives nothing.
    const char* preferKey = kPrefferNativeSplash;
    std::string preferNative = systemProfileReader().read(settingsPath, kDisplay, kPrefferNativeSplash);
    if (preferNative.empty()) {
        preferKey = kPreferNativeSplash;
        preferNative = systemProfileReader().read(settingsPath, kDisplay, kPreferNativeSplash);
    }
    std::string library = findNativeSplashLibrary(launcher.vmLibraryPath);
    if (tracing()) {
        traceSetting(kDisplay, kSplashScreenShadow, launcher.splashShadow, "file");
        traceSetting(kDisplay, preferKey, preferNative, "file");
    }
    if (prefersNativeSplash(preferNative) && !library.empty() &&
        startNativeSplash(launcher, library, launcher.splashImage)) {
        if (tracing()) trace("splash", {"the runtime's native splash screen, ", library});
        return true;
    }
    if (tracing()) {
        trace("splash", {"own window", prefersNativeSplash(preferNative)
                                           ? (library.empty() ? " (the runtime has no splashscreen.dll)"
                                                              : " (the native splash screen did not start)")
                                           : ""});
    }
    launcher.splashWindow.reset(new SplashWindow);
    SplashWindow& splash = *launcher.splashWindow;
    splash.shown.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    splash.imagePath = launcher.splashImage;
    splash.shadow = splashShadowWanted(launcher.splashShadow);
    splash.handleSlot = &launcher.splashWindowHandle;
    InterlockedIncrement(&splash.references);  // the thread's
    DWORD id = 0;
    launcher.splashThread.reset(CreateThread(nullptr, 0, splashThreadMain, &splash, 0, &id));
    if (!launcher.splashThread) {
        InterlockedDecrement(&splash.references);
        splash.state = SplashWindow::GivenUp;
        return true;
    }
    launcher.splashThreadId = id;
    // The picture is up before the VM library loads, and error reports of
    // the start find their owner: wait (bounded) until the window shows or
    // the thread gives up.
    HANDLE waits[] = {launcher.splashThread.get(), splash.shown.get()};
    WaitForMultipleObjects(splash.shown ? 2 : 1, waits, FALSE, 2000);
    return true;
}

void closeSplash(Launcher& launcher) {
    if (!launcher.splashWindow) return;
    // A window still being prepared is given up and its thread left to end
    // by itself: the process does not wait for a slow picture.
    if (launcher.splashThread && !giveUpUnlessUp(*launcher.splashWindow)) {
        // A quit posted before the thread has its message queue is lost:
        // post again until the thread has ended. A thread without the
        // window functions ends by itself.
        const SplashApi* api = splashApi();
        do {
            if (api) api->PostThreadMessageA(launcher.splashThreadId, WM_QUIT, 0, 0);
        } while (WaitForSingleObject(launcher.splashThread.get(), 20) == WAIT_TIMEOUT);
    }
    launcher.splashThread.reset();
    launcher.splashThreadId = 0;
    launcher.splashWindow.reset();
}

void settleSplashBeforeBox(const Launcher& launcher) {
    SplashWindow* splash = launcher.splashWindow.get();
    if (!splash || !launcher.splashThread || giveUpUnlessUp(*splash)) return;
    // Coming up: the handle is published just before `shown`.
    HANDLE waits[] = {splash->shown.get(), launcher.splashThread.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
}
