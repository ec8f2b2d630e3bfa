#pragma once
// Message texts: the string table and the reports shown to the user.
#include <cstdint>
#include <string>
#include <vector>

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

// Where a failure that stops the start is told: the launcher's own reporter
// shows a box (or, for the console launcher, prints a line); tests record.
// Helpers that only report take this, not the whole launcher.
class Reporter {
public:
    // Returns once the user has seen `text` (dismissed the box).
    virtual void report(const std::string& text) const = 0;

protected:
    ~Reporter() = default;
};

void reportError(const Reporter& reporter, const std::string& text);
// formatMessage, then reportError.
void reportErrorFormatted(const Reporter& reporter, const std::string& format, const std::vector<Filler>& fillers);

// ---- Win32 glue ------------------------------------------------------------

// The string-table entry `id` of the executable, or an empty text.
std::string loadString(unsigned id);
// Whether this executable is the console launcher (the same code linked for
// the console subsystem), which reports on standard error and shows no
// dialog.
bool isConsoleLauncher();
// The report as the console launcher gives it: one line on standard error
// (standardErrorLine); a line that cannot be written is left unsaid.
void writeStandardErrorLine(const std::string& text);
// A modal error box with the system's default caption, owned by `owner`
// (an HWND, or null); returns when the user has dismissed it.
void showErrorBox(void* owner, const std::string& text);
