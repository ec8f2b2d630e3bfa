#pragma once
// Small application folders for the checker's tests: a fresh temporary
// folder with the files a case names, and jars made in memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A zip archive of stored (empty) entries with these names.
std::string zipArchive(const std::vector<std::string>& names, const std::string& comment = "");
// The same with stored entries of these names and contents.
std::string zipWithContents(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& comment = "");
// The bytes of a module-info.class declaring `module`, with a
// ModuleMainClass attribute naming `mainClass` ("." form) unless it is empty.
std::string moduleInfo(const std::string& module, const std::string& mainClass = "");

class AppFolder {
public:
    AppFolder();
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    // Writes `content` to `relative` ("/" separated), making its folders;
    // a name ending in "/" makes a folder.
    void write(const std::string& relative, const std::string& content = "");
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
