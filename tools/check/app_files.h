#pragma once
// The application folder's files as the checker asks about them. Paths are
// written as in the settings (backslashes, relative to the application
// folder, which is where the launcher resolves them too).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class PathKind {
    Missing,
    File,
    Folder,
    Unchecked,  // a path that this machine cannot look at (a drive path on Linux)
    Special,    // neither file nor folder (a pipe, a device): never opened
};

class AppFiles {
public:
    virtual ~AppFiles() = default;
    virtual PathKind kind(const std::string& path) const = 0;
    // The names of the files (not folders) of `folder`; none when it cannot be read.
    virtual std::vector<std::string> fileNames(const std::string& folder) const = 0;
    virtual bool size(const std::string& path, std::uint64_t& bytes) const = 0;
    // Up to `length` bytes from `offset` (fewer at the end of the file).
    virtual bool read(const std::string& path, std::uint64_t offset, std::size_t length, std::string& out) const = 0;
    // Whether a relative `path` that is missing in the application folder
    // names something from the folder the check runs in: a packager's
    // build folder, which users starting the exe do not have.
    virtual bool existsOutside(const std::string& path) const {
        (void)path;
        return false;
    }
};

// The file system under `appFolder`. On Windows paths are the system's; on
// other systems drive and UNC paths are unchecked, "\" separates names and
// a name that differs only in letter case is found, as Windows would.
class FolderFiles : public AppFiles {
public:
    explicit FolderFiles(std::string appFolder) : appFolder_(std::move(appFolder)) {}
    PathKind kind(const std::string& path) const override;
    std::vector<std::string> fileNames(const std::string& folder) const override;
    bool size(const std::string& path, std::uint64_t& bytes) const override;
    bool read(const std::string& path, std::uint64_t offset, std::size_t length, std::string& out) const override;
    bool existsOutside(const std::string& path) const override;

    // The host path of `path` (relative to `base`, the application folder
    // unless given); false when it cannot be checked here.
    bool hostPath(const std::string& path, std::string& out, const std::string* base = nullptr) const;

private:
    std::string appFolder_;
};

// Whether `path` is absolute in the Windows sense (a drive, a UNC path or
// the root of the current drive).
bool isAbsoluteWindowsPath(const std::string& path);
