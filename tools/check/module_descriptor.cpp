#include "tools/check/module_descriptor.h"

#include <cstdint>
#include <vector>

namespace {

// ---- DEFLATE (RFC 1951) ----------------------------------------------------

class BitInput {
public:
    explicit BitInput(const std::string& in) : in_(in) {}
    // `count` bits, least significant first; 0 once the input is used up (then `failed`).
    unsigned bits(int count) {
        std::uint32_t value = buffer_;
        while (held_ < count) {
            if (at_ >= in_.size()) {
                failed = true;
                return 0;
            }
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[at_++])) << held_;
            held_ += 8;
        }
        buffer_ = value >> count;
        held_ -= count;
        return value & ((1u << count) - 1);
    }
    // A stored block starts on a byte boundary.
    void alignToByte() {
        buffer_ = 0;
        held_ = 0;
    }
    bool byte(unsigned char& out) {
        if (at_ >= in_.size()) return failed = true, false;
        out = static_cast<unsigned char>(in_[at_++]);
        return true;
    }
    bool failed = false;

private:
    const std::string& in_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int held_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    std::uint16_t count[16] = {};
    std::vector<std::uint16_t> symbol;

    // False for an over-subscribed set of lengths.
    bool build(const std::uint8_t* lengths, int n) {
        symbol.assign(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        count[0] = 0;
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = (left << 1) - count[len];
            if (left < 0) return false;
        }
        std::uint16_t offset[16] = {};
        for (int len = 1; len < 15; ++len) offset[len + 1] = offset[len] + count[len];
        for (int i = 0; i < n; ++i)
            if (lengths[i]) symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
        return true;
    }

    int decode(BitInput& input) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= static_cast<int>(input.bits(1));
            const int n = count[len];
            if (code - n < first) return symbol[static_cast<std::size_t>(index + code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                             33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                             1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool inflateBlock(BitInput& input, const Huffman& lengths, const Huffman& distances, std::size_t limit,
                  std::string& out) {
    for (;;) {
        int symbol = lengths.decode(input);
        if (symbol < 0 || input.failed) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            out += static_cast<char>(symbol);
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        if (symbol >= 29) return false;
        const std::size_t length = kLengthBase[symbol] + input.bits(kLengthExtra[symbol]);
        const int d = distances.decode(input);
        if (d < 0 || d >= 30) return false;
        const std::size_t distance = kDistanceBase[d] + input.bits(kDistanceExtra[d]);
        if (input.failed || distance > out.size() || out.size() + length > limit) return false;
        for (std::size_t i = 0; i < length; ++i) out += out[out.size() - distance];
    }
}

bool dynamicCodes(BitInput& input, Huffman& lengths, Huffman& distances) {
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literalCount = static_cast<int>(input.bits(5)) + 257;
    const int distanceCount = static_cast<int>(input.bits(5)) + 1;
    const int codeCount = static_cast<int>(input.bits(4)) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    std::uint8_t sizes[320] = {};
    for (int i = 0; i < codeCount; ++i) sizes[kOrder[i]] = static_cast<std::uint8_t>(input.bits(3));
    Huffman code;
    if (!code.build(sizes, 19)) return false;
    int at = 0;
    while (at < literalCount + distanceCount) {
        int symbol = code.decode(input);
        if (symbol < 0 || input.failed) return false;
        if (symbol < 16) {
            sizes[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        int times;
        if (symbol == 16) {
            if (at == 0) return false;
            repeated = sizes[at - 1];
            times = 3 + static_cast<int>(input.bits(2));
        } else {
            times = symbol == 17 ? 3 + static_cast<int>(input.bits(3)) : 11 + static_cast<int>(input.bits(7));
        }
        if (at + times > literalCount + distanceCount) return false;
        while (times--) sizes[at++] = repeated;
    }
    return lengths.build(sizes, literalCount) && distances.build(sizes + literalCount, distanceCount);
}

// ---- class files -------------------------------------------------------------

class ClassInput {
public:
    explicit ClassInput(const std::string& bytes) : bytes_(bytes) {}
    std::uint32_t u(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            if (at_ >= bytes_.size()) return failed = true, 0;
            value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
        }
        return value;
    }
    void skip(std::size_t count) {
        if (count > bytes_.size() - at_) failed = true;
        at_ = failed ? bytes_.size() : at_ + count;
    }
    std::string text(std::size_t count) {
        if (count > bytes_.size() - at_) return failed = true, std::string();
        std::string out = bytes_.substr(at_, count);
        at_ += count;
        return out;
    }
    bool failed = false;

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

struct Constant {
    std::uint8_t tag = 0;
    std::uint16_t index = 0;  // Class, Module: the name's Utf8
    std::string text;         // Utf8
};

// The Utf8 text that the Class or Module constant `index` names.
std::string nameOf(const std::vector<Constant>& pool, std::uint32_t index) {
    if (index == 0 || index >= pool.size() || pool[index].index >= pool.size()) return std::string();
    return pool[pool[index].index].tag == 1 ? pool[pool[index].index].text : std::string();
}

}  // namespace

bool inflateRaw(const std::string& in, std::size_t limit, std::string& out) {
    out.clear();
    BitInput input(in);
    bool last = false;
    while (!last) {
        last = input.bits(1) != 0;
        const unsigned type = input.bits(2);
        if (input.failed) return false;
        if (type == 0) {
            input.alignToByte();
            unsigned char b[4];
            for (unsigned char& c : b)
                if (!input.byte(c)) return false;
            const unsigned length = b[0] | b[1] << 8;
            if ((length ^ (b[2] | b[3] << 8)) != 0xFFFF || out.size() + length > limit) return false;
            for (unsigned i = 0; i < length; ++i) {
                unsigned char c;
                if (!input.byte(c)) return false;
                out += static_cast<char>(c);
            }
        } else if (type == 1) {
            static Huffman fixedLengths, fixedDistances;
            if (fixedLengths.symbol.empty()) {
                std::uint8_t sizes[288];
                for (int i = 0; i < 288; ++i) sizes[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                fixedLengths.build(sizes, 288);
                std::uint8_t five[30];
                for (std::uint8_t& s : five) s = 5;
                fixedDistances.build(five, 30);
            }
            if (!inflateBlock(input, fixedLengths, fixedDistances, limit, out)) return false;
        } else if (type == 2) {
            Huffman lengths, distances;
            if (!dynamicCodes(input, lengths, distances) || !inflateBlock(input, lengths, distances, limit, out))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool readModuleDescriptor(const std::string& classFile, ModuleDescriptor& out) {
    out = ModuleDescriptor();
    ClassInput input(classFile);
    if (input.u(4) != 0xCAFEBABE) return false;
    input.skip(4);  // the class file version
    const std::uint32_t count = input.u(2);
    std::vector<Constant> pool(count);
    for (std::uint32_t i = 1; i < count && !input.failed; ++i) {
        Constant& c = pool[i];
        c.tag = static_cast<std::uint8_t>(input.u(1));
        switch (c.tag) {
            case 1:
                c.text = input.text(input.u(2));
                break;
            case 7:
            case 19:
                c.index = static_cast<std::uint16_t>(input.u(2));
                break;
            case 8:
            case 16:
            case 20:
                input.skip(2);
                break;
            case 15:
                input.skip(3);
                break;
            case 3:
            case 4:
            case 9:
            case 10:
            case 11:
            case 12:
            case 17:
            case 18:
                input.skip(4);
                break;
            case 5:
            case 6:
                input.skip(8);
                ++i;  // a long or double takes two entries
                break;
            default:
                return false;
        }
    }
    input.skip(6);  // access flags, this class, super class
    input.skip(2 * input.u(2));
    // Fields and methods (a module-info has none), then the class's attributes.
    for (int members = 0; members < 2 && !input.failed; ++members) {
        for (std::uint32_t n = input.u(2); n > 0 && !input.failed; --n) {
            input.skip(6);
            for (std::uint32_t a = input.u(2); a > 0 && !input.failed; --a) {
                input.skip(2);
                input.skip(input.u(4));
            }
        }
    }
    for (std::uint32_t a = input.u(2); a > 0 && !input.failed; --a) {
        const std::uint32_t nameIndex = input.u(2);
        const std::uint32_t length = input.u(4);
        const std::string name = nameIndex < pool.size() && pool[nameIndex].tag == 1 ? pool[nameIndex].text : "";
        if (name == "Module" || name == "ModuleMainClass") {
            std::string value = nameOf(pool, input.u(2));
            input.skip(length - 2);
            if (name == "Module") {
                out.name = value;
            } else {
                for (char& ch : value)
                    if (ch == '/') ch = '.';
                out.mainClass = value;
            }
        } else {
            input.skip(length);
        }
    }
    return !input.failed && !out.name.empty();
}
