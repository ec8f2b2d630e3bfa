#include "launcher/restart.h"

#include "base/decimal_text.h"

std::string recentRestarts(const std::string& history, std::uint64_t now, int& count) {
    std::string recent;
    count = 0;
    std::uint64_t time = 0;
    bool digits = false, bad = false;
    for (std::size_t i = 0; i <= history.size(); ++i) {
        const char c = i < history.size() ? history[i] : ';';
        if (c != ';') {
            // Only a piece of up to 18 digits is a time.
            bad = bad || c < '0' || c > '9' || time >= 100000000000000000u;
            time = time * 10 + static_cast<unsigned>(c - '0');
            digits = true;
            continue;
        }
        if (digits && !bad && (time > now || now - time < kRestartWindow)) {
            ++count;
            recent += decimalText(time) + ";";
        }
        time = 0;
        digits = bad = false;
    }
    return recent;
}
