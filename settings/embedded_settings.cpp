#include "settings/embedded_settings.h"

#include "settings/split_string.h"

namespace {

// Control characters, the blank and every byte from 0x80 up do not count
// for the header test (the byte is taken as a signed value).
bool isSignificant(char c) { return static_cast<signed char>(c) > 32; }

}  // namespace

void EmbeddedSettings::parse(const CodePage& cp, const std::string& text) {
    sections.clear();
    EmbeddedSection* current = nullptr;
    for (const std::string& line : splitString(cp, text, "\r\n")) {
        if (line.empty()) continue;

        std::size_t first = std::string::npos;
        std::size_t last = std::string::npos;
        for (std::size_t i = 0; i < line.size(); i = cp.next(line, i)) {
            if (cp.next(line, i) != i + 1 || !isSignificant(line[i])) continue;
            if (first == std::string::npos) first = i;
            last = i;
        }
        if (first != std::string::npos && last > first && line[first] == '[' && line[last] == ']') {
            sections.push_back(EmbeddedSection{line.substr(first + 1, last - first - 1), {}});
            current = &sections.back();
            continue;
        }

        std::size_t equals = findChar(cp, line, '=');
        if (equals == std::string::npos || current == nullptr) continue;
        current->entries.push_back(
            EmbeddedEntry{trimSpaces(cp, line.substr(0, equals)), trimSpaces(cp, line.substr(equals + 1))});
    }
}
