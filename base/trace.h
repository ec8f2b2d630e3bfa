#pragma once
// The start trace. With the environment variable KESTO_TRACE naming a file,
// the launcher appends one line per decision of the start to it, each with
// the milliseconds since the process started and the thread id, so that a
// user can send a packager what happened on their machine. Without it no
// line is built: callers test `tracing()` first,
//     if (tracing()) trace("runtime", {"chosen ", folder});
// and the only cost of an untraced start is the one lookup of the variable.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Where the lines go.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // One line, without its line end.
    virtual void write(const std::string& line) = 0;
};

// Installs the sink; null ends tracing.
void setTraceSink(TraceSink* sink);
// The installed sink; only for `tracing()`, which every call site tests.
extern TraceSink* activeTraceSink;
// True while lines are written.
inline bool tracing() { return activeTraceSink != nullptr; }
// Writes "topic: text".
void trace(const char* topic, std::string_view text);
// Writes "topic: " and the pieces, joined as they are.
void trace(const char* topic, std::initializer_list<std::string_view> pieces);

// The head of a line: milliseconds since the process started and the
// thread id, in columns.
std::string traceLinePrefix(std::uint32_t milliseconds, std::uint32_t threadId);
// Whether `head`, the first bytes of a file, is the start of a trace: empty,
// or a first line that `traceLinePrefix` and the "start: " topic begin. The
// trace appends to nothing else (the settings file, the exe, a document).
bool isTraceFileHead(const std::string& head);
// How many first bytes of a file `isTraceFileHead` needs at most.
constexpr std::size_t kTraceFileHeadSize = 64;

// A number in decimal, for trace texts.
std::string traceNumber(std::int64_t number);
// UTF-16 text as UTF-8, for what the ANSI code page cannot show (the trace
// file is the launcher's own, read by people, not by the profile functions);
// an unpaired surrogate becomes U+FFFD.
std::string traceUtf8(const std::u16string& text);
// Texts in brackets, separated by blanks: "[a] [b c] [""]".
template <class List>
std::string traceList(const List& texts) {
    std::string line;
    for (const auto& text : texts) {
        if (!line.empty()) line += ' ';
        line += '[';
        if (text.empty())
            line += "\"\"";
        else
            line += text;
        line += ']';
    }
    return line;
}

// ---- Win32 glue ------------------------------------------------------------

// Reads KESTO_TRACE once and, when it names a file that can be opened for
// appending and is empty or a trace already, starts the trace with a line
// naming the executable and the local time. "1" stands for kesto-trace.txt
// in the user's temporary folder. Any other file, or one that cannot be
// opened, is left alone silently: a trace never changes a start. Writing a
// line leaves the caller's last error (GetLastError) as it was.
void openTrace();
