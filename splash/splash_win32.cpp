#include "splash/splash.h"

#include <windows.h>

#include "base/trace.h"
#include "settings/start_settings.h"
#include "splash/native_splash.h"
#include "splash/win32/splash_api.h"
#include "splash/win32/splash_window.h"

namespace {

// The splash thread's window and the application's top-level windows seen
// coming up, for the hook below (one splash per process).
HWND splashWindow;
HWND candidates[8];
unsigned candidateCount;
UINT_PTR candidateTimer;

// Ends the splash thread's loop when `window` is a visible top-level window
// that is neither the splash nor owned by it (the launcher's message boxes are).
void closeForApplicationWindow(const SplashApi& api, HWND window) {
    if ((api.GetWindowLongA(window, GWL_STYLE) & (WS_CHILD | WS_VISIBLE)) != WS_VISIBLE || window == splashWindow ||
        api.GetWindow(window, GW_OWNER) == splashWindow)
        return;
    if (tracing()) trace("splash", "own window closed: the application showed a window");
    api.PostQuitMessage(0);
}

void CALLBACK checkCandidates(HWND, UINT, UINT_PTR, DWORD) {
    const SplashApi& api = *splashApi();
    for (unsigned i = 0; i < candidateCount && i < 8; ++i) closeForApplicationWindow(api, candidates[i]);
}

// An application whose main returns only at its end (JavaFX) would keep the
// splash over its own window: the first visible top-level window of the
// process ends the splash. Windows tells of the showing. Wine tells only of
// the creation (and of a focus taken, which a window of a process in the
// background never takes): a top-level window created is looked at again
// on a timer until one shows or the splash ends. Called on the splash
// thread, as is the timer.
void CALLBACK closeOnFirstWindow(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
    const SplashApi& api = *splashApi();
    if (event != EVENT_OBJECT_CREATE) {
        closeForApplicationWindow(api, window);
    } else if (!(api.GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        candidates[candidateCount++ % 8] = window;
        if (!candidateTimer) candidateTimer = api.SetTimer(nullptr, 0, 50, checkCandidates);
    }
}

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
    splashWindow = window;
    // Out of context: the events arrive in this thread's message loop, and
    // the hook goes with the thread.
    api.SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_FOCUS, nullptr, closeOnFirstWindow, GetCurrentProcessId(), 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNTHREAD);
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

void startSplash(SplashScreen& screen, const SplashSettings& settings, const std::string& vmLibraryPath) {
    // A start without a picture reads nothing more.
    if (settings.image.empty()) return;
    std::string library = findNativeSplashLibrary(vmLibraryPath);
    if (settings.preferNative && !library.empty() && startNativeSplash(screen, library, settings.image)) {
        if (tracing()) trace("splash", {"the runtime's native splash screen, ", library});
        return;
    }
    if (tracing()) {
        trace("splash", {"own window", settings.preferNative
                                           ? (library.empty() ? " (the runtime has no splashscreen.dll)"
                                                              : " (the native splash screen did not start)")
                                           : ""});
    }
    screen.window.reset(new SplashWindow);
    SplashWindow& splash = *screen.window;
    splash.shown.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    splash.imagePath = settings.image;
    splash.shadow = settings.shadow;
    splash.handleSlot = &screen.windowHandle;
    InterlockedIncrement(&splash.references);  // the thread's
    DWORD id = 0;
    screen.thread.reset(CreateThread(nullptr, 0, splashThreadMain, &splash, 0, &id));
    if (!screen.thread) {
        InterlockedDecrement(&splash.references);
        splash.state = SplashWindow::GivenUp;
        return;
    }
    screen.threadId = id;
    // The picture is up before the VM library loads, and error reports of
    // the start find their owner: wait (bounded) until the window shows or
    // the thread gives up.
    HANDLE waits[] = {screen.thread.get(), splash.shown.get()};
    WaitForMultipleObjects(splash.shown ? 2 : 1, waits, FALSE, 2000);
}

void closeSplash(SplashScreen& screen) {
    if (!screen.window) return;
    // A window still being prepared is given up and its thread left to end
    // by itself: the process does not wait for a slow picture.
    if (screen.thread && !giveUpUnlessUp(*screen.window)) {
        // A quit posted before the thread has its message queue is lost:
        // post again until the thread has ended. A thread without the
        // window functions ends by itself.
        const SplashApi* api = splashApi();
        do {
            if (api) api->PostThreadMessageA(screen.threadId, WM_QUIT, 0, 0);
        } while (WaitForSingleObject(screen.thread.get(), 20) == WAIT_TIMEOUT);
    }
    screen.thread.reset();
    screen.threadId = 0;
    screen.window.reset();
}

void closeNativeSplash(SplashScreen& screen) {
    if (!screen.nativeClose) return;
    screen.nativeClose();
    screen.nativeClose = nullptr;
}

void settleSplashBeforeBox(const SplashScreen& screen) {
    SplashWindow* splash = screen.window.get();
    if (!splash || !screen.thread || giveUpUnlessUp(*splash)) return;
    // Coming up: the handle is published just before `shown`.
    HANDLE waits[] = {splash->shown.get(), screen.thread.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
}
