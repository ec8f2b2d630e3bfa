#pragma once
// Reading a fuzzer's bytes as the values a target needs, and the property
// check that stops the run with a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/code_page.h"

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint64_t number(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | byte();
        return value;
    }
    // A text up to the next byte `end` (dropped) or the end of the input.
    std::string text(char end = '\n') {
        std::string out;
        while (at_ < size_ && static_cast<char>(data_[at_]) != end) out += static_cast<char>(data_[at_++]);
        if (at_ < size_) ++at_;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return out;
    }
    // The code page a target scans with: the first byte's low bit picks the
    // single-byte one or code page 932.
    CodePage codePage() { return (byte() & 1) ? CodePage::japanese() : CodePage::singleByte(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Whether `text` ends inside a double-byte character: a lead byte whose
// second byte is missing.
inline bool endsInLeadByte(const CodePage& cp, const std::string& text) {
    std::size_t i = 0;
    bool lone = false;
    while (i < text.size()) {
        lone = cp.isLeadByte(text[i]) && i + 1 == text.size();
        i = cp.next(text, i);
    }
    return lone;
}

// Whether the last character of a non-empty `text` is a single byte.
inline bool endsInSingleByte(const CodePage& cp, const std::string& text) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i = cp.next(text, i)) last = i;
    return !text.empty() && last + 1 == text.size();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
