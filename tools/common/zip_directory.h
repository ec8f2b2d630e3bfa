#pragma once
// A zip archive's (a jar's) central directory, read as the tools need it:
// the names in it, enough to tell whether a class is there, and the
// directory itself for a reader of one entry. No entry is inflated here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ZipResult {
    Read,
    NotZip,     // no end-of-central-directory record
    Zip64,      // the directory is described by zip64 records, which are not read
    Malformed,  // the records do not hold together
    NoEntry,    // readZipEntry: the archive holds no entry of that name
};

// Reads `length` bytes at `offset` of the archive into `out`; false when
// they cannot be read.
using ZipReadAt = std::function<bool(std::uint64_t offset, std::size_t length, std::string& out)>;

// The central directory as it lies before the end record. The offsets its
// entries hold are from the archive's start: `shift` is what they lack to
// be positions in the file (an archive appended to an exe whose offsets
// were never adjusted).
struct ZipDirectory {
    std::string bytes;
    std::uint32_t entries = 0;
    std::uint64_t start = 0;  // its position in the file
    std::int64_t shift = 0;
};

// The directory of the archive of `size` bytes, which may follow other
// data. Bounded by the directory's size, itself bounded by the archive's
// and by any jar's; `error` says what is wrong unless the answer is Read.
ZipResult readZipDirectory(std::uint64_t size, const ZipReadAt& readAt, ZipDirectory& directory, std::string& error);

// Steps through the directory's entries: `visit(at, nameLength)` for each,
// `at` the offset of its record in `directory.bytes`; false from `visit`
// stops. False with `error` when a record is damaged or runs past the
// directory.
bool forEachZipEntry(const ZipDirectory& directory, std::string& error,
                     const std::function<bool(std::size_t at, std::size_t nameLength)>& visit);

// The entry names of the archive of `size` bytes, in directory order.
ZipResult readZipEntryNames(std::uint64_t size, const ZipReadAt& readAt, std::vector<std::string>& names,
                            std::string& error);

// Little-endian fields of zip records.
inline std::uint32_t zipField16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t zipField32(const std::string& b, std::size_t at) {
    return zipField16(b, at) | (zipField16(b, at + 2) << 16);
}
