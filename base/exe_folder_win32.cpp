#include "base/exe_folder.h"

#include <windows.h>

#include "base/file_search.h"
#include <cstring>

#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "resources/resource_ids.h"

namespace {

// Says that the folder of `path` cannot be used; false.
bool reportUnusableFolder(const Reporter& reporter, const std::string& path) {
    const std::string folder = path.substr(0, findLastChar(systemCodePage(), path, '\\'));
    reportErrorFormatted(reporter, loadString(IDS_FOLDER_UNUSABLE), {folder.c_str()});
    return false;
}

// The exe's folder goes into every path list the VM reads, where a ";"
// splits it and lets a document's folder supply the rest, and into the
// settings file's name, where a character outside the ANSI code page reads
// another file or none. Such a folder is taken by its short name; without
// one the start cannot go on.
bool usableFolder(const Reporter& reporter, std::string& path) {
    const std::size_t slash = findLastChar(systemCodePage(), path, '\\');
    WCHAR wide[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    while (length > 0 && wide[length - 1] != L'\\') --length;
    if (slash == std::string::npos || length < 2 || length >= MAX_PATH) return true;
    wide[length - 1] = L'\0';
    std::string folder;
    if (exactAnsiName(wide, folder) && folder.find(';') == std::string::npos) return true;
    WCHAR shortName[MAX_PATH + 1];
    DWORD shortLength = GetShortPathNameW(wide, shortName, MAX_PATH);
    if (shortLength == 0 || shortLength >= MAX_PATH || !exactAnsiName(shortName, folder) ||
        folder.find(';') != std::string::npos) {
        reportUnusableFolder(reporter, path);
        path.clear();
        return false;
    }
    path.replace(0, slash, folder);
    if (tracing()) trace("exe folder", {"by its short name ", folder});
    return true;
}

}  // namespace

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
    return usableFolder(reporter, path);
}

bool listablePath(const Reporter& reporter, std::string& path) {
    if (path.find(';') == std::string::npos) return true;
    char shortName[MAX_PATH + 1];
    const DWORD length = GetShortPathNameA(path.c_str(), shortName, MAX_PATH);
    if (length > 0 && length < MAX_PATH && !std::memchr(shortName, ';', length)) {
        path.assign(shortName, length);
        return true;
    }
    return reportUnusableFolder(reporter, path);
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
