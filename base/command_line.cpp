#include "base/command_line.h"

namespace {

template <class Text>
std::size_t skipBlanks(const Text& text, std::size_t k) {
    while (k < text.size() && text[k] == ' ') ++k;
    return k;
}

// The splitting rules over either text form; `find(c, from)` answers the
// next position of the single character c at or after `from`, or npos.
template <class Text, class Find>
void splitPieces(const Text& text, std::vector<Text>& list, Find find) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t k;
        if (text[i] == '"') {
            std::size_t j = find('"', i + 1);
            if (j == Text::npos) {
                list.push_back(text.substr(i + 1));
                return;
            }
            list.push_back(text.substr(i + 1, j - i - 1));
            k = skipBlanks(text, j + 1);
        } else {
            std::size_t j = find(' ', i);
            if (j == Text::npos) {
                list.push_back(text.substr(i));
                return;
            }
            list.push_back(text.substr(i, j - i));
            k = skipBlanks(text, j);
        }
        i = k;
    }
}

template <class Text>
std::vector<Text> withoutFirst(std::vector<Text> list) {
    if (!list.empty()) list.erase(list.begin());
    return list;
}

}  // namespace

// The program's name runs to the next quote when it begins with one, else
// to the first blank or tab, without escapes. Then blanks and tabs separate
// outside quotes; 2n backslashes before a quote are n backslashes and the
// quote opens or closes a quoted stretch, 2n+1 are n and a literal quote;
// other backslashes are ordinary; of a run of quotes every third is a
// literal one, as the system's own parser has it.
std::vector<std::u16string> standardArgumentsFromCommandLine(const std::u16string& text) {
    std::vector<std::u16string> list;
    const std::size_t n = text.size();
    auto blank = [&](std::size_t k) { return text[k] == ' ' || text[k] == '\t'; };
    std::size_t i = 0;
    if (n > 0 && text[0] == '"') {
        i = text.find('"', 1);
        i = i == std::u16string::npos ? n : i + 1;
    } else {
        while (i < n && !blank(i)) ++i;
    }
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) return list;
        std::u16string piece;
        int quotes = 0;  // 1 inside a quoted stretch
        std::size_t backslashes = 0;
        while (i < n && (quotes || !blank(i))) {
            const char16_t c = text[i++];
            if (c != '"') {
                backslashes = c == '\\' ? backslashes + 1 : 0;
                piece += c;
                continue;
            }
            piece.resize(piece.size() - (backslashes + 1) / 2);
            if (backslashes % 2)
                piece += c;
            else
                ++quotes;
            backslashes = 0;
            for (; i < n && text[i] == '"'; ++i) {
                if (++quotes == 3) {
                    piece += c;
                    quotes = 0;
                }
            }
            if (quotes == 2) quotes = 0;
        }
        list.push_back(std::move(piece));
    }
}

void splitArguments(const CodePage& cp, const std::string& text, std::vector<std::string>& list) {
    splitPieces(text, list, [&](char c, std::size_t from) { return findChar(cp, text, c, from); });
}

void splitArguments(const std::u16string& text, std::vector<std::u16string>& list) {
    splitPieces(text, list, [&](char16_t c, std::size_t from) { return text.find(c, from); });
}

std::vector<std::string> argumentsFromCommandLine(const CodePage& cp, const std::string& commandLine) {
    std::vector<std::string> list;
    splitArguments(cp, trimSpaces(cp, commandLine), list);
    return withoutFirst(std::move(list));
}

std::u16string wideSpacesOf(const CodePage& cp, const std::u16string& singleBytes) {
    std::u16string spaces;
    for (std::size_t b = 1; b < 256 && b < singleBytes.size(); ++b) {
        if (cp.space[b] && !cp.leadByte[b] && singleBytes[b] != 0) spaces += singleBytes[b];
    }
    return spaces;
}

std::vector<std::u16string> argumentsFromCommandLine(const std::u16string& spaces, const std::u16string& commandLine) {
    std::size_t begin = commandLine.find_first_not_of(spaces);
    std::vector<std::u16string> list;
    if (begin != std::u16string::npos) {
        std::size_t end = commandLine.find_last_not_of(spaces);
        splitArguments(commandLine.substr(begin, end - begin + 1), list);
    }
    return withoutFirst(std::move(list));
}

int findArgument(const std::vector<std::string>& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i);
    }
    return -1;
}
