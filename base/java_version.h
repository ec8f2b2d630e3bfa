#pragma once
// Java version values as the launcher reads them from settings and from
// registry subkey names: four signed 32-bit groups and how many groups the
// text really held.
#include <cstdint>
#include <string>

#include "base/code_page.h"

struct JavaVersion {
    std::int32_t parts[4] = {0, 0, 0, 0};
    std::int32_t count = 0;

    // Reads the groups of digits from the first digit on; any run of
    // non-digits separates groups, groups after the fourth are ignored and
    // missing groups take `fill`. Fails (all zero, count 0) on an empty text,
    // a text without digits, or a group that grows above 214748364 before a
    // digit is added.
    bool parse(const CodePage& cp, const std::string& text, std::int32_t fill);
};

// A "Minimum Version" (upper false) or "Maximum Version" (upper true)
// value as the launcher takes it: exactly "any" is no bound (all parts 0,
// or all 65535, four groups); any other text is parsed with fill 0, or
// 65535 for the maximum.
JavaVersion versionBound(const CodePage& cp, const std::string& value, bool upper);
// Whether a bound's value can be taken at all: empty (no bound), exactly
// "any", or one to four groups of one to nine ASCII digits joined by "."
// or "_". Anything else ("Any", "1.8+", "-1", full-width
// digits) would silently read as another bound, or none.
bool isReadableBound(const CodePage& cp, const std::string& value);
// Reads both bounds into `minimum` and `maximum`. 0 when they can be taken;
// 1 or 2 when the minimum or the maximum is not readable; 3 when the
// minimum lies above a set maximum.
int readBounds(const CodePage& cp, const std::string& minimumText, const std::string& maximumText,
               JavaVersion& minimum, JavaVersion& maximum);

// -1, 0 or +1 over the four parts (signed comparison); count is ignored.
int compare(const JavaVersion& a, const JavaVersion& b);
bool equal(const JavaVersion& a, const JavaVersion& b);
// All four parts 0 (no lower bound) or all four 65535 (no upper bound).
bool isUnset(const JavaVersion& v);
// The candidate satisfies a preferred-versions entry: all parts equal, or
// the entry's first `count` groups equal (count 0 never matches that way).
bool matchesPreferred(const JavaVersion& candidate, const JavaVersion& preferred);
// "1.6", "1.6.0.10": trailing 0 and 65535 parts dropped, at least two
// groups printed; "0.0.0.0" when every part is dropped.
std::string format(const JavaVersion& v);
