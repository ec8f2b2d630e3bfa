#include "base/exe_folder.h"

#include <windows.h>

#include "launcher/launcher.h"
#include "base/system_code_page.h"

void publishExeFolder(Launcher& launcher) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A cut path would name another folder: better none.
    if (length == 0 || length >= MAX_PATH) return;
    launcher.exeFolder = exeFolderOf(systemCodePage(), std::string(buffer, length));
    SetEnvironmentVariableA("KESTO_EXE_DIR", launcher.exeFolder.c_str());
}
