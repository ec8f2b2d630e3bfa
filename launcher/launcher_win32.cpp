#include "launcher/launcher.h"

#include <windows.h>

#include "launcher/command_line.h"
#include "launcher/messages.h"
#include "launcher/system_code_page.h"
#include "resources/resource_ids.h"

bool Launcher::initialize() {
    parseCommandLine(*this);
    return true;
}

std::int32_t Launcher::run() {
    return 0;
}

Launcher::~Launcher() {
    // Members release their handles and texts in reverse declaration order.
}

bool getModulePath(const Launcher& launcher, std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A full 260-character answer may be cut: treat it as a failure rather
    // than work with a wrong path.
    if (length == 0 || length >= MAX_PATH) {
        DWORD error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        path.clear();
        reportErrorFormatted(launcher, loadString(IDS_WINDOWS_EXCEPTION),
                             {loadString(IDS_MODULE_PATH_FAILED), error});
        return false;
    }
    path.assign(buffer, length);
    return true;
}

void setWorkingDirectory(const Launcher& launcher) {
    std::string path;
    if (!getModulePath(launcher, path)) return;
    std::size_t slash = findLastChar(systemCodePage(), path, '\\');
    if (slash == std::string::npos || slash < 1) return;
    SetCurrentDirectoryA(path.substr(0, slash).c_str());
}
