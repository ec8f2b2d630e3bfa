// The portable decisions of restarts, of the [Environment] section and of
// the list of restart exit codes.
#include <gtest/gtest.h>

#include "launcher/restart.h"
#include "settings/settings_keys.h"
#include "vmhost/environment_section.h"

namespace {

// A listed number and the asked code are compared as 32-bit values, so 4294967295 and -1 match
// whichever side holds which. A piece counts only when the whole of it, apart from blanks around
// it, is a number.
TEST(RestartExitCodes, ListedCodesAndTheirForms) {
    const struct {
        const char* text;
        // Wide enough to hold -1 and 4294967295 as different inputs.
        std::int64_t code;
        bool listed;
    } cases[] = {
        {"", 0, false},
        {"3", 3, true},
        {"3", 4, false},
        {" 3 ; 7 ", 7, true},
        {"3;;7;", 7, true},
        {"-1", -1, true},
        {"4294967295", -1, true},
        {"-1", 4294967295, true},
        {"-2147483648", -2147483648LL, true},
        {"0", 0, true},
        {"007", 7, true},
        {"x;7", 7, true},  // a bad piece is skipped
        {"7x", 7, false},
        {"4294967296", 0, false},  // beyond 32 bits: no code
        {"-", 0, false},
        {"3 4", 3, false},
        // Every piece a code?
        {"3; -1 ;4294967295", kEveryExitCode, true},
        {"", kEveryExitCode, true},
        {"3;x", kEveryExitCode, false},
        {"-2147483649", kEveryExitCode, false},
        {"+3", kEveryExitCode, false},
    };
    for (const auto& c : cases) EXPECT_EQ(listsExitCode(c.text, c.code), c.listed) << c.text << " / " << c.code;
}

// An entry counts while it is less than 60 seconds old: at 1000, 941 stays and 940 goes. The
// returned text is the history to store next, with unreadable pieces dropped and ";" after each
// entry kept.
TEST(RestartHistory, CountsTheRestartsWithinTheWindow) {
    const struct {
        const char* history;
        std::uint64_t now;
        const char* recent;
        int count;
    } cases[] = {
        {"", 1000, "", 0},
        {"0", 1000, "", 0},  // a start that no restart made
        {"990", 1000, "990;", 1},
        {"940;941;990", 1000, "941;990;", 2},  // 940 is a minute ago
        {"970;980;990", 1000, "970;980;990;", 3},
        {"2000", 1000, "2000;", 1},  // a clock set back: still recent
        {"990;x;99a;;995", 1000, "990;995;", 2},
        {"99999999999999999999999", 1000, "", 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a count left unset also fails the rows that expect 0.
        int count = -1;
        EXPECT_EQ(recentRestarts(c.history, c.now, count), c.recent) << c.history;
        EXPECT_EQ(count, c.count) << c.history;
    }
}

// The result is the length of the name before the first "=", and 0 means the line is refused. The
// reserved prefix is KESTO_ with its underscore, in upper or lower case, so KESTO and KESTOX_A
// stay settable. A "%" is refused in the name but not in the value.
TEST(EnvironmentSection, RefusesTheLaunchersOwnNamesAndBrokenLines) {
    const struct {
        const char* line;
        std::size_t length;
    } cases[] = {
        {"PATH=%KESTO_EXE_DIR%\\bin;%PATH%", 4},
        {"A=", 1},
        {"A==b", 1},
        {"APP_HOME=C:\\x", 8},
        {"KESTO_JVM_HOME=C:\\x", 0},
        {"kesto_exe_dir=x", 0},
        {"Kesto_Anything=x", 0},
        {"KESTO=x", 5},
        {"KESTOX_A=x", 8},
        {"=x", 0},
        {"NOEQUALS", 0},
        {"A%B=x", 0},
        {"A=50%", 1},
        {"; PATH=x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(settableNameLength(c.line), c.length) << c.line;
}

}  // namespace
