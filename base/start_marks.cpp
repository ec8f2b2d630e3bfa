#include "base/start_marks.h"

#include <cstdlib>
#include <cstring>

#include "base/decimal_text.h"

namespace {

const char* const kPhaseNames[kStartPhaseCount] = {"command-line", "channel",       "settings",   "runtime-search",
                                                   "environment",  "splash-start",  "vm-library", "vm-options",
                                                   "java-thread",  "vm-creation",   "main",       "splash-close",
                                                   "vm-destroy",   "channel-close", "teardown"};

}  // namespace

const char* startPhaseName(StartPhase phase) { return kPhaseNames[static_cast<int>(phase)]; }

std::string formatStartMarks(const StartMarks& marks) {
    std::string text = "frequency " + signedDecimalText(marks.frequency) + "\r\nentry " + signedDecimalText(marks.entry) +
                       "\r\nexit " + signedDecimalText(marks.exit) + "\r\n";
    for (int i = 0; i < kStartPhaseCount; ++i)
        text += std::string(kPhaseNames[i]) + " " + signedDecimalText(marks.ticks[i]) + "\r\n";
    return text;
}

bool parseStartMarks(const std::string& text, StartMarks& marks) {
    StartMarks parsed;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 == line.size()) return false;
        const std::string name = line.substr(0, blank);
        char* rest = nullptr;
        const std::int64_t value = std::strtoll(line.c_str() + blank + 1, &rest, 10);
        if (*rest != '\0') return false;
        std::int64_t* field = name == "frequency" ? &parsed.frequency
                              : name == "entry"   ? &parsed.entry
                              : name == "exit"    ? &parsed.exit
                                                  : nullptr;
        for (int i = 0; !field && i < kStartPhaseCount; ++i) {
            if (name == kPhaseNames[i]) field = &parsed.ticks[i];
        }
        if (!field) return false;
        *field = value;
    }
    if (parsed.frequency <= 0) return false;
    marks = parsed;
    return true;
}
