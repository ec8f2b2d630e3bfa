#include "base/exe_folder.h"

#include <windows.h>

#include <cstring>

#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "resources/resource_ids.h"

namespace {

// `wide` in the ANSI code page when it converts back to exactly the same
// text (no look-alike, no "?"); empty otherwise.
std::string exactAnsi(const WCHAR* wide, int length) {
    char ansi[2 * MAX_PATH + 2];
    WCHAR back[MAX_PATH + 1];
    int size = WideCharToMultiByte(CP_ACP, 0, wide, length, ansi, sizeof ansi, nullptr, nullptr);
    int units = size > 0 ? MultiByteToWideChar(CP_ACP, 0, ansi, size, back, MAX_PATH) : 0;
    if (units != length || std::memcmp(back, wide, length * sizeof(WCHAR)) != 0) return std::string();
    return std::string(ansi, static_cast<std::size_t>(size));
}

// The exe's folder goes into every path list the VM reads, where a ";"
// splits it and lets a document's folder supply the rest, and into the
// settings file's name, where a character outside the ANSI code page reads
// another file or none. Such a folder is taken by its short name; without
// one the start cannot go on.
bool usableFolder(const Reporter& reporter, std::string& path) {
    WCHAR wide[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    int slash = static_cast<int>(length);
    while (slash > 0 && wide[slash - 1] != L'\\') --slash;
    if (length == 0 || length >= MAX_PATH || slash < 2) return true;
    --slash;
    std::string folder = exactAnsi(wide, slash);
    if (!folder.empty() && folder.find(';') == std::string::npos && path.compare(0, folder.size(), folder) == 0)
        return true;
    wide[slash] = L'\0';
    WCHAR shortName[MAX_PATH + 1];
    DWORD shortLength = GetShortPathNameW(wide, shortName, MAX_PATH);
    folder = shortLength > 0 && shortLength < MAX_PATH ? exactAnsi(shortName, static_cast<int>(shortLength)) : "";
    if (folder.empty() || folder.find(';') != std::string::npos) {
        reportErrorFormatted(reporter, loadString(IDS_FOLDER_UNUSABLE),
                             {path.substr(0, findLastChar(systemCodePage(), path, '\\'))});
        path.clear();
        return false;
    }
    path = folder + path.substr(findLastChar(systemCodePage(), path, '\\'));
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
