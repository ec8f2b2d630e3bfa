// Loads the launcher settings for its own location and writes what it read
// to the file named by SETTINGSDUMP_FILE, one "name=value" line each. With
// the arguments "store FOLDER" it then stores FOLDER as the confirmed
// runtime folder.
#include <windows.h>

#include <string>

#include "base/command_line.h"
#include "launcher/launcher.h"
#include "base/exe_folder.h"
#include "base/environment_variable.h"
#include "settings/start_settings.h"
#include "settings/settings_location.h"

int main() {
    SetThreadLocale(GetSystemDefaultLCID());
    Launcher launcher;
    launcher.arguments = readCommandLine();
    std::string modulePath;
    bool loaded = getModulePath(launcher.reporter, modulePath) &&
                  locateSettings(launcher.settings, modulePath, exeFolderOf(CodePage::singleByte(), modulePath)) &&
                  loadStartSettings(launcher.settings, true, launcher.reporter);
    std::string out = "loaded=" + std::string(loaded ? "1" : "0") + "\n";
    out += "mainClass=" + launcher.settings.mainClass + "\n";
    out += "jrePath=" + launcher.settings.runtime.jrePath + "\n";
    out += "isService=" + std::string(launcher.settings.isService ? "1" : "0") + "\n";
    out += "userSettingsFile=" + userSettingsFilePath(launcher.settings, false, launcher.settings.appData) + "\n";

    std::string file = environmentVariable("SETTINGSDUMP_FILE");
    if (file.empty()) return 2;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    CloseHandle(h);

    if (launcher.arguments.ansi.size() == 2 && launcher.arguments.ansi[0] == "store") {
        storeConfirmedRuntimeFolder(launcher.settings, launcher.arguments.ansi[1]);
    }
    return loaded ? 0 : 1;
}
