#include "settings/settings_location.h"

#include <windows.h>

#include "settings/start_settings.h"
#include "base/trace.h"
#include "base/system_code_page.h"
#include "settings/profile_reader.h"
#include "settings/settings_keys.h"

std::string userSettingsFilePath(const StartSettings& settings, bool createFolders, const std::string& appData) {
    UserSettingsLocation location = userSettingsLocation(systemCodePage(), settings.modulePath, appData,
                                                         settings.productName, settings.productCode);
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

void storeConfirmedRuntimeFolder(const StartSettings& settings, const std::string& folder) {
    std::string file = settings.settingsPath;
    if (usesUserSettingsFile(isNtPlatform(), settings.isService)) file = userSettingsFilePath(settings, true, settings.appData);
    WritePrivateProfileStringA(kJavaRuntimeEnvironment, kJrePath, folder.c_str(), file.c_str());
    settingsFileWritten();
    if (tracing()) trace("settings", {"stored JRE Path ", folder, " in ", file});
}
