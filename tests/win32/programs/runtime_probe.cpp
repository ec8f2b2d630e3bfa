// Runs the launcher's runtime search from wherever this program was copied
// to and writes the chosen VM library to the file named by
// RUNTIME_PROBE_FILE. Exit code 0 when one was found, 1 when not.
#include <windows.h>

#include <string>

#include "settings/start_settings.h"
#include "base/win32/glue_handles.h"
#include "runtime/system_runtime_search.h"

int main() {
    SetThreadLocale(GetSystemDefaultLCID());
    char file[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_PROBE_FILE", file, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    StartSettings settings;
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    settings.modulePath.assign(module, length);
    std::string path;
    bool found = locateVmLibrary(settings, path);
    UniqueFileHandle out(CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!out || !WriteFile(out.get(), path.data(), static_cast<DWORD>(path.size()), &written, nullptr)) return 3;
    return found ? 0 : 1;
}
