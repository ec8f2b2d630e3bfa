#include "tools/brand/jar_overlay.h"

#include <algorithm>

#include "tools/brand/pe_image.h"

namespace jar {

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kDirectorySignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

bool signatureAt(const Bytes& b, size_t at, uint32_t signature) {
    uint32_t v;
    return read32(b, at, v) && v == signature;
}

// The zip whose end record is at `p`, or false with the reason it is none.
bool zipAt(const Bytes& file, size_t from, size_t p, bool commentMayEndEarly, ZipLayout& zip, std::string& error) {
    if (!signatureAt(file, p, kEndSignature) || !inRange(file, p, kEndRecordSize)) {
        error = "no zip end record";
        return false;
    }
    uint16_t disk = peek16(file, p + 4), directoryDisk = peek16(file, p + 6);
    uint16_t onDisk = peek16(file, p + 8), total = peek16(file, p + 10);
    uint32_t size = peek32(file, p + 12), offset = peek32(file, p + 16);
    uint16_t comment = peek16(file, p + 20);
    size_t commentEnd = p + kEndRecordSize + comment;
    if (commentEnd > file.size() || (!commentMayEndEarly && commentEnd != file.size())) {
        error = "the zip's end record does not reach the end of the file";
        return false;
    }
    if (total == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF ||
        (p >= 20 && signatureAt(file, p - 20, kZip64LocatorSignature))) {
        error = "a zip64 archive (over 65535 entries or 4 GB), which cannot be carried";
        return false;
    }
    if (disk != 0 || directoryDisk != 0 || onDisk != total) {
        error = "a zip split over several disks";
        return false;
    }
    if (size > p - from) {
        error = "the zip's central directory lies outside it";
        return false;
    }
    size_t start = p - size;
    zip.endRecord = p;
    zip.directoryOffset = offset;
    zip.directorySize = size;
    zip.entries = total;
    zip.commentLength = comment;
    zip.offsetShift = int64_t(start) - int64_t(offset);
    size_t q = start;
    for (uint16_t i = 0; i < total; ++i) {
        if (q + kDirectoryEntrySize > p || !signatureAt(file, q, kDirectorySignature)) {
            error = "the zip's central directory is damaged (entry " + std::to_string(i + 1) + ")";
            return false;
        }
        size_t next = q + kDirectoryEntrySize + peek16(file, q + 28) + peek16(file, q + 30) + peek16(file, q + 32);
        uint32_t written = peek32(file, q + 42);
        int64_t local = int64_t(written) + zip.offsetShift;
        if (next > p || written == 0xFFFFFFFF || local < int64_t(from) || uint64_t(local) + kLocalHeaderSize > start ||
            !signatureAt(file, size_t(local), kLocalSignature)) {
            error = "the zip's entry " + std::to_string(i + 1) + " has no local header where its offset points";
            return false;
        }
        q = next;
    }
    if (q != p) {
        error = "the zip's central directory holds more than its entries";
        return false;
    }
    return true;
}

// Adds `delta` to every offset the zip at `zip` holds, in `bytes`.
bool moveOffsets(Bytes& bytes, const ZipLayout& zip, int64_t delta, std::string& error) {
    auto moved = [&](uint32_t written, uint32_t& to) {
        int64_t v = int64_t(written) + delta;
        if (v < 0 || v > int64_t(0xFFFFFFFE)) {
            error = "the launcher and the jar together pass 4 GB, the most a zip's offsets reach";
            return false;
        }
        to = uint32_t(v);
        return true;
    };
    uint32_t value;
    size_t q = zip.endRecord - zip.directorySize;
    for (uint16_t i = 0; i < zip.entries; ++i) {
        if (!moved(peek32(bytes, q + 42), value)) return false;
        poke32(bytes, q + 42, value);
        q += kDirectoryEntrySize + peek16(bytes, q + 28) + peek16(bytes, q + 30) + peek16(bytes, q + 32);
    }
    if (!moved(zip.directoryOffset, value)) return false;
    poke32(bytes, zip.endRecord + 16, value);
    return true;
}

}  // namespace

bool findZip(const Bytes& file, size_t from, ZipLayout& zip, std::string& error, bool commentMayEndEarly) {
    error = "no zip end record";
    if (file.size() < kEndRecordSize || file.size() - kEndRecordSize < from) return false;
    // A comment reaches at most 65535 bytes; a signature after it adds as
    // much again at most.
    size_t window = kMaxComment + (commentMayEndEarly ? 0x10000 : 0);
    size_t last = file.size() - kEndRecordSize;
    size_t first = last - std::min(last - from, window);
    std::string reason;
    for (size_t p = last + 1; p-- > first;) {
        if (!signatureAt(file, p, kEndSignature)) continue;
        // The signature's bytes may also occur inside a comment or a
        // signature: only a record that describes a whole zip counts.
        if (zipAt(file, from, p, commentMayEndEarly, zip, reason)) return true;
        if (error == "no zip end record") error = reason;
    }
    return false;
}

bool placeJar(const Bytes& jar, uint64_t position, Bytes& placed, std::string& error) {
    ZipLayout zip;
    if (!findZip(jar, 0, zip, error)) {
        error = "not a jar: " + error;
        return false;
    }
    placed = jar;
    if (position > 0xFFFFFFFFu || !moveOffsets(placed, zip, zip.offsetShift + int64_t(position), error)) {
        error = "the launcher and the jar together pass 4 GB, the most a zip's offsets reach";
        placed.clear();
        return false;
    }
    return true;
}

bool takeJar(const Bytes& overlay, Bytes& jar, std::string& error) {
    ZipLayout zip;
    error.clear();
    if (!findZip(overlay, 0, zip, error)) {
        // An overlay without the record's signature is simply no jar.
        if (error == "no zip end record") error.clear();
        return false;
    }
    jar = overlay;
    if (!moveOffsets(jar, zip, zip.offsetShift, error)) {
        jar.clear();
        return false;
    }
    return true;
}

bool coverAppendedBytes(Bytes& file, size_t extra, std::string& error) {
    ZipLayout zip;
    if (!findZip(file, 0, zip, error)) return false;
    if (zip.commentLength + extra > kMaxComment) {
        error = "the zip comment cannot cover " + std::to_string(extra) + " more bytes (65535 at most)";
        return false;
    }
    poke16(file, zip.endRecord + 20, uint16_t(zip.commentLength + extra));
    return true;
}

bool bytesAfterComment(const Bytes& file, size_t& extra, std::string& error) {
    ZipLayout zip;
    if (!findZip(file, 0, zip, error, true)) return false;
    extra = file.size() - (zip.endRecord + kEndRecordSize + zip.commentLength);
    return true;
}

}  // namespace jar

size_t jar::imageEnd(const PeImage& image) {
    size_t end = 0;
    for (const PeSection& s : image.sections())
        if (s.rawSize) end = std::max(end, size_t(s.rawPointer) + s.rawSize);
    return end;
}

BrandResult brandWithJar(const Bytes& input, const BrandRequest& request, Bytes& output, std::string& error,
                         std::vector<std::string>* replaced) {
    output.clear();
    PeImage image;
    // What is no PE image, or is signed, brandExecutable refuses as it does.
    if (!image.parse(input, error) || image.isSigned()) return brandExecutable(input, request, output, error, replaced);
    size_t end = jar::imageEnd(image);
    Bytes carried;
    bool carries = false;
    if (end < input.size()) {
        carries = jar::takeJar(Bytes(input.begin() + end, input.end()), carried, error);
        if (!carries && request.jar) {
            error = "the input carries data after its image that is not a jar (" +
                    (error.empty() ? std::string("no zip end record") : error) + "): brand the plain launcher";
            return BrandResult::NotPeImage;
        }
        // A zip that is not taken for a jar (split, zip64, damaged) holds
        // positions in the file: moved with a grown image it would point
        // at the wrong bytes, and its offsets are not of a kind to be moved.
        if (!carries && !error.empty()) {
            error = "the input carries a zip after its image that cannot be taken for a jar (" + error +
                    "): branding would move it and break its offsets; brand the plain launcher";
            return BrandResult::NotPeImage;
        }
        // Data that is no jar stays where it is, as any other byte does.
        if (!carries) return brandExecutable(input, request, output, error, replaced);
    }
    const Bytes* jar = request.jar ? &*request.jar : carries ? &carried : nullptr;
    Bytes placed;
    // Checked before anything is branded: a jar that is no zip is refused
    // whatever else the request holds.
    if (request.jar && !jar::placeJar(*request.jar, 0, placed, error)) return BrandResult::BadJar;

    BrandResult result = brandExecutable(end < input.size() ? Bytes(input.begin(), input.begin() + end) : input,
                                         request, output, error, replaced);
    if (result != BrandResult::Branded || !jar) return result;
    if (!jar::placeJar(*jar, output.size(), placed, error)) {
        output.clear();
        return BrandResult::BadJar;
    }
    output.insert(output.end(), placed.begin(), placed.end());
    // The checksum covers the whole file, the jar included.
    PeImage branded;
    if (!branded.parse(output, error)) {
        output.clear();
        return BrandResult::NotPeImage;
    }
    poke32(output, branded.checksumOffset(), peChecksum(output, branded.checksumOffset()));
    if (replaced) replaced->push_back(request.jar ? "jar (" + std::to_string(jar->size()) + " bytes)" : "jar kept");
    return BrandResult::Branded;
}
