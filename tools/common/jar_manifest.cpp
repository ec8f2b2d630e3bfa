/*
 * Pulls one named entry out of a zip and unpacks it with a small deflate decoder, then builds on
 * that to answer which main class a jar names. readEntry does the shared work: it finds the entry
 * through the central directory, checks the local header, reads the packed bytes through `readAt`
 * and hands deflated data to inflateRaw. There a single BitReader passes from block to block, so
 * each block decoder must leave it exactly where the next block begins. The growing output is also
 * the history that later blocks copy from.
 */
#include "tools/common/jar_manifest.h"

#include <algorithm>

#include "tools/common/zip_directory.h"
#include "vmhost/application_jar.h"

namespace tools {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
// The fixed parts of a central and a local record; the entry's name starts right behind them.
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

// ---- inflate (RFC 1951) -----------------------------------------------------

struct BitReader {
    // Held by reference, so the input must outlive the reader.
    const std::string& in;
    std::size_t pos = 0;
    std::uint32_t buffer = 0;
    int count = 0;
    // Stays set once the input has run out, so callers may make several reads and check it once
    // afterwards.
    bool failed = false;

    // Takes the lowest bits first. With the byte 0x05 loaded, bits(1) gives 1 and a following
    // bits(2) gives 2. Bytes are loaded only on demand, so fewer than 8 bits are left over after a
    // successful call; inflateStored relies on that.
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
    // counts[0] tallies the symbols that have no code. The 288 symbols below are the size of the
    // fixed literal alphabet, the largest one built here.
    short counts[16] = {};
    short symbols[288] = {};

    bool build(const short* lengths, int n) {
        std::fill(std::begin(counts), std::end(counts), 0);
        for (int s = 0; s < n; ++s) ++counts[lengths[s]];
        if (counts[0] == n) return true;  // no codes: decoding fails if asked
        // `left` is the number of codes still free at each length. Three codes of length 1 give 2
        // - 3 = -1 and are refused. A remainder above zero is accepted, which the fixed distance
        // code needs, as it uses 30 of 32 codes.
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = left * 2 - counts[len];
            if (left < 0) return false;  // over-subscribed
        }
        short offsets[16];
        // offsets[len] is where the symbols of that length start. One code of length 1 and two of
        // length 2 give offsets 0 and 1. Filling in rising symbol order keeps the canonical order
        // within a length.
        offsets[1] = 0;
        for (int len = 1; len < 15; ++len) offsets[len + 1] = short(offsets[len] + counts[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s]) symbols[offsets[lengths[s]]++] = short(s);
        return true;
    }

    // Reads one bit at a time, with `first` the lowest code of the current length and `index` the
    // position of its symbol. With one code of length 1 and two of length 2, the bits 1, 1 go past
    // length 1 (first becomes 2, index 1), then code 3 selects symbols[1 + (3 - 2)], the last one.
    // Returns -1 at the end of the input or for a bit pattern without a symbol.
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
        // Length symbols start at 257. Symbol 266 becomes index 9: base 13 plus one extra bit, so
        // a length of 13 or 14.
        symbol -= 257;
        if (symbol >= 29) return false;
        std::size_t length = std::size_t(kLengthBase[symbol]) + r.bits(kLengthExtra[symbol]);
        int d = distances.decode(r);
        if (d < 0 || d >= 30) return false;
        std::size_t distance = std::size_t(kDistanceBase[d]) + r.bits(kDistanceExtra[d]);
        // The distance may not reach back before the start of the output. Taking the minimum keeps
        // the subtraction from wrapping below zero.
        if (r.failed || distance > out.size() || length > limit - std::min(limit, out.size())) return false;
        // Copied byte by byte because source and target may overlap: distance 1 with length 5
        // repeats the last byte five times, reading bytes this same loop has just added.
        for (std::size_t i = 0; i < length; ++i) out += out[out.size() - distance];
    }
}

bool inflateDynamic(BitReader& r, std::size_t limit, std::string& out) {
    // The order in which the stream sends the lengths of the code-length code; those beyond
    // codeCount stay 0.
    static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int literalCount = int(r.bits(5)) + 257, distanceCount = int(r.bits(5)) + 1, codeCount = int(r.bits(4)) + 4;
    if (r.failed || literalCount > 286 || distanceCount > 30) return false;
    // Room for both alphabets in one run, at most 286 + 30 = 316 lengths. It first serves for the
    // 19 lengths of the code-length code and is cleared before reuse.
    short lengths[320] = {};
    for (int i = 0; i < codeCount; ++i) lengths[order[i]] = short(r.bits(3));
    Huffman lengthCode;
    if (r.failed || !lengthCode.build(lengths, 19)) return false;
    std::fill(std::begin(lengths), std::end(lengths), 0);
    // Literal and distance lengths are one sequence, so a repeat may run from the first into the
    // second. Symbol 16 repeats the previous length 3 to 6 times, while 17 and 18 write runs of 3
    // to 10 and 11 to 138 zeros.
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
    // The fixed tables are filled once, by the initializer of this static, and are only read
    // afterwards.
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
    // Fewer than 8 unread bits can be left here, all from the byte before `pos`, so dropping them
    // skips just the padding.
    r.buffer = 0;
    r.count = 0;  // a stored block starts on a byte
    if (r.pos + 4 > r.in.size()) return false;
    std::uint32_t length = zipField16(r.in, r.pos), complement = zipField16(r.in, r.pos + 2);
    r.pos += 4;
    // The length is sent twice, the second time with its 16 bits inverted; a mismatch means the
    // data is damaged.
    if ((length ^ 0xFFFF) != complement || r.pos + length > r.in.size() ||
        length > limit - std::min(limit, out.size()))
        return false;
    out.append(r.in, r.pos, length);
    r.pos += length;
    return true;
}

}  // namespace

// On failure `out` keeps what was inflated up to that point, and readEntry uses its size to tell
// an overlong entry from a damaged one. Bytes after the final block are ignored.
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

namespace {

// The entry `kName` of the zip, stored or deflated, of at most `limit` bytes;
// NoManifest when there is none of that name.
ManifestResult readEntry(std::uint64_t size, const ReadAt& readAt, const std::string& name, std::size_t limit,
                         std::string& manifest, std::string& error) {
    manifest.clear();
    ZipDirectory directory;
    if (readZipDirectory(size, readAt, directory, error) != ZipResult::Read) return ManifestResult::Unreadable;
    // Stays npos when no name matches, which separates a missing entry from a directory that
    // cannot be walked.
    std::size_t found = std::string::npos;
    if (!forEachZipEntry(directory, error, [&](std::size_t at, std::size_t nameLength) {
            if (nameLength != name.size() || directory.bytes.compare(at + kCentralSize, nameLength, name) != 0)
                return true;
            found = at;
            return false;
        }))
        return ManifestResult::Unreadable;
    if (found == std::string::npos) return ManifestResult::NoManifest;
    // As the launcher's readers do: every recorded offset is off by as much
    // as the directory's own.
    const std::string& entry = directory.bytes;
    const std::uint32_t method = zipField16(entry, found + 10), packed = zipField32(entry, found + 20),
                        unpacked = zipField32(entry, found + 24);
    // Signed, so that a sum below zero can be refused before it is used as a position.
    const std::int64_t local = std::int64_t(zipField32(entry, found + 42)) + directory.shift;
    std::string header;
    auto unreadable = [&](const std::string& why) {
        error = why;
        return ManifestResult::Unreadable;
    };
    if (local < 0 || std::uint64_t(local) + kLocalSize > directory.start ||
        !readAt(std::uint64_t(local), kLocalSize, header) || header.size() != kLocalSize ||
        zipField32(header, 0) != kLocalSignature)
        return unreadable("its manifest entry has no local header where its offset points");
    // Refuses by the recorded size before the data is read. That size is not relied on later: the
    // stored and the deflated path each apply the limit again.
    if (unpacked > limit) return ManifestResult::TooLarge;
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the central one. A header at 0 with a 20-byte name and no extra field puts the data at 30 +
    // 20 = 50.
    const std::uint64_t data = std::uint64_t(local) + kLocalSize + zipField16(header, 26) + zipField16(header, 28);
    if (data + packed > directory.start) return unreadable("its manifest entry runs past its data");
    std::string bytes;
    if (!readAt(data, packed, bytes) || bytes.size() != packed) return unreadable("its manifest cannot be read");
    if (method == 0) {
        if (packed > limit) return ManifestResult::TooLarge;
        manifest = std::move(bytes);
        return ManifestResult::Found;
    }
    if (method != 8) return unreadable("its manifest is compressed by a method the tools do not read");
    std::string text;
    if (!inflateRaw(bytes, limit, text)) {
        // Damaged, or longer than the launcher reads: tell which.
        std::string longer;
        if (inflateRaw(bytes, std::size_t(-1) / 2, longer) || longer.size() > limit)
            return ManifestResult::TooLarge;
        return unreadable("its manifest does not inflate");
    }
    manifest = std::move(text);
    return ManifestResult::Found;
}

}  // namespace

ManifestResult readJarManifest(std::uint64_t size, const ReadAt& readAt, std::string& manifest, std::string& error) {
    return readEntry(size, readAt, "META-INF/MANIFEST.MF", kManifestLimit, manifest, error);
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
    // A manifest that was read in full can still fail here, and gets a reason of its own.
    if (!manifestMainClass(manifest, mainClass)) {
        why = "its manifest names no Main-Class";
        return false;
    }
    return true;
}

// `start` is true where a new part of the name must begin. That refuses "a..b" at the second dot,
// "a.1b" at the digit, and "a." at the end because no part followed. Bytes from 0x80 up pass
// without being decoded, so UTF-8 is not checked.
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

// Translates readEntry's results for callers that know only ZipResult. An entry over the limit
// counts as Malformed, with an error naming the limit; for an unreadable one the error set by
// readEntry is kept.
ZipResult readZipEntry(std::uint64_t size, const ZipReadAt& readAt, const std::string& name, std::size_t limit,
                       std::string& content, std::string& error) {
    switch (tools::readEntry(size, readAt, name, limit, content, error)) {
        case tools::ManifestResult::Found:
            return ZipResult::Read;
        case tools::ManifestResult::NoManifest:
            error = name + " is not in it";
            return ZipResult::NoEntry;
        case tools::ManifestResult::TooLarge:
            error = name + " is larger than " + std::to_string(limit) + " bytes";
            return ZipResult::Malformed;
        case tools::ManifestResult::Unreadable:
            break;
    }
    return ZipResult::Malformed;
}
