#include "base/code_page.h"

CodePage CodePage::singleByte() {
    CodePage cp;
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) cp.space[c] = true;
    return cp;
}

CodePage CodePage::japanese() {
    CodePage cp = singleByte();
    for (int b = 0x81; b <= 0x9F; ++b) cp.leadByte[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b) cp.leadByte[b] = true;
    return cp;
}

std::size_t findChar(const CodePage& cp, const std::string& text, char c, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = cp.next(text, i)) {
        if (text[i] == c) return i;
    }
    return std::string::npos;
}

std::size_t findLastChar(const CodePage& cp, const std::string& text, char c) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < text.size(); i = cp.next(text, i)) {
        if (text[i] == c) found = i;
    }
    return found;
}

std::size_t findText(const CodePage& cp, const std::string& text, const std::string& needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string::npos;
    for (std::size_t i = from; i < text.size(); i = cp.next(text, i)) {
        if (text.compare(i, needle.size(), needle) == 0) return i;
    }
    return std::string::npos;
}

std::string replaceChar(const CodePage& cp, std::string text, char from, char to) {
    for (std::size_t i = 0; i < text.size(); i = cp.next(text, i)) {
        if (text[i] == from) text[i] = to;
    }
    return text;
}

bool endsWithJar(const CodePage& cp, const std::string& text, std::size_t end) {
    if (end > text.size()) end = text.size();
    if (end < 4) return false;
    // The dot must start a character: a double-byte character's second
    // byte may look like one.
    std::size_t i = 0;
    while (i < end - 4) i = cp.next(text, i);
    if (i != end - 4) return false;
    for (std::size_t k = 0; k < 4; ++k) {
        char c = text[i + k];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != ".jar"[k]) return false;
    }
    return true;
}

std::string trimSpaces(const CodePage& cp, const std::string& text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t after = cp.next(text, i);
        bool single = after == i + 1;
        if (!(single && cp.isSpace(text[i]))) {
            if (begin == text.size()) begin = i;
            end = after;
        }
        i = after;
    }
    if (begin >= end) return std::string();
    return text.substr(begin, end - begin);
}
