#include "base/decimal_text.h"

std::string decimalText(std::uint64_t number) {
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    std::string text;
    while (count > 0) text += digits[--count];
    return text;
}

std::string signedDecimalText(std::int64_t number) {
    if (number >= 0) return decimalText(static_cast<std::uint64_t>(number));
    // Negated as unsigned, so the least value has its digits too.
    return "-" + decimalText(0 - static_cast<std::uint64_t>(number));
}
