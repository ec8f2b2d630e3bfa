#include "launcher/restart.h"

#include "base/decimal_text.h"

bool nextRestartHistory(const std::string& history, std::uint64_t now, std::string& next) {
    next.clear();
    int recent = 0;
    std::uint64_t time = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= history.size(); ++i) {
        const char c = i < history.size() ? history[i] : ';';
        if (c >= '0' && c <= '9' && time < 1000000000000000000u) {
            time = time * 10 + static_cast<unsigned>(c - '0');
            digits = true;
            continue;
        }
        // A time from the future (a changed clock) counts as recent too.
        if (c == ';' && digits && (time > now || now - time < kRestartWindow)) {
            ++recent;
            next += decimalText(time) + ";";
        }
        // Anything else in the text ends the piece without a time.
        time = 0;
        digits = false;
    }
    next += decimalText(now);
    return recent < kRestartLimit;
}

std::u16string environmentWith(const std::u16string& block, const std::string& name, const std::string& value) {
    std::u16string result;
    for (std::size_t i = 0; i < block.size() && block[i] != 0;) {
        std::size_t end = block.find(u'\0', i);
        if (end == std::u16string::npos) end = block.size();
        bool same = end - i > name.size() && block[i + name.size()] == u'=';
        for (std::size_t k = 0; same && k < name.size(); ++k) {
            char16_t c = block[i + k];
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            same = c == static_cast<unsigned char>(name[k]);
        }
        if (!same) result.append(block, i, end - i + 1);
        i = end + 1;
    }
    for (char c : name + "=" + value) result += static_cast<char16_t>(static_cast<unsigned char>(c));
    result += u'\0';
    result += u'\0';
    return result;
}
