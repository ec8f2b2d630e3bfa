#include "settings/split_string.h"

std::vector<std::string> splitString(const CodePage& cp, const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = findText(cp, text, separator, pos);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(pos));
            return pieces;
        }
        pieces.push_back(text.substr(pos, at - pos));
        pos = at + separator.size();
        if (pos >= text.size()) return pieces;
    }
}
