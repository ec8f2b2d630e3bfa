#include "tools/check/zip_directory.h"

#include "tools/check/module_descriptor.h"

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record may be followed by a comment of up to 65535 bytes.
constexpr std::size_t kEndSearch = kEndSize + 65535;

std::uint32_t le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le32(const std::string& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalSize = 30;

struct Entry {
    std::string name;
    std::uint32_t method, compressedSize, size;
    std::uint64_t localHeader;  // in the file, the shift of an appended archive applied
};

ZipResult readDirectory(std::uint64_t size, const ZipReadAt& readAt, std::vector<Entry>& entries,
                        std::string& error) {
    entries.clear();
    if (size < kEndSize) {
        error = "too short for a zip archive";
        return ZipResult::NotZip;
    }
    const std::uint64_t tailStart = size > kEndSearch ? size - kEndSearch : 0;
    std::string tail;
    if (!readAt(tailStart, static_cast<std::size_t>(size - tailStart), tail) || tail.size() != size - tailStart) {
        error = "cannot be read";
        return ZipResult::Malformed;
    }
    // The last end record whose comment reaches no further than the file.
    std::size_t end = std::string::npos;
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (le32(tail, at) == kEndSignature && at + kEndSize + le16(tail, at + 20) <= tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "no zip directory (not a jar)";
        return ZipResult::NotZip;
    }
    const std::uint32_t count = le16(tail, end + 10);
    const std::uint32_t directorySize = le32(tail, end + 12);
    const std::uint32_t directoryOffset = le32(tail, end + 16);
    const bool zip64Locator = end >= kZip64LocatorSize && le32(tail, end - kZip64LocatorSize) == kZip64LocatorSignature;
    if (zip64Locator || count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        error = "a zip64 archive, whose directory is not read here";
        return ZipResult::Zip64;
    }
    if (le16(tail, end + 4) != 0 || le16(tail, end + 6) != 0) {
        error = "a multi-part archive";
        return ZipResult::Malformed;
    }
    const std::uint64_t endOffset = tailStart + end;
    if (directorySize > endOffset) {
        error = "its directory is larger than the file";
        return ZipResult::Malformed;
    }
    // The directory lies just before the end record; its recorded offset is
    // from the archive's start, which differs when the archive follows an
    // exe whose offsets were not adjusted.
    const std::uint64_t directoryStart = endOffset - directorySize;
    const std::uint64_t shift = directoryStart - directoryOffset;
    if (static_cast<std::uint64_t>(count) * kCentralSize > directorySize) {
        error = "its directory is too small for its entry count";
        return ZipResult::Malformed;
    }
    std::string directory;
    if (!readAt(directoryStart, directorySize, directory) || directory.size() != directorySize) {
        error = "its directory cannot be read";
        return ZipResult::Malformed;
    }
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kCentralSize > directory.size() || le32(directory, at) != kCentralSignature) {
            error = "entry " + std::to_string(i + 1) + " of its directory is damaged";
            entries.clear();
            return ZipResult::Malformed;
        }
        const std::size_t nameLength = le16(directory, at + 28);
        const std::size_t record = kCentralSize + nameLength + le16(directory, at + 30) + le16(directory, at + 32);
        if (at + record > directory.size()) {
            error = "entry " + std::to_string(i + 1) + " of its directory runs past it";
            entries.clear();
            return ZipResult::Malformed;
        }
        entries.push_back({directory.substr(at + kCentralSize, nameLength), le16(directory, at + 10),
                           le32(directory, at + 20), le32(directory, at + 24), le32(directory, at + 42) + shift});
        at += record;
    }
    return ZipResult::Read;
}

}  // namespace

ZipResult readZipEntryNames(std::uint64_t size, const ZipReadAt& readAt, std::vector<std::string>& names,
                            std::string& error) {
    std::vector<Entry> entries;
    ZipResult result = readDirectory(size, readAt, entries, error);
    names.clear();
    for (Entry& entry : entries) names.push_back(std::move(entry.name));
    return result;
}

ZipResult readZipEntry(std::uint64_t size, const ZipReadAt& readAt, const std::string& name, std::size_t limit,
                       std::string& content, std::string& error) {
    content.clear();
    std::vector<Entry> entries;
    ZipResult result = readDirectory(size, readAt, entries, error);
    if (result != ZipResult::Read) return result;
    for (const Entry& entry : entries) {
        if (entry.name != name) continue;
        std::string header;
        if (!readAt(entry.localHeader, kLocalSize, header) || header.size() != kLocalSize ||
            le32(header, 0) != kLocalSignature) {
            error = name + ": its local header is damaged";
            return ZipResult::Malformed;
        }
        const std::uint64_t data = entry.localHeader + kLocalSize + le16(header, 26) + le16(header, 28);
        std::string packed;
        if (entry.compressedSize > limit * 2 + 1024 || !readAt(data, entry.compressedSize, packed) ||
            packed.size() != entry.compressedSize) {
            error = name + " cannot be read";
            return ZipResult::Malformed;
        }
        if (entry.method == 0 && packed.size() <= limit) {
            content = packed;
        } else if (entry.method != 8 || !inflateRaw(packed, limit, content) || content.size() != entry.size) {
            error = name + " cannot be inflated";
            return ZipResult::Malformed;
        }
        return ZipResult::Read;
    }
    error = name + " is not in it";
    return ZipResult::NoEntry;
}
