#include "settings/launcher_settings.h"

#include "base/environment_variable.h"
#include "base/file_search.h"
#include "launcher/launcher.h"
#include "base/system_code_page.h"
#include "settings/embedded_settings_block.h"
#include "settings/settings_location.h"
#include "vmhost/application_jar.h"

namespace {

class SystemSettingsSources : public SettingsSources {
public:
    std::string embeddedSettingsText(const std::string& upgradeCode) const override {
        return loadEmbeddedSettingsText(upgradeCode);
    }
    bool fileExists(const std::string& path) const override { return fileSearchFinds(path); }
};

}  // namespace

bool loadLauncherSettings(Launcher& launcher) {
    const CodePage& cp = systemCodePage();
    std::string modulePath;
    if (!getModulePath(launcher, modulePath)) return false;
    std::string settingsPath;
    if (!settingsFilePathFrom(cp, modulePath, settingsPath)) return false;
    SettingsContext context{
        cp, modulePath, settingsPath, environmentVariable("APPDATA"), isNtPlatform(), executableCarriesJar(modulePath)};
    return applyLauncherSettings(launcher, context, systemProfileReader(), SystemSettingsSources());
}
