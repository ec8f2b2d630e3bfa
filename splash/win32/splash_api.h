#pragma once
// The user32, gdi32, ole32 and oleaut32 functions of the splash screen,
// resolved together on first use from the system folder: a start without a
// splash image loads none of these DLLs for it. Why a table here and stubs
// elsewhere: base/win32/system_library.h. The bitmaps are freed by
// UniqueGdiObject, whose DeleteObject is the dialogs' lazy import.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#define KESTO_SPLASH_USER32(X)                                                                                   \
    X(RegisterClassA)                                                                                            \
    X(LoadCursorA) X(CreateWindowExA) X(DefWindowProcA) X(BeginPaint) X(EndPaint) X(GetDC) X(ReleaseDC)          \
        X(GetSystemMetrics) X(ShowWindow) X(UpdateWindow) X(GetMessageA) X(TranslateMessage) X(DispatchMessageA) \
            X(PostThreadMessageA) X(DestroyWindow) X(UpdateLayeredWindow) X(SetWinEventHook) X(GetWindowLongA)    \
                X(GetWindow) X(PostQuitMessage) X(SetTimer)
#define KESTO_SPLASH_GDI32(X) \
    X(CreateCompatibleDC)     \
    X(CreateCompatibleBitmap) X(CreateDIBSection) X(SelectObject) X(DeleteDC) X(BitBlt) X(GetDeviceCaps)
#define KESTO_SPLASH_OLE32(X) X(CoInitializeEx) X(CoUninitialize) X(CoCreateInstance) X(CreateStreamOnHGlobal)
#define KESTO_SPLASH_OLEAUT32(X) X(OleLoadPicture)

struct SplashApi {
#define KESTO_SPLASH_SLOT(name) decltype(&::name) name;
    KESTO_SPLASH_USER32(KESTO_SPLASH_SLOT)
    KESTO_SPLASH_GDI32(KESTO_SPLASH_SLOT)
    KESTO_SPLASH_OLE32(KESTO_SPLASH_SLOT)
    KESTO_SPLASH_OLEAUT32(KESTO_SPLASH_SLOT)
#undef KESTO_SPLASH_SLOT
};

// The resolved table, or null when a DLL or a function is missing (then no
// splash window can be made). Resolved once; safe from any thread.
const SplashApi* splashApi();
