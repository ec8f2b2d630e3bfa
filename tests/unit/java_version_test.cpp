#include <gtest/gtest.h>

#include "base/java_version.h"

namespace {

JavaVersion parsed(const std::string& text, std::int32_t fill = 0) {
    JavaVersion v;
    v.parse(CodePage::singleByte(), text, fill);
    return v;
}

JavaVersion version(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t count = 4) {
    JavaVersion v;
    v.parts[0] = a;
    v.parts[1] = b;
    v.parts[2] = c;
    v.parts[3] = d;
    v.count = count;
    return v;
}

void expectVersion(const JavaVersion& v, const JavaVersion& expected, const std::string& label) {
    EXPECT_EQ(v.parts[0], expected.parts[0]) << label;
    EXPECT_EQ(v.parts[1], expected.parts[1]) << label;
    EXPECT_EQ(v.parts[2], expected.parts[2]) << label;
    EXPECT_EQ(v.parts[3], expected.parts[3]) << label;
    EXPECT_EQ(v.count, expected.count) << label;
}

TEST(JavaVersionParse, ReadsGroupsOfDigits) {
    struct Case {
        std::string text;
        std::int32_t fill;
        bool ok;
        JavaVersion expected;
    } cases[] = {
        {"1.6.0_10", 0, true, version(1, 6, 0, 10, 4)},
        {"1.6", 0, true, version(1, 6, 0, 0, 2)},
        {"1.6", 65535, true, version(1, 6, 65535, 65535, 2)},
        {"1.6.0.10.3", 0, true, version(1, 6, 0, 10, 4)},
        {"jre1.5", 0, true, version(1, 5, 0, 0, 2)},
        {"1.5.0-b22 beta", 7, true, version(1, 5, 0, 22, 4)},
        {"7", 65535, true, version(7, 65535, 65535, 65535, 1)},
        // Names of today's runtimes: JDK 9+ registry keys, MSI versions,
        // release files and folder names.
        {"17.0.9", 0, true, version(17, 0, 9, 0, 3)},
        {"21", 0, true, version(21, 0, 0, 0, 1)},
        {"17.0.9+9", 0, true, version(17, 0, 9, 9, 4)},
        {"1.8.0_392", 0, true, version(1, 8, 0, 392, 4)},
        {"21.0.1.12", 0, true, version(21, 0, 1, 12, 4)},
        {"2147483647", 0, true, version(2147483647, 0, 0, 0, 1)},
        {"", 65535, false, version(0, 0, 0, 0, 0)},
        {"Any", 65535, false, version(0, 0, 0, 0, 0)},
        {"1.12345678901", 65535, false, version(0, 0, 0, 0, 0)},
        {"2147483650", 0, false, version(0, 0, 0, 0, 0)},
        // Would wrap to a negative part with a check on the prefix alone.
        {"2147483648", 0, false, version(0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        JavaVersion v = version(9, 9, 9, 9, 9);
        EXPECT_EQ(v.parse(CodePage::singleByte(), c.text, c.fill), c.ok) << c.text;
        expectVersion(v, c.expected, c.text);
    }
}

TEST(JavaVersionParse, StepsOverDoubleByteCharacters) {
    // 0x82 0x31 would read as a digit '1' if the trail byte were scanned alone.
    JavaVersion v;
    ASSERT_TRUE(v.parse(CodePage::japanese(),
                        "\x82\x31"
                        "5.0",
                        0));
    expectVersion(v, version(5, 0, 0, 0, 2), "double-byte prefix");
}

TEST(JavaVersionCompare, SignedOverTheFourParts) {
    EXPECT_EQ(compare(parsed("1.6.0_99"), parsed("1.6", 65535)), -1);
    EXPECT_EQ(compare(parsed("1.6", 65535), parsed("1.6.0_99")), 1);
    EXPECT_EQ(compare(parsed("1.5"), parsed("1.5.0.0")), 0);
    EXPECT_EQ(compare(version(-1, 0, 0, 0), version(0, 0, 0, 0)), -1);
    EXPECT_TRUE(equal(parsed("1.5"), parsed("1.5.0.0")));
    EXPECT_FALSE(equal(parsed("1.6"), parsed("1.6", 65535)));
}

TEST(JavaVersionUnset, AllZeroOrAllMaximum) {
    EXPECT_TRUE(isUnset(version(0, 0, 0, 0)));
    EXPECT_TRUE(isUnset(version(65535, 65535, 65535, 65535)));
    EXPECT_TRUE(isUnset(parsed("Any")));
    EXPECT_TRUE(isUnset(parsed("99999999999")));
    EXPECT_FALSE(isUnset(version(0, 0, 0, 1)));
    EXPECT_FALSE(isUnset(version(65535, 65535, 65535, 0)));
}

TEST(JavaVersionPreferred, MatchesByEntryGroupCount) {
    struct Case {
        std::string candidate;
        std::string entry;
        bool matches;
    } cases[] = {
        {"1.6.0_10", "1.6", true},    {"1.6", "1.6", true},      {"1.6.0_10", "1.6.0_7", false},
        {"1.6.0_7", "1.6.0_7", true}, {"1.7", "1.6", false},     {"1.6", "1.6.0", true},  // all four parts equal
        {"1.6.1", "1.6.0", false},    {"1.6", "1.6.0.1", false},  // entry longer than the candidate
        {"1.6", "none", false},       {"0", "none", true},        // only an all-zero candidate
        {"0.0.0.1", "none", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesPreferred(parsed(c.candidate), parsed(c.entry)), c.matches)
            << c.candidate << " vs " << c.entry;
    }
}

TEST(JavaVersionFormat, DropsTrailingZeroAndMaximumParts) {
    struct Case {
        JavaVersion v;
        std::string text;
    } cases[] = {
        {version(1, 6, 0, 10), "1.6.0.10"},
        {version(1, 6, 0, 0), "1.6"},
        {version(1, 6, 65535, 65535), "1.6"},
        {version(5, 0, 0, 0), "5.0"},
        {version(1, 0, 0, 0), "1.0"},
        {version(0, 0, 0, 0), "0.0.0.0"},
        {version(65535, 65535, 65535, 65535), "0.0.0.0"},
        {version(1, 0, 65535, 3), "1.0.65535.3"},
        {version(-2, 5, 0, 0), "-2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.v), c.text);
}

}  // namespace
