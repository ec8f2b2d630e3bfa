#include "instance/single_instance.h"

#include <cstring>

std::string channelName(const std::string& modulePath) {
    std::string name = modulePath;
    // Byte by byte: a trail byte 92 of a double-byte character is replaced
    // too, as every other build of the launcher does.
    for (char& c : name)
        if (c == '\\') c = '_';
    return name;
}

bool writeArguments(const std::vector<std::string>& arguments, unsigned char (&area)[kArgumentAreaSize]) {
    std::size_t needed = 1;
    for (const std::string& argument : arguments) {
        needed += argument.size() + 1;
        if (needed > kArgumentAreaSize) return false;
    }
    std::memset(area, 0, kArgumentAreaSize);
    unsigned char* out = area;
    for (const std::string& argument : arguments) {
        std::memcpy(out, argument.data(), argument.size());
        out += argument.size() + 1;
    }
    return true;
}

std::vector<std::string> readArguments(const unsigned char (&area)[kArgumentAreaSize]) {
    std::vector<std::string> list;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < kArgumentAreaSize; ++i) {
        if (area[i] != 0) continue;
        list.push_back(std::string(reinterpret_cast<const char*>(area) + start, i - start));
        if (area[i + 1] == 0) break;
        start = i + 1;
    }
    return list;
}

namespace {

void putWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t wordAt(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

std::string wideRecord(std::uint32_t threadId, const std::vector<std::u16string>& arguments) {
    std::u16string units;
    for (const std::u16string& argument : arguments) {
        units += argument;
        units += u'\0';
    }
    std::string record;
    putWord(record, threadId);
    putWord(record, 0);
    putWord(record, static_cast<std::uint32_t>(units.size()));
    for (char16_t unit : units) {
        record += static_cast<char>(unit & 0xFF);
        record += static_cast<char>(unit >> 8);
    }
    return record;
}

bool readWideRecord(const unsigned char* bytes, std::size_t size, std::uint32_t threadId,
                    std::vector<std::u16string>& arguments) {
    if (size < kWideRecordHeaderSize || wordAt(bytes) != threadId) return false;
    std::uint32_t count = wordAt(bytes + 8);
    if (count > kWideRecordUnitLimit || count > (size - kWideRecordHeaderSize) / 2) return false;
    const unsigned char* units = bytes + kWideRecordHeaderSize;
    // The mapping is made for the record alone: what follows it was written
    // by someone else.
    for (std::size_t i = kWideRecordHeaderSize + 2 * std::size_t(count); i < size; ++i)
        if (bytes[i]) return false;
    // Every argument ends in its zero unit: a list cut short is no list.
    if (count > 0 && (units[2 * (count - 1)] | units[2 * (count - 1) + 1]) != 0) return false;
    arguments.clear();
    std::u16string current;
    for (std::uint32_t i = 0; i < count; ++i) {
        char16_t unit = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
        if (unit != 0) {
            current += unit;
            continue;
        }
        arguments.push_back(current);
        current.clear();
    }
    return true;
}
