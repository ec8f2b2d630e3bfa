#include "settings/settings_location.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "launcher/launcher.h"
#include "base/trace.h"
#include "base/system_code_page.h"
#include "settings/profile_reader.h"
#include "settings/settings_keys.h"

bool settingsFilePath(const Launcher& launcher, std::string& path) {
    std::string modulePath;
    if (!getModulePath(launcher, modulePath)) {
        path.clear();
        return false;
    }
    return settingsFilePathFrom(systemCodePage(), modulePath, path);
}

std::string userSettingsFilePath(const Launcher& launcher, bool createFolders) {
    std::string modulePath;
    if (!getModulePath(launcher, modulePath)) return std::string();
    UserSettingsLocation location = userSettingsLocation(systemCodePage(), modulePath, environmentVariable("APPDATA"),
                                                         launcher.productName, launcher.productCode);
    if (createFolders) {
        // An existing folder is the normal case from the second store on.
        CreateDirectoryA(location.productFolder.c_str(), nullptr);
        CreateDirectoryA(location.codeFolder.c_str(), nullptr);
    }
    return location.file;
}

bool isNtPlatform() {
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        return extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    return GetVersionExA(&basic) && basic.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void storeConfirmedRuntimeFolder(const Launcher& launcher, const std::string& folder) {
    std::string file;
    if (!settingsFilePath(launcher, file)) return;
    if (usesUserSettingsFile(isNtPlatform(), launcher.isService)) {
        file = userSettingsFilePath(launcher, true);
        if (file.empty()) return;
    }
    WritePrivateProfileStringA(kJavaRuntimeEnvironment, kJrePath, folder.c_str(), file.c_str());
    settingsFileWritten();
    if (tracing()) trace("settings", {"stored JRE Path ", folder, " in ", file});
}
