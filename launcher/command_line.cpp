#include "launcher/command_line.h"

namespace {

std::size_t skipBlanks(const std::string& text, std::size_t k) {
    while (k < text.size() && text[k] == ' ') ++k;
    return k;
}

}  // namespace

void splitArguments(const CodePage& cp, const std::string& text, std::vector<std::string>& list) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t k;
        if (text[i] == '"') {
            std::size_t j = findChar(cp, text, '"', i + 1);
            if (j == std::string::npos) {
                list.push_back(text.substr(i + 1));
                return;
            }
            list.push_back(text.substr(i + 1, j - i - 1));
            k = skipBlanks(text, j + 1);
        } else {
            std::size_t j = findChar(cp, text, ' ', i);
            if (j == std::string::npos) {
                list.push_back(text.substr(i));
                return;
            }
            list.push_back(text.substr(i, j - i));
            k = skipBlanks(text, j);
        }
        i = k;
    }
}

std::vector<std::string> argumentsFromCommandLine(const CodePage& cp, const std::string& commandLine) {
    std::vector<std::string> list;
    splitArguments(cp, trimSpaces(cp, commandLine), list);
    if (!list.empty()) list.erase(list.begin());
    return list;
}

int findArgument(const std::vector<std::string>& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i);
    }
    return -1;
}
