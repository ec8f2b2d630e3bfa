#include <gtest/gtest.h>

#include "base/command_line.h"

namespace {

struct SplitCase {
    const char* name;
    std::string commandLine;  // a whole process command line
    std::vector<std::string> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLine, SplitsByTheLaunchersRules) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(argumentsFromCommandLine(CodePage::singleByte(), c.commandLine), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(SplitCase{"no arguments", "app.exe", {}}, SplitCase{"empty command line", "", {}},
                      SplitCase{"only blanks", " \t ", {}},
                      SplitCase{"quoted exe with blanks", "\"C:\\My Apps\\app.exe\" -x \"a b\"", {"-x", "a b"}},
                      SplitCase{"unquoted exe path with a blank", "C:\\My Apps\\app.exe x", {"Apps\\app.exe", "x"}},
                      SplitCase{"two quotes make one empty argument", "app.exe \"\"", {""}},
                      SplitCase{"closing quote directly followed", "app.exe \"a\"b", {"a", "b"}},
                      SplitCase{"quotes inside arguments are ordinary", "app.exe a\"b c\"d", {"a\"b", "c\"d"}},
                      SplitCase{"unclosed quote runs to the end", "app.exe \"a b", {"a b"}},
                      SplitCase{"runs of blanks", "app.exe   a    b  ", {"a", "b"}},
                      SplitCase{"inner tab belongs to the argument", "app.exe a\tb", {"a\tb"}},
                      SplitCase{"tabs and line breaks trimmed at both ends", "\t\r\napp.exe a \t\n", {"a"}},
                      SplitCase{"backslash before a quote is no escape", "app.exe \"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
                      SplitCase{"empty quoted argument between others", "app.exe a \"\" b", {"a", "", "b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CommandLineDoubleByte, SecondBytesAreNeverBlanksOrQuotes) {
    const CodePage cp = CodePage::japanese();
    // 0x81 0x20, 0x81 0x22 and 0x95 0x5C are whole characters in code page 932.
    const std::string blankTrail =
        "a\x81\x20"
        "b";
    const std::string quoteTrail =
        "\x81\x22"
        "c";
    const std::string slashTrail = "\x95\x5C";
    std::vector<std::string> list;
    splitArguments(cp, blankTrail + " " + quoteTrail + " \"" + slashTrail + "\" \"x\x81\x22y\"", list);
    EXPECT_EQ(list, (std::vector<std::string>{blankTrail, quoteTrail, slashTrail, "x\x81\x22y"}));

    // Trimming does not cut a double-byte character whose second byte is a space byte.
    EXPECT_EQ(argumentsFromCommandLine(cp, "app.exe z\x81\x20"), (std::vector<std::string>{"z\x81\x20"}));
}

TEST(CommandLineSingleByte, SameBytesSplitInASingleByteCodePage) {
    std::vector<std::string> list;
    splitArguments(CodePage::singleByte(),
                   "a\x81\x20"
                   "b",
                   list);
    EXPECT_EQ(list, (std::vector<std::string>{"a\x81", "b"}));
}

TEST(FindArgument, WholeEntryCaseSensitive) {
    std::vector<std::string> list{"x", "-nosplash", "/nosplash"};
    EXPECT_EQ(findArgument(list, "-nosplash"), 1);
    EXPECT_EQ(findArgument(list, "/nosplash"), 2);
    EXPECT_EQ(findArgument(list, "-NOSPLASH"), -1);
    EXPECT_EQ(findArgument(list, "-nosplas"), -1);
    EXPECT_EQ(findArgument({}, "x"), -1);
}

}  // namespace

namespace {

struct StandardCase {
    const char* name;
    std::u16string commandLine;
    std::vector<std::u16string> expected;
};

void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.name; }

class StandardCommandLine : public ::testing::TestWithParam<StandardCase> {};

TEST_P(StandardCommandLine, SplitsByTheCRuntimesRules) {
    const StandardCase& c = GetParam();
    EXPECT_EQ(standardArgumentsFromCommandLine(c.commandLine), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardCommandLine,
    ::testing::Values(
        StandardCase{"empty", u"", {}}, StandardCase{"program only", u"app.exe", {}},
        StandardCase{"escaped quotes", u"app.exe say \\\"hi\\\"", {u"say", u"\"hi\""}},
        StandardCase{"doubled backslash before the closing quote",
                     u"app.exe \"C:\\My Dir\\\\\" next",
                     {u"C:\\My Dir\\", u"next"}},
        StandardCase{"quote opens inside an argument", u"app.exe pre\"mid dle\"post", {u"premid dlepost"}},
        StandardCase{"tabs separate", u"app.exe\ta\t\tb ", {u"a", u"b"}},
        StandardCase{"backslashes not before a quote are ordinary", u"app.exe a\\\\b c\\", {u"a\\\\b", u"c\\"}},
        StandardCase{"2n backslashes and a quote", u"app.exe a\\\\\\\\\"b c\"", {u"a\\\\b c"}},
        StandardCase{"2n+1 backslashes and a quote", u"app.exe a\\\\\\\\\\\"b c", {u"a\\\\\"b", u"c"}},
        StandardCase{"empty quoted argument", u"app.exe \"\" x", {u"", u"x"}},
        StandardCase{"doubled quote inside quotes ends them", u"app.exe \"a\"\"b c\"", {u"a\"b", u"c"}},
        // Four quotes: open, close, a literal one, open again.
        StandardCase{"every third quote of a run is literal", u"app.exe \"\"\"\" x", {u"\" x"}},
        StandardCase{"three quotes: one literal, unquoted", u"app.exe \"\"\" x", {u"\"", u"x"}},
        StandardCase{"unclosed quote runs to the end", u"app.exe \"a b", {u"a b"}},
        // The program's name knows no escapes and ends at its closing quote.
        StandardCase{"quoted program name", u"\"C:\\My Apps\\a\\\"x y", {u"x", u"y"}},
        StandardCase{"unquoted program name with a backslash-quote", u"C:\\a\\\"b x", {u"x"}},
        StandardCase{"blank after the program", u"app.exe    ", {}}));

}  // namespace
