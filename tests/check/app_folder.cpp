#include "app_folder.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::string zipArchive(const std::vector<std::string>& names, const std::string& comment) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : names) entries.emplace_back(name, "");
    return zipOf(entries, comment);
}

std::string jarWithManifest(const std::string& manifest, const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> entries{{"META-INF/MANIFEST.MF", manifest}};
    for (const std::string& name : names) entries.emplace_back(name, "");
    return zipOf(entries);
}

std::string peHeader(std::uint16_t machine) {
    std::string file(0x80, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = char(0x40);
    file.replace(0x40, 6, std::string("PE\0\0", 4) + char(machine & 0xFF) + char(machine >> 8));
    return file;
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& comment) {
    std::string local, central;
    for (const auto& [name, content] : entries) {
        std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        put32(local, 0x04034b50);
        put16(local, 10);  // version needed
        put16(local, 0);   // flags
        put16(local, 0);   // stored
        put32(local, 0);   // time, date
        put32(local, 0);   // crc, not checked by the readers
        put32(local, static_cast<std::uint32_t>(content.size()));
        put32(local, static_cast<std::uint32_t>(content.size()));
        put16(local, static_cast<std::uint32_t>(name.size()));
        put16(local, 0);
        local += name;
        local += content;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, 0);
        put32(central, static_cast<std::uint32_t>(content.size()));
        put32(central, static_cast<std::uint32_t>(content.size()));
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central += name;
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint32_t>(entries.size()));
    put16(end, static_cast<std::uint32_t>(entries.size()));
    put32(end, static_cast<std::uint32_t>(central.size()));
    put32(end, static_cast<std::uint32_t>(local.size()));
    put16(end, static_cast<std::uint32_t>(comment.size()));
    return local + central + end + comment;
}

std::string moduleInfo(const std::string& module, const std::string& mainClass) {
    std::string out;
    auto put = [&out](std::uint32_t v, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto utf8 = [&](const std::string& text) {
        put(1, 1);
        put(static_cast<std::uint32_t>(text.size()), 2);
        out += text;
    };
    std::string internal = mainClass;
    for (char& c : internal)
        if (c == '.') c = '/';
    put(0xCAFEBABE, 4);
    put(0, 2);
    put(53, 2);
    put(mainClass.empty() ? 8 : 11, 2);  // constant pool count
    utf8("module-info");                 // 1
    put(7, 1), put(1, 2);                // 2: this class
    utf8("Module");                      // 3
    utf8(module);                        // 4
    put(19, 1), put(4, 2);               // 5: the module
    put(5, 1), put(0, 4), put(0, 4);     // 6 and 7: a long takes two entries
    if (!mainClass.empty()) {
        utf8("ModuleMainClass");  // 8
        utf8(internal);           // 9
        put(7, 1), put(9, 2);     // 10: the main class
    }
    put(0x8000, 2), put(2, 2), put(0, 2);  // access, this class, no super class
    put(0, 2), put(0, 2), put(0, 2);       // interfaces, fields, methods
    put(mainClass.empty() ? 1 : 2, 2);     // attributes
    put(3, 2), put(16, 4), put(5, 2);      // Module: its name, then flags, version and five empty tables
    for (int i = 0; i < 7; ++i) put(0, 2);
    if (!mainClass.empty()) put(8, 2), put(2, 4), put(10, 2);
    return out;
}

AppFolder::AppFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("kesto-check-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
}

AppFolder::~AppFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void AppFolder::write(const std::string& relative, const std::string& content) {
    fs::path target = path_ / relative;
    if (!relative.empty() && relative.back() == '/') {
        fs::create_directories(target);
        return;
    }
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << content;
}
