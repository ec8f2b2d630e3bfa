#include <gtest/gtest.h>

#include "base/messages.h"
#include "unit/support/host_seams.h"

namespace {

TEST(FormatMessage, FillsLikeTheSystemRoutine) {
    struct Case {
        std::string format;
        std::vector<Filler> fillers;
        std::string expected;
    } cases[] = {
        {"Windows exception: %s (errno = %d).\n",
         {"failed to get the module path", 5},
         "Windows exception: failed to get the module path (errno = 5).\n"},
        {"%d", {-2147483647 - 1}, "-2147483648"},
        {"%u %x %X %c", {-1, 255, 255, 'A'}, "4294967295 ff FF A"},
        {"[%5d|%-5d|%05d]", {42, 42, 42}, "[   42|42   |00042]"},
        {"%.3s", {"abcdef"}, "abc"},
        {"100%% %q", {}, "100% q"},
        {"%s and %s", {"a"}, "a and (null)"},
        {"JNI exception: %s\nReason: %s.\n",
         {"failed to create the Java VM", ""},
         "JNI exception: failed to create the Java VM\nReason: .\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMessage(c.format, c.fillers), c.expected) << c.format;
}

TEST(FormatMessage, FillersAreDataNotFormats) {
    EXPECT_EQ(formatMessage("Could not find the main class %s.\n", {"%s%d%n"}),
              "Could not find the main class %s%d%n.\n");
}

TEST(FormatMessage, CapsTheResultAt1024Characters) {
    std::string longText(3000, 'x');
    std::string result = formatMessage("Failed to load Java VM library: %s (errno = %d).\n", {longText, 2});
    EXPECT_EQ(result.size(), 1024u);
    EXPECT_EQ(result.substr(0, 10), "Failed to ");
}

// A width or precision far beyond the limit fills the result to the limit
// and no further, without building the padding at full size first (the
// unit tests refuse allocations of more than 256 MB, see below).
TEST(FormatMessage, HugeWidthsAndPrecisionsStopAtTheLimit) {
    struct Case {
        const char* format;
        std::vector<Filler> fillers;
        std::string expected;
    };
    const std::string spaces(1024, ' ');
    const std::string zeros(1024, '0');
    const Case cases[] = {
        {"%999999999d", {42}, spaces},
        {"%0999999999d", {-42}, "-" + zeros.substr(1)},
        {"%-999999999d", {42}, "42" + spaces.substr(2)},
        {"%.999999999d", {7}, zeros},
        {"%.999999999s", {"abc"}, "abc"},
        {"%999999999s|", {"abc"}, spaces},
        {"ab%-4294967297s|", {"x"}, "abx" + spaces.substr(3)},
        {"%99999999999999999999999d", {1}, spaces},
        {"[%1021d]", {1}, "[" + spaces.substr(0, 1020) + "1]"},
        {"[%1023d]", {1}, "[" + spaces.substr(0, 1022) + "1"},
        {"[%1024d]", {1}, "[" + spaces.substr(0, 1023)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatMessage(c.format, c.fillers), c.expected);
    }
}

// A report reaches the reporter once, as given or as formatted; a filler
// is never read as a format.
TEST(ReportError, GoesToTheReporterOnce) {
    RecordingReporter reporter;
    reportError(reporter, "plain %s");
    reportErrorFormatted(reporter, "Failed to load Main Class: %s.\n", {"a/%d"});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"plain %s", "Failed to load Main Class: a/%d.\n"}));
}

}  // namespace

// Padding built at full size before the cap shows up as an allocation the
// tests refuse instead of a slow gigabyte-sized success.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
