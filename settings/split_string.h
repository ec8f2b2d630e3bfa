#pragma once
#include <string>
#include <vector>

#include "base/code_page.h"

// The pieces of `text` between occurrences of `separator`, in order. Empty
// pieces count, except that no piece follows a final separator; an empty
// text gives no piece and a text without the separator gives itself.
std::vector<std::string> splitString(const CodePage& cp, const std::string& text, const std::string& separator);
