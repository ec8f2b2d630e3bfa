// user32 and advapi32 are loaded on first use: a start that shows no message
// and finds its runtime beside the exe never pays for loading them (the
// largest part of the launcher's own start-up time).
//
// Every call of a system function goes through its import pointer
// (__imp__Name@N). This file, linked into the executable itself, defines
// those pointers for the functions below, so the import libraries' entries
// are not linked and the DLLs are not static imports. Each pointer starts at
// a stub that resolves the real function once and calls it. Which functions
// belong here and which in the splash's table: base/win32/system_library.h.
#include <windows.h>
#include <wincrypt.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <type_traits>

#include "base/win32/system_library.h"

namespace {

// The functions that show a message box or a dialog: what those load by
// bare name comes from the system folder first.
const char* const kShowingWindows[] = {"MessageBoxA", "DialogBoxParamA", "DialogBoxParamW"};

bool showsWindow(const char* name) {
    for (const char* shown : kShowingWindows)
        if (lstrcmpA(name, shown) == 0) return true;
    return false;
}

// Not typed: one copy for every stub, which types the address itself.
FARPROC resolve(const char* dll, const char* name) {
    if (showsWindow(name)) preloadSearchedSystemLibraries(SearchedLibraries::Windows);
    // Never freed: the functions stay in use until the process ends.
    return procAddress<FARPROC>(loadSystemLibrary(dll), name);
}

}  // namespace

// The import pointer's symbol: decorated with the argument bytes of the
// __stdcall function on 32-bit, plain on 64-bit.
// The function's own symbol is what the link-time optimised callers name
// until their code is generated, and which would take the import library's
// entry for it; here it is a jump through the pointer, as that entry is.
// Its section goes when no code calls it by that name.
#ifdef _WIN64
#define KESTO_IMPORT_SYMBOL(name, bytes) "__imp_" #name
#define KESTO_THUNK_SYMBOL(name, bytes) #name
#define KESTO_THUNK_JUMP(name, bytes) "jmp *" KESTO_IMPORT_SYMBOL(name, bytes) "(%rip)"
#define KESTO_CHECK_ARGUMENT_BYTES(name, bytes)
#else
#define KESTO_IMPORT_SYMBOL(name, bytes) "__imp__" #name "@" #bytes
#define KESTO_THUNK_SYMBOL(name, bytes) "_" #name "@" #bytes
#define KESTO_THUNK_JUMP(name, bytes) "jmp *" KESTO_IMPORT_SYMBOL(name, bytes)
// A wrong count names a pointer that no caller reads: the callers would
// take the import library's entry and the DLL would be a static import.
#define KESTO_CHECK_ARGUMENT_BYTES(name, bytes) \
    static_assert(argumentBytes<decltype(&::name)> == bytes, #name ": argument bytes differ from its declaration");

namespace {

// What a __stdcall function pops on return: each argument in whole 4-byte slots.
template <class Function>
constexpr unsigned argumentBytes = 0;
template <class Ret, class... Args>
constexpr unsigned argumentBytes<Ret(WINAPI*)(Args...)> = (0u + ... + unsigned((sizeof(Args) + 3) / 4 * 4));

}  // namespace
#endif

// The stub's type, WINAPI included, is checked against the system header's
// declaration: a mistyped stub does not build.
#define KESTO_LAZY_IMPORT(dll, ret, failed, name, bytes, params, args)              \
    namespace {                                                                     \
    ret WINAPI lazy_##name params {                                                 \
        using Function = decltype(&lazy_##name);                                    \
        static_assert(std::is_same_v<Function, decltype(&::name)>, #name);          \
        /* No guard: threads that race here store the same value. */                \
        static Function cached;                                                     \
        Function function = __atomic_load_n(&cached, __ATOMIC_RELAXED);             \
        if (!function) {                                                            \
            function = functionPointer<Function>(resolve(dll, #name));              \
            __atomic_store_n(&cached, function, __ATOMIC_RELAXED);                  \
        }                                                                           \
        return function ? function args : failed;                                   \
    }                                                                               \
    }                                                                               \
    extern "C" void* const import_##name __asm__(KESTO_IMPORT_SYMBOL(name, bytes)); \
    extern "C" void* const import_##name = reinterpret_cast<void*>(&lazy_##name);   \
    __asm__(".section .text$kesto_thunk_" #name ",\"xr\"\n"                           \
            ".globl " KESTO_THUNK_SYMBOL(name, bytes) "\n"                            \
            KESTO_THUNK_SYMBOL(name, bytes) ":\n\t" KESTO_THUNK_JUMP(name, bytes) "\n" \
            ".text");                                                               \
    KESTO_CHECK_ARGUMENT_BYTES(name, bytes)

KESTO_LAZY_IMPORT("user32.dll", int, 0, LoadStringA, 16, (HINSTANCE instance, UINT id, LPSTR buffer, int size),
                  (instance, id, buffer, size))
KESTO_LAZY_IMPORT("user32.dll", int, 0, MessageBoxA, 16, (HWND owner, LPCSTR text, LPCSTR caption, UINT type),
                  (owner, text, caption, type))
// The single-instance channel.
KESTO_LAZY_IMPORT("user32.dll", UINT, 0, RegisterWindowMessageA, 4, (LPCSTR name), (name))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, PostThreadMessageA, 16,
                  (DWORD thread, UINT message, WPARAM wParam, LPARAM lParam), (thread, message, wParam, lParam))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, GetMessageA, 16, (LPMSG message, HWND window, UINT first, UINT last),
                  (message, window, first, last))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, PeekMessageA, 20,
                  (LPMSG message, HWND window, UINT first, UINT last, UINT remove),
                  (message, window, first, last, remove))
KESTO_LAZY_IMPORT("user32.dll", DWORD, WAIT_FAILED, MsgWaitForMultipleObjects, 20,
                  (DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask),
                  (count, handles, waitAll, ms, wakeMask))

KESTO_LAZY_IMPORT("advapi32.dll", LONG, ERROR_PROC_NOT_FOUND, RegOpenKeyExA, 20,
                  (HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result),
                  (key, subKey, options, access, result))
KESTO_LAZY_IMPORT("advapi32.dll", LONG, ERROR_PROC_NOT_FOUND, RegEnumKeyExA, 32,
                  (HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR className,
                   LPDWORD classSize, PFILETIME lastWrite),
                  (key, index, name, nameSize, reserved, className, classSize, lastWrite))
KESTO_LAZY_IMPORT("advapi32.dll", LONG, ERROR_PROC_NOT_FOUND, RegQueryValueExA, 24,
                  (HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize),
                  (key, valueName, reserved, type, data, dataSize))
KESTO_LAZY_IMPORT("advapi32.dll", LONG, ERROR_PROC_NOT_FOUND, RegCloseKey, 4, (HKEY key), (key))

// Reached only when the exe carries an embedded settings block.
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptAcquireContextA, 20,
                  (HCRYPTPROV * context, LPCSTR container, LPCSTR provider, DWORD type, DWORD flags),
                  (context, container, provider, type, flags))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptReleaseContext, 8, (HCRYPTPROV context, DWORD flags),
                  (context, flags))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptCreateHash, 20,
                  (HCRYPTPROV context, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash),
                  (context, algorithm, key, flags, hash))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptHashData, 16,
                  (HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags), (hash, data, length, flags))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptDestroyHash, 4, (HCRYPTHASH hash), (hash))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptDeriveKey, 20,
                  (HCRYPTPROV context, ALG_ID algorithm, HCRYPTHASH hash, DWORD flags, HCRYPTKEY* key),
                  (context, algorithm, hash, flags, key))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptDecrypt, 24,
                  (HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length),
                  (key, hash, final, flags, data, length))
KESTO_LAZY_IMPORT("advapi32.dll", BOOL, FALSE, CryptDestroyKey, 4, (HCRYPTKEY key), (key))

// The dialogs: the "JRE Not Found" dialog with its hyperlink and folder
// browser, and the uncaught-exception dialog.
KESTO_LAZY_IMPORT("comctl32.dll", BOOL, FALSE, InitCommonControlsEx, 4, (const INITCOMMONCONTROLSEX* classes),
                  (classes))
KESTO_LAZY_IMPORT("gdi32.dll", HFONT, nullptr, CreateFontIndirectA, 4, (const LOGFONTA* font), (font))
KESTO_LAZY_IMPORT("gdi32.dll", BOOL, FALSE, DeleteObject, 4, (HGDIOBJ object), (object))
KESTO_LAZY_IMPORT("gdi32.dll", int, 0, GetObjectA, 12, (HANDLE object, int size, LPVOID buffer), (object, size, buffer))
KESTO_LAZY_IMPORT("gdi32.dll", BOOL, FALSE, GetTextExtentPoint32A, 16, (HDC dc, LPCSTR text, int length, LPSIZE size),
                  (dc, text, length, size))
KESTO_LAZY_IMPORT("gdi32.dll", HGDIOBJ, nullptr, SelectObject, 8, (HDC dc, HGDIOBJ object), (dc, object))
KESTO_LAZY_IMPORT("gdi32.dll", int, 0, SetBkMode, 8, (HDC dc, int mode), (dc, mode))
KESTO_LAZY_IMPORT("gdi32.dll", COLORREF, CLR_INVALID, SetTextColor, 8, (HDC dc, COLORREF colour), (dc, colour))
KESTO_LAZY_IMPORT("ole32.dll", HRESULT, E_FAIL, OleInitialize, 4, (LPVOID reserved), (reserved))
KESTO_LAZY_IMPORT("ole32.dll", void, (void)0, OleUninitialize, 0, (), ())
KESTO_LAZY_IMPORT("ole32.dll", void, (void)0, CoTaskMemFree, 4, (LPVOID memory), (memory))
KESTO_LAZY_IMPORT("shell32.dll", PIDLIST_ABSOLUTE, nullptr, SHBrowseForFolderA, 4, (LPBROWSEINFOA info), (info))
KESTO_LAZY_IMPORT("shell32.dll", BOOL, FALSE, SHGetPathFromIDListA, 8, (PCIDLIST_ABSOLUTE list, LPSTR path),
                  (list, path))
KESTO_LAZY_IMPORT("shell32.dll", HINSTANCE, nullptr, ShellExecuteA, 24,
                  (HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show),
                  (owner, operation, file, parameters, folder, show))
KESTO_LAZY_IMPORT("user32.dll", HDC, nullptr, BeginPaint, 8, (HWND window, LPPAINTSTRUCT paint), (window, paint))
KESTO_LAZY_IMPORT("user32.dll", LRESULT, 0, CallWindowProcA, 20,
                  (WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam),
                  (procedure, window, message, wParam, lParam))
KESTO_LAZY_IMPORT("user32.dll", HWND, nullptr, CreateWindowExA, 48,
                  (DWORD exStyle, LPCSTR className, LPCSTR name, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param),
                  (exStyle, className, name, style, x, y, width, height, parent, menu, instance, param))
KESTO_LAZY_IMPORT("user32.dll", INT_PTR, -1, DialogBoxParamA, 20,
                  (HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param),
                  (instance, name, owner, procedure, param))
KESTO_LAZY_IMPORT("user32.dll", INT_PTR, -1, DialogBoxParamW, 20,
                  (HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM param),
                  (instance, name, owner, procedure, param))
KESTO_LAZY_IMPORT("user32.dll", int, 0, DrawTextA, 20, (HDC dc, LPCSTR text, int length, LPRECT rect, UINT format),
                  (dc, text, length, rect, format))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, EnableWindow, 8, (HWND window, BOOL enable), (window, enable))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, EndDialog, 8, (HWND dialog, INT_PTR result), (dialog, result))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, EndPaint, 8, (HWND window, const PAINTSTRUCT* paint), (window, paint))
KESTO_LAZY_IMPORT("user32.dll", int, 0, FillRect, 12, (HDC dc, const RECT* rect, HBRUSH brush), (dc, rect, brush))
KESTO_LAZY_IMPORT("user32.dll", HWND, nullptr, GetActiveWindow, 0, (), ())
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, GetClientRect, 8, (HWND window, LPRECT rect), (window, rect))
KESTO_LAZY_IMPORT("user32.dll", HDC, nullptr, GetDC, 4, (HWND window), (window))
KESTO_LAZY_IMPORT("user32.dll", HWND, nullptr, GetDlgItem, 8, (HWND dialog, int id), (dialog, id))
KESTO_LAZY_IMPORT("user32.dll", HWND, nullptr, GetParent, 4, (HWND window), (window))
KESTO_LAZY_IMPORT("user32.dll", int, 0, GetSystemMetrics, 4, (int index), (index))
KESTO_LAZY_IMPORT("user32.dll", HWND, nullptr, GetWindow, 8, (HWND window, UINT relation), (window, relation))
KESTO_LAZY_IMPORT("user32.dll", LONG, 0, GetWindowLongA, 8, (HWND window, int index), (window, index))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, GetWindowRect, 8, (HWND window, LPRECT rect), (window, rect))
KESTO_LAZY_IMPORT("user32.dll", int, 0, GetWindowTextA, 12, (HWND window, LPSTR text, int size), (window, text, size))
KESTO_LAZY_IMPORT("user32.dll", int, 0, GetWindowTextLengthA, 4, (HWND window), (window))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, InvalidateRect, 12, (HWND window, const RECT* rect, BOOL erase),
                  (window, rect, erase))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, IsIconic, 4, (HWND window), (window))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, IsWindowVisible, 4, (HWND window), (window))
KESTO_LAZY_IMPORT("user32.dll", HCURSOR, nullptr, LoadCursorA, 8, (HINSTANCE instance, LPCSTR name), (instance, name))
KESTO_LAZY_IMPORT("user32.dll", HICON, nullptr, LoadIconA, 8, (HINSTANCE instance, LPCSTR name), (instance, name))
KESTO_LAZY_IMPORT("user32.dll", int, 0, MapWindowPoints, 16, (HWND from, HWND to, LPPOINT points, UINT count),
                  (from, to, points, count))
KESTO_LAZY_IMPORT("user32.dll", int, 0, ReleaseDC, 8, (HWND window, HDC dc), (window, dc))
KESTO_LAZY_IMPORT("user32.dll", LRESULT, 0, SendMessageA, 16, (HWND window, UINT message, WPARAM wParam, LPARAM lParam),
                  (window, message, wParam, lParam))
KESTO_LAZY_IMPORT("user32.dll", HCURSOR, nullptr, SetCursor, 4, (HCURSOR cursor), (cursor))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, SetDlgItemTextA, 12, (HWND dialog, int id, LPCSTR text),
                  (dialog, id, text))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, SetDlgItemTextW, 12, (HWND dialog, int id, LPCWSTR text),
                  (dialog, id, text))
KESTO_LAZY_IMPORT("user32.dll", LONG, 0, SetWindowLongA, 12, (HWND window, int index, LONG value),
                  (window, index, value))
#ifdef _WIN64
// Functions of their own on 64-bit only; on 32-bit the headers map them to
// the two above.
KESTO_LAZY_IMPORT("user32.dll", LONG_PTR, 0, GetWindowLongPtrA, 8, (HWND window, int index), (window, index))
KESTO_LAZY_IMPORT("user32.dll", LONG_PTR, 0, SetWindowLongPtrA, 12, (HWND window, int index, LONG_PTR value),
                  (window, index, value))
#endif
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, SetWindowPos, 28,
                  (HWND window, HWND after, int x, int y, int width, int height, UINT flags),
                  (window, after, x, y, width, height, flags))
KESTO_LAZY_IMPORT("user32.dll", BOOL, FALSE, SystemParametersInfoA, 16,
                  (UINT action, UINT uParam, PVOID pParam, UINT winIni), (action, uParam, pParam, winIni))
