#include "base/messages.h"

#include <cstdio>

namespace {

constexpr std::size_t kMaxMessage = 1024;  // as many as wvsprintfA writes at most

std::string digits(std::uint32_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value);
    return out;
}

// A width or precision of the format, saturated instead of overflowing.
std::size_t readCount(const std::string& format, std::size_t& i) {
    const std::uint64_t cap = 0x7FFFFFFF;
    std::uint64_t value = 0;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(format[i] - '0');
        if (value > cap) value = cap;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

void reportError(const Reporter& reporter, const std::string& text) { reporter.report(text); }

void reportErrorFormatted(const Reporter& reporter, const std::string& format, const std::vector<Filler>& fillers) {
    reporter.report(formatMessage(format, fillers));
}

std::string formatMessage(const std::string& format, const std::vector<Filler>& fillers) {
    std::string out;
    std::size_t next = 0;
    auto take = [&]() -> const Filler* { return next < fillers.size() ? &fillers[next++] : nullptr; };

    for (std::size_t i = 0; i < format.size() && out.size() < kMaxMessage; ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        ++i;
        bool left = false, zero = false, alternate = false;
        for (;; ++i) {
            if (format[i] == '-')
                left = true;
            else if (format[i] == '0')
                zero = true;
            else if (format[i] == '#')
                alternate = true;
            else
                break;
        }
        std::size_t width = readCount(format, i);
        bool hasPrecision = false;
        std::size_t precision = 0;
        if (i < format.size() && format[i] == '.') {
            hasPrecision = true;
            ++i;
            precision = readCount(format, i);
        }
        while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'w')) ++i;
        if (i >= format.size()) break;

        std::string piece;
        std::string sign;
        bool numeric = true;
        switch (char type = format[i]) {
            case 's':
            case 'S': {
                numeric = false;
                const Filler* f = take();
                piece = f && f->isText ? f->text : std::string("(null)");
                if (hasPrecision && piece.size() > precision) piece.resize(precision);
                break;
            }
            case 'c':
            case 'C': {
                numeric = false;
                const Filler* f = take();
                piece = std::string(1, static_cast<char>(f ? f->number : 0));
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                const Filler* f = take();
                std::int32_t n = f && !f->isText ? f->number : 0;
                if (type == 'd' || type == 'i') {
                    std::uint32_t magnitude = static_cast<std::uint32_t>(n);
                    if (n < 0) {
                        sign = "-";
                        magnitude = 0u - magnitude;
                    }
                    piece = digits(magnitude, 10, false);
                } else if (type == 'u') {
                    piece = digits(static_cast<std::uint32_t>(n), 10, false);
                } else {
                    piece = digits(static_cast<std::uint32_t>(n), 16, type == 'X');
                    if (alternate && n != 0) sign = type == 'X' ? "0X" : "0x";
                }
                // Zeros beyond what still fits would be cut anyway: never build them.
                if (hasPrecision && precision > piece.size() + kMaxMessage) precision = piece.size() + kMaxMessage;
                if (hasPrecision && piece.size() < precision) piece.insert(0, precision - piece.size(), '0');
                break;
            }
            default:
                // An unknown conversion prints the character itself, like the system routine.
                out += type;
                continue;
        }
        std::size_t length = sign.size() + piece.size();
        // The same for the padding: the result is full long before it ends.
        if (width > length + kMaxMessage) width = length + kMaxMessage;
        std::string padding =
            width > length ? std::string(width - length, zero && !left && numeric ? '0' : ' ') : std::string();
        if (left)
            out += sign + piece + padding;
        else if (!padding.empty() && padding[0] == '0')
            out += sign + padding + piece;
        else
            out += padding + sign + piece;
    }
    if (out.size() > kMaxMessage) out.resize(kMaxMessage);
    return out;
}

std::string standardErrorLine(const std::string& text) {
    std::size_t end = text.find_last_not_of("\r\n");
    std::string line = "Error: ";
    if (end != std::string::npos) {
        for (std::size_t i = 0; i <= end; ++i) {
            char c = text[i];
            if (c == '\r' && i + 1 <= end && text[i + 1] == '\n') continue;
            if (c != '\r' && c != '\n') {
                line += c;
                continue;
            }
            // A line of the message that ends without a stop is a sentence
            // of its own: it gets one, so lines do not run together.
            char last = line.back();
            if (last == ' ') continue;  // an empty line adds nothing
            if (last != '.' && last != ':' && last != '!' && last != '?') line += '.';
            line += ' ';
        }
    }
    return line + "\r\n";
}
