#include "base/win32/system_library.h"

#include <string>

#include "base/win32/text_buffer.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// What the system's own DLLs load by bare name on the launcher's paths, as
// the load traces show. user32 loads the input-method DLL (also for a
// message loop without windows; the cryptographic provider imports user32).
const char* const kUser32Libraries[] = {"imm32.dll"};
// Message boxes, dialogs and the splash window load the theme DLL and,
// through the common controls that the manifest asks for, msimg32 and ole32.
const char* const kWindowLibraries[] = {"uxtheme.dll", "msimg32.dll", "ole32.dll"};

HMODULE loadFromSystemFolder(const char* name) {
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module) return module;
    // Systems without the search flag (XP, Vista and 7 without its update)
    // refuse it: name the file by the system folder's full path instead.
    std::string path;
    if (!readGrowingText([](char* buffer, DWORD size) -> DWORD { return GetSystemDirectoryA(buffer, size); }, path) ||
        path.empty())
        return nullptr;
    if (path.back() != '\\') path += '\\';
    path += name;
    // LOAD_WITH_ALTERED_SEARCH_PATH: its imports from the system folder too.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <std::size_t count>
void loadAllFromSystemFolder(const char* const (&names)[count]) {
    for (const char* name : names) loadFromSystemFolder(name);
}

}  // namespace

HMODULE loadSystemLibrary(const char* name) {
    // First: user32 loads the input-method DLL while it is being loaded.
    if (lstrcmpiA(name, "user32.dll") == 0) preloadSearchedSystemLibraries(SearchedLibraries::User32);
    return loadFromSystemFolder(name);
}

void preloadSearchedSystemLibraries(SearchedLibraries which) {
    // No guard: a second caller only loads what is loaded already.
    static volatile bool user32Done = false;
    static volatile bool windowsDone = false;
    if (!user32Done) {
        user32Done = true;
        loadAllFromSystemFolder(kUser32Libraries);
    }
    if (which == SearchedLibraries::Windows && !windowsDone) {
        windowsDone = true;
        loadAllFromSystemFolder(kWindowLibraries);
    }
}
