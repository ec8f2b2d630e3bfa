#pragma once
// The launcher's own argument rules: only the blank (code 32) separates, a
// double quote groups only at the start of an argument and runs to the next
// double quote, there are no escapes.
#include <string>
#include <vector>

#include "base/code_page.h"

// Appends the pieces of `text` to `list`.
void splitArguments(const CodePage& cp, const std::string& text, std::vector<std::string>& list);
// The arguments of a whole process command line: trimmed of the code page's
// space class at both ends, split, and its first piece (the executable as
// invoked) dropped.
std::vector<std::string> argumentsFromCommandLine(const CodePage& cp, const std::string& commandLine);
// The same rules over UTF-16 code units: the arguments that reach `main`
// come from the wide command line, so characters outside the ANSI code page
// arrive intact. On every command line that the code page can hold, both
// splits give the same arguments.
void splitArguments(const std::u16string& text, std::vector<std::u16string>& list);
// `spaces`: the code units trimmed at both ends (wideSpacesOf).
std::vector<std::u16string> argumentsFromCommandLine(const std::u16string& spaces, const std::u16string& commandLine);
// The code units of the code page's single-byte space characters, so that
// the wide trim removes what the ANSI trim removes. `singleBytes[b]` is the
// code unit that byte b decodes to (0 where it decodes to none).
std::u16string wideSpacesOf(const CodePage& cp, const std::u16string& singleBytes);

// The arguments of a whole wide command line by the C runtime's rules (the
// system's CommandLineToArgvW), its first piece (the program) dropped:
// blanks and tabs separate outside quotes, backslashes escape a quote, a
// quote may open or close a quoted stretch anywhere in an argument.
std::vector<std::u16string> standardArgumentsFromCommandLine(const std::u16string& commandLine);

// Index of the first entry equal to `text` (case-sensitive, whole entry), or -1.
int findArgument(const std::vector<std::string>& list, const std::string& text);

// The application's arguments, as both command lines split them: `main`
// gets the wide list; the narrow one is what the code page holds.
struct Arguments {
    std::vector<std::string> ansi;
    std::vector<std::u16string> wide;
};

// ---- Win32 glue ------------------------------------------------------------

// The arguments of the process command line and of its wide form, by the
// launcher's own rules; with `standard`, the wide form's by the C runtime's.
Arguments readCommandLine(bool standard = false);
