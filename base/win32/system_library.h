#pragma once
// System DLLs beyond kernel32 are loaded on first use, and their functions
// reached in one of two ways:
// - a function that any part of the launcher calls (messages, dialogs, the
//   registry, the single-instance channel, the settings block's decryption)
//   is listed once in base/lazy_imports_win32.cpp: callers call it by
//   its own name, and a stub resolves it on its first call;
// - the splash screen's functions are resolved together as one table
//   (splash/win32/splash_api.h): the splash needs all of them or none, and
//   a table costs about 2 KB less in each exe than a stub per function.
//   It lists the functions it shares with the stubs too, so that the splash
//   alone decides whether it can run.
// A function of these DLLs listed in neither becomes a static import, which
// tests/package/check-exe reports. Any other function taken from a DLL by
// name is typed through procAddress below.
#include <windows.h>

// Loads a DLL of the system (a bare file name such as "user32.dll") from the
// system folder only, never from the exe's folder or the "Path": a DLL
// planted beside the exe must not be taken instead. Null when it cannot be
// loaded. The library is never freed by the launcher.
HMODULE loadSystemLibrary(const char* name);

// Loads, once, from the system folder the DLLs that the system's DLLs load
// later by bare name: a search for a bare name starts in the exe's folder,
// but a DLL already in memory is taken as it is. `User32`: what user32 and
// the cryptographic provider (which imports it) pull in; `Windows`: also
// what message boxes, dialogs and the splash window pull in. Called on those
// paths only, never on a plain start; loading user32 through
// loadSystemLibrary does the `User32` part itself.
enum class SearchedLibraries { User32, Windows };
void preloadSearchedSystemLibraries(SearchedLibraries which);

// GetProcAddress's FARPROC as the pointer type the function really has:
// through void*, because a direct cast between unrelated function pointer
// types is what -Wcast-function-type warns of. Every typed lookup goes
// through here.
template <class Function>
Function functionPointer(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// The function `name` of a loaded `module`, typed; null when the module is
// null or lacks it.
template <class Function>
Function procAddress(HMODULE module, const char* name) {
    return module ? functionPointer<Function>(GetProcAddress(module, name)) : nullptr;
}
