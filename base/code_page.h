#pragma once
// The ANSI code page as plain values: which bytes lead a double-byte
// character and which single bytes the thread locale classes as space.
// Every scan of launcher text steps over double-byte characters whole, so
// the second byte of such a character is never taken for a backslash, a
// dot, a blank or a quote.
#include <array>
#include <cstddef>
#include <string>

struct CodePage {
    std::array<bool, 256> leadByte{};
    std::array<bool, 256> space{};

    bool isLeadByte(char c) const { return leadByte[static_cast<unsigned char>(c)]; }
    bool isSpace(char c) const { return space[static_cast<unsigned char>(c)]; }

    // Position of the character after the one that starts at i. A lead byte
    // at the very end of the text counts as a character of its own.
    std::size_t next(const std::string& text, std::size_t i) const {
        if (isLeadByte(text[i]) && i + 1 < text.size()) return i + 2;
        return i + 1;
    }

    // A single-byte code page whose space class is the C locale's
    // (blank, tab, line feed, vertical tab, form feed, carriage return).
    static CodePage singleByte();
    // Code page 932 (lead bytes 0x81-0x9F and 0xE0-0xFC), for tests and for
    // reasoning about double-byte text.
    static CodePage japanese();
};

// First position at or after `from` (a character boundary) where the
// single-byte character c starts; npos when there is none.
std::size_t findChar(const CodePage& cp, const std::string& text, char c, std::size_t from = 0);
// Last position where the single-byte character c starts; npos when none.
std::size_t findLastChar(const CodePage& cp, const std::string& text, char c);
// First position at or after `from` (a character boundary) where `needle`
// starts on a character boundary; npos when there is none.
std::size_t findText(const CodePage& cp, const std::string& text, const std::string& needle, std::size_t from = 0);
// Every single-byte `from` replaced by `to`.
std::string replaceChar(const CodePage& cp, std::string text, char from, char to);
// Whether the first `end` bytes of `text` (all of it when `end` is past its
// size) end in ".jar", letters in any case, the dot starting a character.
bool endsWithJar(const CodePage& cp, const std::string& text, std::size_t end = std::string::npos);
// Leading and trailing characters of the space class removed. A double-byte
// character is never space.
std::string trimSpaces(const CodePage& cp, const std::string& text);
