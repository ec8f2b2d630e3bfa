#include "settings/start_settings.h"

#include "base/environment_variable.h"
#include "base/file_search.h"
#include "base/system_code_page.h"
#include "settings/embedded_settings_block.h"
#include "settings/settings_location.h"

namespace {

class SystemSettingsSources : public SettingsSources {
public:
    std::string embeddedSettingsText(const std::string& upgradeCode) const override {
        return loadEmbeddedSettingsText(upgradeCode);
    }
    bool fileExists(const std::string& path) const override { return fileSearchFinds(path); }
};

}  // namespace

bool locateSettings(StartSettings& settings, const std::string& modulePath, const std::string& exeFolder) {
    settings.modulePath = modulePath;
    settings.exeFolder = exeFolder;
    return settingsFilePathFrom(systemCodePage(), modulePath, settings.settingsPath);
}

void loadChannelSettings(StartSettings& settings) { readChannelSettings(settings, systemProfileReader()); }

bool loadStartSettings(StartSettings& settings, bool withSplash, const Reporter& reporter) {
    settings.appData = environmentVariable("APPDATA");
    settings.ntPlatform = isNtPlatform();
    return readStartSettings(settings, systemCodePage(), systemProfileReader(), SystemSettingsSources(), withSplash,
                             reporter);
}
