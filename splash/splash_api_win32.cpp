#include "splash/win32/splash_api.h"

#include "base/win32/system_library.h"

namespace {

#define KESTO_SPLASH_NAME(name) #name "\0"
// Each DLL's names in the order of the table's slots, ending in an empty name.
const char* const kLibraries[][2] = {
    {"user32.dll", KESTO_SPLASH_USER32(KESTO_SPLASH_NAME)},
    {"gdi32.dll", KESTO_SPLASH_GDI32(KESTO_SPLASH_NAME)},
    {"ole32.dll", KESTO_SPLASH_OLE32(KESTO_SPLASH_NAME)},
    {"oleaut32.dll", KESTO_SPLASH_OLEAUT32(KESTO_SPLASH_NAME)},
};
#undef KESTO_SPLASH_NAME

// Every slot is a function pointer of one size, so the table is an array.
#define KESTO_SPLASH_COUNT(name) +1
constexpr unsigned kSlots = 0 KESTO_SPLASH_USER32(KESTO_SPLASH_COUNT) KESTO_SPLASH_GDI32(KESTO_SPLASH_COUNT)
    KESTO_SPLASH_OLE32(KESTO_SPLASH_COUNT) KESTO_SPLASH_OLEAUT32(KESTO_SPLASH_COUNT);
static_assert(sizeof(SplashApi) == sizeof(FARPROC) * kSlots, "one slot per name");
#undef KESTO_SPLASH_COUNT

bool resolve(SplashApi& api) {
    preloadSearchedSystemLibraries(SearchedLibraries::Windows);
    FARPROC* slot = reinterpret_cast<FARPROC*>(&api);
    for (const auto& library : kLibraries) {
        // Never freed: the splash window may live until the process ends.
        HMODULE module = loadSystemLibrary(library[0]);
        if (!module) return false;
        for (const char* name = library[1]; *name; name += lstrlenA(name) + 1)
            if (!(*slot++ = GetProcAddress(module, name))) return false;
    }
    return true;
}

}  // namespace

const SplashApi* splashApi() {
    static SplashApi api;
    static const bool resolved = resolve(api);
    return resolved ? &api : nullptr;
}
