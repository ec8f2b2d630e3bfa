#pragma once
// Where the settings file and the per-user settings file lie.
#include <string>

#include "base/code_page.h"

struct StartSettings;

// The module path up to and including its last "." followed by "ini";
// false (and `path` empty) when the module path has no "." at all.
bool settingsFilePathFrom(const CodePage& cp, const std::string& modulePath, std::string& path);

// The per-user settings file and the two folders above it:
// appData\productFolder\productCode\baseName.ini, an empty folder name
// left out with its backslash.
struct UserSettingsLocation {
    std::string productFolder;  // appData + "\" + product folder name
    std::string codeFolder;     // productFolder + "\" + product code
    std::string file;
};
UserSettingsLocation userSettingsLocation(const CodePage& cp, const std::string& modulePath, const std::string& appData,
                                          const std::string& productName, const std::string& productCode);
// The product name without the bytes \ ? " | > < : / * (tested byte by
// byte, not character by character).
std::string productFolderName(const std::string& productName);
// Whether the chosen runtime folder belongs to the per-user settings file.
bool usesUserSettingsFile(bool ntPlatform, bool isService);

// The per-user settings file for the settings' product name and code
// under `appData` (the settings' "APPDATA"; the class-data archive's folder
// is named as it under LOCALAPPDATA), optionally creating its two folders
// (failures ignored).
std::string userSettingsFilePath(const StartSettings& settings, bool createFolders, const std::string& appData);
// True on the Windows NT family.
bool isNtPlatform();
// Remembers the runtime folder the user confirmed as "JRE Path": in the
// per-user settings file on the NT family for a non-service application,
// else in the settings file. Write failures are ignored.
void storeConfirmedRuntimeFolder(const StartSettings& settings, const std::string& folder);
