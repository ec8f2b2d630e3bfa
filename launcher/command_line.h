#pragma once
// The launcher's own argument rules: only the blank (code 32) separates, a
// double quote groups only at the start of an argument and runs to the next
// double quote, there are no escapes.
#include <string>
#include <vector>

#include "launcher/code_page.h"

struct Launcher;

// Appends the pieces of `text` to `list`.
void splitArguments(const CodePage& cp, const std::string& text, std::vector<std::string>& list);
// The arguments of a whole process command line: trimmed of the code page's
// space class at both ends, split, and its first piece (the executable as
// invoked) dropped.
std::vector<std::string> argumentsFromCommandLine(const CodePage& cp, const std::string& commandLine);
// Index of the first entry equal to `text` (case-sensitive, whole entry), or -1.
int findArgument(const std::vector<std::string>& list, const std::string& text);

// Fills `arguments` from the process command line.
void parseCommandLine(Launcher& launcher);
