#include "base/java_version.h"

#include <limits>

#include "base/decimal_text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t findDigit(const CodePage& cp, const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = cp.next(text, i)) {
        if (isDigit(text[i])) return i;
    }
    return std::string::npos;
}

bool sameParts(const JavaVersion& a, const JavaVersion& b, int parts) {
    for (int i = 0; i < parts; ++i) {
        if (a.parts[i] != b.parts[i]) return false;
    }
    return true;
}

bool allParts(const JavaVersion& v, std::int32_t value) {
    for (std::int32_t p : v.parts) {
        if (p != value) return false;
    }
    return true;
}

constexpr std::int32_t kNoUpperBound = 65535;

}  // namespace

bool JavaVersion::parse(const CodePage& cp, const std::string& text, std::int32_t fill) {
    *this = JavaVersion();
    std::size_t pos = findDigit(cp, text, 0);
    if (pos == std::string::npos) return false;

    std::int32_t groups = 0;
    while (groups < 4 && pos != std::string::npos) {
        std::int32_t value = 0;
        for (; pos < text.size() && isDigit(text[pos]); ++pos) {
            int digit = text[pos] - '0';
            // The ten-digit values 2147483648 and 2147483649 pass the
            // "above 214748364" test but do not fit a signed part.
            if (value > 214748364 || value > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
                *this = JavaVersion();
                return false;
            }
            value = value * 10 + digit;
        }
        parts[groups++] = value;
        pos = findDigit(cp, text, pos);
    }
    count = groups;
    for (std::int32_t i = groups; i < 4; ++i) parts[i] = fill;
    return true;
}

JavaVersion versionBound(const CodePage& cp, const std::string& value, bool upper) {
    JavaVersion v;
    const std::int32_t bound = upper ? kNoUpperBound : 0;
    if (value == "any") {
        for (std::int32_t& part : v.parts) part = bound;
        v.count = 4;
    } else {
        v.parse(cp, value, bound);
    }
    return v;
}

bool isReadableBound(const CodePage&, const std::string& value) {
    if (value.empty() || value == "any") return true;
    // Nine digits at most: every such group fits a part.
    int groups = 1, digits = 0;
    for (char c : value) {
        if (isDigit(c)) {
            if (++digits > 9) return false;
            continue;
        }
        if (!digits || (c != '.' && c != '_')) return false;
        ++groups;
        digits = 0;
    }
    return digits && groups <= 4;
}

int readBounds(const CodePage& cp, const std::string& minimumText, const std::string& maximumText,
               JavaVersion& minimum, JavaVersion& maximum) {
    minimum = versionBound(cp, minimumText, false);
    maximum = versionBound(cp, maximumText, true);
    if (!isReadableBound(cp, minimumText)) return 1;
    if (!isReadableBound(cp, maximumText)) return 2;
    return !isUnset(maximum) && compare(minimum, maximum) > 0 ? 3 : 0;
}

int compare(const JavaVersion& a, const JavaVersion& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.parts[i] < b.parts[i]) return -1;
        if (a.parts[i] > b.parts[i]) return 1;
    }
    return 0;
}

bool equal(const JavaVersion& a, const JavaVersion& b) { return sameParts(a, b, 4); }

bool isUnset(const JavaVersion& v) { return allParts(v, 0) || allParts(v, kNoUpperBound); }

bool matchesPreferred(const JavaVersion& candidate, const JavaVersion& preferred) {
    if (equal(candidate, preferred)) return true;
    if (preferred.count == 0 || preferred.count > candidate.count) return false;
    return sameParts(candidate, preferred, preferred.count);
}

std::string format(const JavaVersion& v) {
    int kept = 4;
    while (kept > 0 && (v.parts[kept - 1] == 0 || v.parts[kept - 1] == kNoUpperBound)) --kept;
    if (kept == 0) return "0.0.0.0";
    if (kept == 1) kept = 2;
    std::string text = signedDecimalText(v.parts[0]);
    for (int i = 1; i < kept; ++i) {
        // Appended piece by piece: GCC 12 at -O2 misreads "." + string as
        // an overlapping copy (-Wrestrict) under C++20.
        text += '.';
        text += signedDecimalText(v.parts[i]);
    }
    return text;
}
