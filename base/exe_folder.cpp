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

// Whether a relative `path` is taken from `folder`: it, or for a file to be
// written its folder, is there.
bool takenFromFolder(const CodePage& cp, const std::string& path, const std::string& folder, const PathProbe& probe,
                     bool hidden, bool ofFile) {
    if (folder.empty() || !isRelativePath(path)) return false;
    const std::string candidate = resolveFromFolder(path, folder);
    const bool found = probe.fileExists(ofFile ? exeFolderOf(cp, candidate) : candidate);
    if (tracing())
        trace("relative path", {hidden ? "(embedded)" : path.c_str(), found ? ": exe folder" : ": working directory"});
    return found;
}

}  // namespace

std::string resolveFromExeFolder(const CodePage& cp, const std::string& path, const std::string& folder,
                                 const PathProbe& probe, bool hidden, bool ofFile) {
    return takenFromFolder(cp, path, folder, probe, hidden, ofFile) ? resolveFromFolder(path, folder) : path;
}

std::string resolvePathList(const CodePage& cp, const std::string& list, const std::string& prefix,
                            const std::string& folder, PathExpansion expand, const PathProbe& probe, bool hidden) {
    std::string result;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = findChar(cp, list, ';', start);
        std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (takenFromFolder(cp, expand(entry), folder, probe, hidden, false)) result += prefix + "\\";
        result += entry;
        if (end == std::string::npos) return result;
        result += ';';
        start = end + 1;
    }
}
