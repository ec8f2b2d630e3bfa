#pragma once
// A jar's manifest as the tools read it, to say what the launcher will find
// there: the "META-INF/MANIFEST.MF" entry of the zip's central directory,
// stored or deflated, and no more of it than the launcher itself reads.
// Every read is asked of `readAt`, so a file is never read whole and never
// past the sizes its records hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/common/zip_directory.h"

namespace tools {

// Reads `length` bytes at `offset` into `out`; false when they cannot be read.
using ReadAt = ZipReadAt;

// The most of a manifest that the launcher reads; a longer one gives it no
// main class.
constexpr std::size_t kManifestLimit = std::size_t(1) << 20;

enum class ManifestResult {
    Found,
    NoManifest,  // a zip without that entry
    TooLarge,    // longer than kManifestLimit
    Unreadable,  // no zip, or the entry cannot be read (`error` says why)
};

// The manifest of the zip of `size` bytes. A zip appended to other data (an
// exe) is read too, whether its offsets were made positions in the file or not.
ManifestResult readJarManifest(std::uint64_t size, const ReadAt& readAt, std::string& manifest, std::string& error);

// The main class that the launcher takes from the manifest of that zip when
// no "Main Class" is set, by the launcher's own manifest rules; false with
// `why` ("it has no manifest", ...) when it finds none there.
bool jarManifestMainClass(std::uint64_t size, const ReadAt& readAt, std::string& mainClass, std::string& why);

// The raw deflate stream `in` inflated into `out`; false when it is damaged,
// ends early or would give more than `limit` bytes.
bool inflateRaw(const std::string& in, std::size_t limit, std::string& out);

// Whether `name` is a class name the launcher can look up: Java identifiers
// (ASCII letters, digits, "_", "$" or any character outside ASCII) joined
// by ".".
bool isClassName(const std::string& name);

}  // namespace tools

// The content of the entry `name` of the zip of `size` bytes, stored or
// deflated, of at most `limit` bytes once inflated; NoEntry when it holds
// none of that name.
ZipResult readZipEntry(std::uint64_t size, const ZipReadAt& readAt, const std::string& name, std::size_t limit,
                       std::string& content, std::string& error);
