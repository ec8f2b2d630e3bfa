#include "tools/check/app_files.h"

#include <filesystem>
#include <system_error>

#include "tools/check/ini_text.h"
#include "tools/common/tool_text.h"

namespace fs = std::filesystem;

bool isAbsoluteWindowsPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

namespace {

#ifndef _WIN32
// The entry of `folder` named `name` with letter case ignored; empty when none.
std::string caseFolded(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const std::string wanted = foldCase(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (foldCase(candidate) == wanted) return candidate;
    }
    return std::string();
}
#endif

}  // namespace

bool FolderFiles::hostPath(const std::string& path, std::string& out, const std::string* base) const {
    const std::string& folder = base ? *base : appFolder_;
#ifdef _WIN32
    fs::path p = tools::utf8Path(path);
    out = tools::utf8Text(p.is_absolute() || isAbsoluteWindowsPath(path) ? p : tools::utf8Path(folder) / p);
    return true;
#else
    if (isAbsoluteWindowsPath(path)) return false;
    // Linear in the path's length: names are looked up, for their letter
    // case, only while the path exists and could still name a file.
    constexpr std::size_t kLongestPath = 4096;
    std::string current = folder;
    bool exists = true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty() && name != ".") {
            const std::size_t parentLength = current.size();
            if (current.empty() || current.back() != '/') current += '/';
            current += name;
            std::error_code ec;
            if (current.size() >= kLongestPath) {
                exists = false;
            } else if (exists && name != ".." && !fs::exists(current, ec)) {
                const std::string parent = current.substr(0, parentLength);
                std::string found = caseFolded(parent.empty() ? std::string(".") : parent, name);
                if (found.empty())
                    exists = false;
                else
                    current.replace(current.size() - name.size(), name.size(), found);
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out = current;
    return true;
#endif
}

PathKind FolderFiles::kind(const std::string& path) const {
    std::string host;
    if (!hostPath(path, host)) return PathKind::Unchecked;
    std::error_code ec;
    fs::file_status status = fs::status(tools::utf8Path(host), ec);
    if (ec || !fs::exists(status)) return PathKind::Missing;
    return fs::is_directory(status) ? PathKind::Folder : fs::is_regular_file(status) ? PathKind::File : PathKind::Special;
}

bool FolderFiles::existsOutside(const std::string& path) const {
    std::error_code ec;
    const std::string here = tools::utf8Text(fs::current_path(ec));
    if (ec || isAbsoluteWindowsPath(path) || fs::equivalent(tools::utf8Path(here), tools::utf8Path(appFolder_), ec))
        return false;
    std::string host;
    return hostPath(path, host, &here) && fs::exists(tools::utf8Path(host), ec);
}

std::vector<std::string> FolderFiles::fileNames(const std::string& folder) const {
    std::vector<std::string> names;
    std::string host;
    if (!hostPath(folder.empty() ? std::string(".") : folder, host)) return names;
    std::error_code ec;
    for (fs::directory_iterator it(tools::utf8Path(host), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) names.push_back(tools::utf8Text(it->path().filename()));
    }
    return names;
}

bool FolderFiles::size(const std::string& path, std::uint64_t& bytes) const {
    std::string host;
    if (!hostPath(path, host)) return false;
    std::error_code ec;
    if (!fs::is_regular_file(tools::utf8Path(host), ec)) return false;
    bytes = fs::file_size(tools::utf8Path(host), ec);
    return !ec;
}

// Only a regular file is opened, never waiting on it, and never read past
// its real size, whatever a record in it claims.
bool FolderFiles::read(const std::string& path, std::uint64_t offset, std::size_t length, std::string& out) const {
    std::string host, reason;
    return hostPath(path, host) && tools::readFileRange(host, offset, length, out, reason);
}
