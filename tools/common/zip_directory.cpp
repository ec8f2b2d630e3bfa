#include "tools/common/zip_directory.h"

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record may be followed by a comment of up to 65535 bytes.
constexpr std::size_t kEndSearch = kEndSize + 65535;
// A jar's directory of 65,535 entries with names of a few hundred bytes
// stays far below this; a record claiming more is not believed.
constexpr std::uint32_t kDirectoryLimit = 64u << 20;

}  // namespace

ZipResult readZipDirectory(std::uint64_t size, const ZipReadAt& readAt, ZipDirectory& directory, std::string& error) {
    directory = ZipDirectory();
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
        if (zipField32(tail, at) == kEndSignature && at + kEndSize + zipField16(tail, at + 20) <= tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "no zip directory (not a jar)";
        return ZipResult::NotZip;
    }
    const std::uint32_t count = zipField16(tail, end + 10);
    const std::uint32_t directorySize = zipField32(tail, end + 12);
    const std::uint32_t directoryOffset = zipField32(tail, end + 16);
    const bool zip64Locator =
        end >= kZip64LocatorSize && zipField32(tail, end - kZip64LocatorSize) == kZip64LocatorSignature;
    if (zip64Locator || count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        error = "a zip64 archive, whose directory is not read here";
        return ZipResult::Zip64;
    }
    if (zipField16(tail, end + 4) != 0 || zipField16(tail, end + 6) != 0) {
        error = "a multi-part archive";
        return ZipResult::Malformed;
    }
    const std::uint64_t endOffset = tailStart + end;
    if (directorySize > endOffset || directorySize > kDirectoryLimit) {
        error = "its directory is larger than the file or any jar's";
        return ZipResult::Malformed;
    }
    if (static_cast<std::uint64_t>(count) * kCentralSize > directorySize) {
        error = "its directory is too small for its entry count";
        return ZipResult::Malformed;
    }
    // The directory lies just before the end record.
    directory.start = endOffset - directorySize;
    directory.shift = std::int64_t(directory.start) - std::int64_t(directoryOffset);
    directory.entries = count;
    if (!readAt(directory.start, directorySize, directory.bytes) || directory.bytes.size() != directorySize) {
        error = "its directory cannot be read";
        return ZipResult::Malformed;
    }
    return ZipResult::Read;
}

bool forEachZipEntry(const ZipDirectory& directory, std::string& error,
                     const std::function<bool(std::size_t at, std::size_t nameLength)>& visit) {
    const std::string& bytes = directory.bytes;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < directory.entries; ++i) {
        if (at + kCentralSize > bytes.size() || zipField32(bytes, at) != kCentralSignature) {
            error = "entry " + std::to_string(i + 1) + " of its directory is damaged";
            return false;
        }
        const std::size_t nameLength = zipField16(bytes, at + 28);
        const std::size_t record =
            kCentralSize + nameLength + zipField16(bytes, at + 30) + zipField16(bytes, at + 32);
        if (at + record > bytes.size()) {
            error = "entry " + std::to_string(i + 1) + " of its directory runs past it";
            return false;
        }
        if (!visit(at, nameLength)) return true;
        at += record;
    }
    return true;
}

ZipResult readZipEntryNames(std::uint64_t size, const ZipReadAt& readAt, std::vector<std::string>& names,
                            std::string& error) {
    names.clear();
    ZipDirectory directory;
    ZipResult result = readZipDirectory(size, readAt, directory, error);
    if (result != ZipResult::Read) return result;
    if (!forEachZipEntry(directory, error, [&](std::size_t at, std::size_t nameLength) {
            names.push_back(directory.bytes.substr(at + kCentralSize, nameLength));
            return true;
        })) {
        names.clear();
        return ZipResult::Malformed;
    }
    return ZipResult::Read;
}
