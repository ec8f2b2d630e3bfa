#include "splash/native_splash.h"

#include <windows.h>

#include "base/file_search.h"
#include "base/system_code_page.h"
#include "base/win32/runtime_library.h"
#include "base/win32/system_library.h"
#include "splash/splash.h"
#include "splash/splash_settings.h"
#include "vmhost/vm_options.h"

namespace {

using SplashInitFunction = void (*)();
using SplashLoadFileFunction = int (*)(const char*);
using SplashSetFileJarNameFunction = void (*)(const char*, const char*);

}  // namespace

std::string findNativeSplashLibrary(const std::string& vmLibraryPath) {
    std::string path = nativeSplashLibraryCandidate(systemCodePage(), vmLibraryPath);
    if (path.empty() || !fileSearchFinds(path)) return std::string();
    return path;
}

bool startNativeSplash(SplashScreen& splash, const std::string& libraryPath, const std::string& imagePath) {
    // Like the VM library it belongs with: its dependencies from the
    // runtime, which the VM library then finds loaded.
    DWORD error = 0;
    HMODULE library = loadRuntimeLibrary(libraryPath, stripPathComponents(systemCodePage(), libraryPath, 1), error);
    if (!library) return false;
    auto init = procAddress<SplashInitFunction>(library, "SplashInit");
    auto loadFile = procAddress<SplashLoadFileFunction>(library, "SplashLoadFile");
    auto setFileJarName = procAddress<SplashSetFileJarNameFunction>(library, "SplashSetFileJarName");
    auto close = procAddress<NativeSplashCloseFunction>(library, "SplashClose");
    if (splash.nativeClose) splash.nativeClose();
    // Kept even when the start fails below: the library stays loaded and
    // may show something that only its close entry takes down.
    splash.nativeClose = close;
    if (!init || !loadFile || !setFileJarName) return false;
    init();
    // Not examined: an image the library cannot show still makes no own window.
    loadFile(imagePath.c_str());
    setFileJarName(imagePath.c_str(), "");
    return true;
}
