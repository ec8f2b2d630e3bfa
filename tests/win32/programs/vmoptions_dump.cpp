// Assembles the VM options from the INI file beside this program (its own
// base name, as for the launcher) and writes what came out to the file
// named by VMDUMP_FILE. When VMDUMP_JVM_PATH is set, the environment is
// prepared first for that VM library, with VMDUMP_LIBRARY_PATH and
// VMDUMP_SYSTEM_PATH as "Library Path" and "System Path".
// Exit code: 0 when the options were assembled, 1 when not, 2 without VMDUMP_FILE.
#include <windows.h>

#include <string>

#include "base/command_line.h"
#include "launcher/launcher.h"
#include "base/exe_folder.h"
#include "base/win32/glue_handles.h"
#include "base/environment_variable.h"
#include "vmhost/vm_options.h"

int main() {
    SetThreadLocale(GetSystemDefaultLCID());
    const std::string file = environmentVariable("VMDUMP_FILE");
    if (file.empty()) return 2;

    Launcher launcher;
    launcher.arguments = readCommandLine();
    std::string modulePath;
    // No exe folder: relative values stay as written here.
    bool assembled = getModulePath(launcher.reporter, modulePath) && locateSettings(launcher.settings, modulePath, "") &&
                     loadStartSettings(launcher.settings, false, launcher.reporter);
    StartSettings& settings = launcher.settings;
    launcher.vmLibraryPath = environmentVariable("VMDUMP_JVM_PATH");
    if (assembled && !launcher.vmLibraryPath.empty()) {
        settings.libraryPath = {environmentVariable("VMDUMP_LIBRARY_PATH"), false};
        settings.systemPath = {environmentVariable("VMDUMP_SYSTEM_PATH"), false};
        prepareEnvironment(launcher.vm, settings, launcher.vmLibraryPath, launcher.reporter);
    }
    assembled = assembled && assembleVmOptions(launcher.vm, settings, launcher.vmLibraryPath, launcher.arguments, launcher.reporter);

    std::string out = assembled ? "assembled\n" : "failed\n";
    for (const std::string& o : launcher.vm.vmOptions) out += "option=[" + o + "]\n";
    for (const std::string& a : launcher.arguments.ansi) out += "argument=[" + a + "]\n";
    out += "output=[" + launcher.vm.outputFile + "]\n";
    out += "error=[" + launcher.vm.errorFile + "]\n";
    // What the assembly made of "Cmd".
    out += "cmd=[" + (assembled ? expandEnvironment(settings.cmd.value) : std::string()) + "]\n";
    out += "stack=" + std::to_string(launcher.vm.mainThreadStackSize) + "\n";

    UniqueFileHandle dump(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!dump) return 3;
    DWORD written = 0;
    WriteFile(dump.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    return assembled ? 0 : 1;
}
