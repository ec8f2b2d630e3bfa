#include "base/exe_folder.h"

#include "base/trace.h"

std::string exeFolderOf(const CodePage& cp, const std::string& modulePath) {
    std::size_t slash = findLastChar(cp, modulePath, '\\');
    if (slash == std::string::npos) return std::string();
    return modulePath.substr(0, slash);
}

bool isRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
    // The drive letter is ASCII, so no double-byte character is cut here.
    const char c = path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return !(letter && path.size() >= 2 && path[1] == ':');
}

std::string resolveFromFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || !isRelativePath(path)) return path;
    return folder + "\\" + path;
}

std::string pathAsWritten(const std::string& path) { return path; }

namespace {

bool foundInExeFolder(const std::string& probed, const std::string& path, const PathProbe& probe, bool hidden) {
    const bool found = probe.fileExists(probed);
    if (tracing())
        trace("relative path", {hidden ? "(embedded block)" : path.c_str(),
                                found ? ": the exe's folder's" : ": not in the exe's folder, the working directory's"});
    return found;
}

}  // namespace

std::string resolveFromExeFolder(const CodePage& cp, const std::string& path, const std::string& folder,
                                 const PathProbe& probe, bool hidden, bool ofFile) {
    std::string candidate = resolveFromFolder(path, folder);
    if (candidate == path) return path;
    return foundInExeFolder(ofFile ? exeFolderOf(cp, candidate) : candidate, path, probe, hidden) ? candidate : path;
}

std::string resolvePathList(const CodePage& cp, const std::string& list, const std::string& prefix,
                            const std::string& folder, PathExpansion expand, const PathProbe& probe, bool hidden) {
    std::string result;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = findChar(cp, list, ';', start);
        std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string expanded = expand(entry);
        if (resolveFromExeFolder(cp, expanded, folder, probe, hidden) != expanded) result += prefix + "\\";
        result += entry;
        if (end == std::string::npos) return result;
        result += ';';
        start = end + 1;
    }
}
