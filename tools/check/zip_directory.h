#pragma once
// The names in a zip archive's (a jar's) central directory: enough to tell
// whether a class is in it, without reading or inflating any entry.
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

// The entry names of the archive of `size` bytes, in directory order. An
// archive that is appended to other data (an exe) is read too. The work is
// bounded by the size of the directory, itself bounded by the archive's;
// `error` says what is wrong unless the answer is Read.
ZipResult readZipEntryNames(std::uint64_t size, const ZipReadAt& readAt, std::vector<std::string>& names,
                            std::string& error);

// The content of the entry `name`, stored or deflated, of at most `limit`
// bytes (once inflated).
ZipResult readZipEntry(std::uint64_t size, const ZipReadAt& readAt, const std::string& name, std::size_t limit,
                       std::string& content, std::string& error);
