#pragma once
// Message texts: the string table and the reports shown to the user.
#include <cstdint>
#include <string>
#include <vector>

struct Launcher;

// A value for one placeholder of a message format: a text for %s or a
// signed 32-bit number for %d.
struct Filler {
    bool isText;
    std::string text;
    std::int32_t number;

    Filler(const char* t) : isText(true), text(t), number(0) {}
    Filler(std::string t) : isText(true), text(std::move(t)), number(0) {}
    Filler(std::int32_t n) : isText(false), number(n) {}
    Filler(unsigned long n) : isText(false), number(static_cast<std::int32_t>(n)) {}
};

// Fills `format` the way the system's wvsprintfA does (%s, %d, %i, %u, %x,
// %X, %c, %%, with the '-' and '0' flags, a width and a precision); the
// result holds at most 1024 characters, as that routine writes no more.
// Fillers are only ever data.
std::string formatMessage(const std::string& format, const std::vector<Filler>& fillers);

// A report as the console launcher prints it on standard error: "Error: "
// and the text on one line (inner line breaks become blanks, after a full
// stop where the line ended without one; the final ones go), ended by "\r\n".
std::string standardErrorLine(const std::string& text);

// The string-table entry `id` of the executable, or an empty text.
std::string loadString(unsigned id);
// Shows `text` in a modal error box owned by the splash window, if any;
// returns when the user has dismissed it. The console launcher
// (`reportOnStandardError`) prints it on standard error instead and never
// shows a box, also when the line cannot be written.
void reportError(const Launcher& launcher, const std::string& text);
// formatMessage, then reportError.
void reportErrorFormatted(const Launcher& launcher, const std::string& format, const std::vector<Filler>& fillers);
