#include "tools/common/jar_manifest.h"

#include <algorithm>

#include "vmhost/application_jar.h"

namespace tools {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// A jar's directory of 65,535 entries with names of a few hundred bytes
// stays far below this; a record claiming more is not believed.
constexpr std::uint32_t kDirectoryLimit = 64u << 20;

std::uint32_t le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le32(const std::string& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// ---- inflate (RFC 1951) -----------------------------------------------------

struct BitReader {
    const std::string& in;
    std::size_t pos = 0;
    std::uint32_t buffer = 0;
    int count = 0;
    bool failed = false;

    std::uint32_t bits(int n) {
        while (count < n) {
            if (pos >= in.size()) {
                failed = true;
                return 0;
            }
            buffer |= std::uint32_t(static_cast<unsigned char>(in[pos++])) << count;
            count += 8;
        }
        std::uint32_t value = buffer & ((1u << n) - 1);
        buffer >>= n;
        count -= n;
        return value;
    }
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    short counts[16] = {};
    short symbols[288] = {};

    bool build(const short* lengths, int n) {
        std::fill(std::begin(counts), std::end(counts), 0);
        for (int s = 0; s < n; ++s) ++counts[lengths[s]];
        if (counts[0] == n) return true;  // no codes: decoding fails if asked
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = left * 2 - counts[len];
            if (left < 0) return false;  // over-subscribed
        }
        short offsets[16];
        offsets[1] = 0;
        for (int len = 1; len < 15; ++len) offsets[len + 1] = short(offsets[len] + counts[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s]) symbols[offsets[lengths[s]]++] = short(s);
        return true;
    }

    int decode(BitReader& r) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= int(r.bits(1));
            if (r.failed) return -1;
            int count = counts[len];
            if (code - count < first) return symbols[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

const short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const short kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const short kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const short kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool inflateCodes(BitReader& r, const Huffman& literals, const Huffman& distances, std::size_t limit,
                  std::string& out) {
    for (;;) {
        int symbol = literals.decode(r);
        if (symbol < 0) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            out += char(symbol);
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        if (symbol >= 29) return false;
        std::size_t length = std::size_t(kLengthBase[symbol]) + r.bits(kLengthExtra[symbol]);
        int d = distances.decode(r);
        if (d < 0 || d >= 30) return false;
        std::size_t distance = std::size_t(kDistanceBase[d]) + r.bits(kDistanceExtra[d]);
        if (r.failed || distance > out.size() || length > limit - std::min(limit, out.size())) return false;
        for (std::size_t i = 0; i < length; ++i) out += out[out.size() - distance];
    }
}

bool inflateDynamic(BitReader& r, std::size_t limit, std::string& out) {
    static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int literalCount = int(r.bits(5)) + 257, distanceCount = int(r.bits(5)) + 1, codeCount = int(r.bits(4)) + 4;
    if (r.failed || literalCount > 286 || distanceCount > 30) return false;
    short lengths[320] = {};
    for (int i = 0; i < codeCount; ++i) lengths[order[i]] = short(r.bits(3));
    Huffman lengthCode;
    if (r.failed || !lengthCode.build(lengths, 19)) return false;
    std::fill(std::begin(lengths), std::end(lengths), 0);
    for (int i = 0; i < literalCount + distanceCount;) {
        int symbol = lengthCode.decode(r);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = short(symbol);
            continue;
        }
        short value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + int(r.bits(2));
        } else if (symbol == 17) {
            repeat = 3 + int(r.bits(3));
        } else {
            repeat = 11 + int(r.bits(7));
        }
        if (r.failed || i + repeat > literalCount + distanceCount) return false;
        while (repeat--) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    Huffman literals, distances;
    return literals.build(lengths, literalCount) && distances.build(lengths + literalCount, distanceCount) &&
           inflateCodes(r, literals, distances, limit, out);
}

bool inflateFixed(BitReader& r, std::size_t limit, std::string& out) {
    static Huffman literals, distances;
    static const bool built = [] {
        short lengths[288];
        for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals.build(lengths, 288);
        std::fill(lengths, lengths + 30, short(5));
        distances.build(lengths, 30);
        return true;
    }();
    (void)built;
    return inflateCodes(r, literals, distances, limit, out);
}

bool inflateStored(BitReader& r, std::size_t limit, std::string& out) {
    r.buffer = 0;
    r.count = 0;  // a stored block starts on a byte
    if (r.pos + 4 > r.in.size()) return false;
    std::uint32_t length = le16(r.in, r.pos), complement = le16(r.in, r.pos + 2);
    r.pos += 4;
    if ((length ^ 0xFFFF) != complement || r.pos + length > r.in.size() ||
        length > limit - std::min(limit, out.size()))
        return false;
    out.append(r.in, r.pos, length);
    r.pos += length;
    return true;
}

}  // namespace

bool inflateRaw(const std::string& in, std::size_t limit, std::string& out) {
    out.clear();
    BitReader r{in};
    for (bool last = false; !last;) {
        last = r.bits(1) != 0;
        std::uint32_t type = r.bits(2);
        if (r.failed) return false;
        bool ok = type == 0 ? inflateStored(r, limit, out)
                  : type == 1 ? inflateFixed(r, limit, out)
                  : type == 2 ? inflateDynamic(r, limit, out)
                              : false;
        if (!ok || r.failed) return false;
    }
    return true;
}

ManifestResult readJarManifest(std::uint64_t size, const ReadAt& readAt, std::string& manifest, std::string& error) {
    manifest.clear();
    auto unreadable = [&](const std::string& why) {
        error = why;
        return ManifestResult::Unreadable;
    };
    if (size < kEndSize) return unreadable("too short for a zip archive");
    const std::uint64_t tailStart = size > kEndSize + 0xFFFF ? size - (kEndSize + 0xFFFF) : 0;
    std::string tail;
    if (!readAt(tailStart, std::size_t(size - tailStart), tail) || tail.size() != size - tailStart)
        return unreadable("cannot be read");
    std::size_t end = std::string::npos;
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (le32(tail, at) == kEndSignature && at + kEndSize + le16(tail, at + 20) <= tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return unreadable("no zip directory (not a jar)");
    const std::uint32_t count = le16(tail, end + 10), directorySize = le32(tail, end + 12),
                        directoryOffset = le32(tail, end + 16);
    const std::uint64_t endOffset = tailStart + end;
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return unreadable("a zip64 archive, whose directory is not read here");
    if (directorySize > endOffset || directorySize > kDirectoryLimit)
        return unreadable("its directory is larger than the file or any jar's");
    // As the launcher's readers do: the directory lies just before the end
    // record, and every recorded offset is off by as much as its own.
    const std::uint64_t directoryStart = endOffset - directorySize;
    const std::int64_t shift = std::int64_t(directoryStart) - std::int64_t(directoryOffset);
    std::string directory;
    if (!readAt(directoryStart, directorySize, directory) || directory.size() != directorySize)
        return unreadable("its directory cannot be read");
    static const std::string kName = "META-INF/MANIFEST.MF";
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kCentralSize > directory.size() || le32(directory, at) != kCentralSignature)
            return unreadable("entry " + std::to_string(i + 1) + " of its directory is damaged");
        const std::size_t nameLength = le16(directory, at + 28);
        const std::size_t record = kCentralSize + nameLength + le16(directory, at + 30) + le16(directory, at + 32);
        if (at + record > directory.size())
            return unreadable("entry " + std::to_string(i + 1) + " of its directory runs past it");
        if (directory.compare(at + kCentralSize, nameLength, kName) != 0) {
            at += record;
            continue;
        }
        const std::uint32_t method = le16(directory, at + 10), packed = le32(directory, at + 20),
                            unpacked = le32(directory, at + 24);
        const std::int64_t local = std::int64_t(le32(directory, at + 42)) + shift;
        std::string header;
        if (local < 0 || std::uint64_t(local) + kLocalSize > directoryStart ||
            !readAt(std::uint64_t(local), kLocalSize, header) || header.size() != kLocalSize ||
            le32(header, 0) != kLocalSignature)
            return unreadable("its manifest entry has no local header where its offset points");
        if (unpacked > kManifestLimit) return ManifestResult::TooLarge;
        const std::uint64_t data = std::uint64_t(local) + kLocalSize + le16(header, 26) + le16(header, 28);
        if (data + packed > directoryStart) return unreadable("its manifest entry runs past its data");
        std::string bytes;
        if (!readAt(data, packed, bytes) || bytes.size() != packed) return unreadable("its manifest cannot be read");
        if (method == 0) {
            if (packed > kManifestLimit) return ManifestResult::TooLarge;
            manifest = std::move(bytes);
            return ManifestResult::Found;
        }
        if (method != 8) return unreadable("its manifest is compressed by a method the tools do not read");
        std::string text;
        if (!inflateRaw(bytes, kManifestLimit, text)) {
            // Damaged, or longer than the launcher reads: tell which.
            std::string longer;
            if (inflateRaw(bytes, std::size_t(-1) / 2, longer) || longer.size() > kManifestLimit)
                return ManifestResult::TooLarge;
            return unreadable("its manifest does not inflate");
        }
        manifest = std::move(text);
        return ManifestResult::Found;
    }
    return ManifestResult::NoManifest;
}

bool jarManifestMainClass(std::uint64_t size, const ReadAt& readAt, std::string& mainClass, std::string& why) {
    mainClass.clear();
    std::string manifest, error;
    switch (readJarManifest(size, readAt, manifest, error)) {
        case ManifestResult::NoManifest:
            why = "it has no manifest (META-INF/MANIFEST.MF)";
            return false;
        case ManifestResult::TooLarge:
            why = "its manifest is longer than the " + std::to_string(kManifestLimit >> 20) +
                  " MB the launcher reads";
            return false;
        case ManifestResult::Unreadable:
            why = error;
            return false;
        case ManifestResult::Found:
            break;
    }
    if (!manifestMainClass(manifest, mainClass)) {
        why = "its manifest names no Main-Class";
        return false;
    }
    return true;
}

bool isClassName(const std::string& name) {
    bool start = true;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '.') {
            if (start) return false;
            start = true;
            continue;
        }
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && !start)) return false;
        start = false;
    }
    return !name.empty() && !start;
}

}  // namespace tools
