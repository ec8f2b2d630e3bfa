#pragma once
// The settings text carried inside the executable, in parsed form. Names
// and keys are kept exactly as written, repeats included, in text order.
#include <string>
#include <vector>

#include "base/code_page.h"

struct EmbeddedEntry {
    std::string key;
    std::string value;
};

struct EmbeddedSection {
    std::string name;
    std::vector<EmbeddedEntry> entries;
};

struct EmbeddedSettings {
    std::vector<EmbeddedSection> sections;

    // Replaces the content with what `text` holds. Lines end at "\r\n" only.
    // A line whose first and last characters above the blank are "[" and "]"
    // is a header; any other line with "=" is an entry of the latest header,
    // its key and value trimmed of the code page's space class; lines before
    // the first header and all other lines are skipped.
    void parse(const CodePage& cp, const std::string& text);
};
