#pragma once
// Reading line-oriented output (recordings, captured streams) in tests.
#include <string>
#include <vector>

// The lines of `text`, without their "\n" or "\r\n".
std::vector<std::string> textLines(const std::string& text);
// The lines that start with `prefix`, in order, with the prefix removed.
std::vector<std::string> linesAfter(const std::string& text, const std::string& prefix);
