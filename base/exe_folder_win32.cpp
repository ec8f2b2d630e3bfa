#include "base/exe_folder.h"

#include <windows.h>

#include "base/file_search.h"
#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "resources/resource_ids.h"

bool getModulePath(const Reporter& reporter, std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A full 260-character answer may be cut: treat it as a failure rather
    // than work with a wrong path.
    if (length == 0 || length >= MAX_PATH) {
        DWORD error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        path.clear();
        reportErrorFormatted(reporter, loadString(IDS_WINDOWS_EXCEPTION), {loadString(IDS_MODULE_PATH_FAILED), error});
        return false;
    }
    path.assign(buffer, length);
    return true;
}

std::string publishExeFolder(const std::string& modulePath) {
    std::string folder = exeFolderOf(systemCodePage(), modulePath);
    SetEnvironmentVariableA("KESTO_EXE_DIR", folder.c_str());
    return folder;
}

void setWorkingDirectory(const std::string& modulePath) {
    std::size_t slash = findLastChar(systemCodePage(), modulePath, '\\');
    if (slash == std::string::npos || slash < 1) return;
    SetCurrentDirectoryA(modulePath.substr(0, slash).c_str());
    if (tracing()) trace("working directory", modulePath.substr(0, slash));
}

namespace {

class SystemPathProbe : public PathProbe {
public:
    bool fileExists(const std::string& path) const override { return fileSearchFinds(path); }
};

}  // namespace

const PathProbe& systemPathProbe() {
    static const SystemPathProbe probe;
    return probe;
}
