#include "settings/settings_location.h"

#include <cstring>

bool settingsFilePathFrom(const CodePage& cp, const std::string& modulePath, std::string& path) {
    path.clear();
    std::size_t dot = findLastChar(cp, modulePath, '.');
    if (dot == std::string::npos) return false;
    path = modulePath.substr(0, dot + 1) + "ini";
    return true;
}

std::string productFolderName(const std::string& productName) {
    std::string folder;
    for (char c : productName) {
        if (c == '\0' || std::strchr("\\?\"|><:/*", c) == nullptr) folder += c;
    }
    return folder;
}

UserSettingsLocation userSettingsLocation(const CodePage& cp, const std::string& modulePath, const std::string& appData,
                                          const std::string& productName, const std::string& productCode) {
    std::size_t slash = findLastChar(cp, modulePath, '\\');
    std::string baseName = slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    std::size_t dot = findLastChar(cp, baseName, '.');
    if (dot != std::string::npos) baseName.erase(dot);

    UserSettingsLocation location;
    // An empty name adds no folder: the path names the file as the system
    // opens it.
    auto under = [](const std::string& folder, const std::string& name) {
        return name.empty() ? folder : folder + "\\" + name;
    };
    location.productFolder = under(appData, productFolderName(productName));
    location.codeFolder = under(location.productFolder, productCode);
    location.file = location.codeFolder + "\\" + baseName + ".ini";
    return location;
}

bool usesUserSettingsFile(bool ntPlatform, bool isService) { return ntPlatform && !isService; }
