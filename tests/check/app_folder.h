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
// A zip archive of stored entries: (name, content).
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& comment = "");
// A jar of a stored manifest and empty entries of these names.
std::string jarWithManifest(const std::string& manifest, const std::vector<std::string>& names);
// The first bytes of a PE file for `machine` (0x14C, 0x8664): its headers
// as far as the machine.
std::string peHeader(std::uint16_t machine);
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
