#include <gtest/gtest.h>

#include "support/process.h"

namespace {

// The real process command line, as Wine hands it to the program, trimmed
// and split by the launcher's rules.
TEST(ProcessCommandLine, TrimmedAndSplitFromTheRawCommandLine) {
    TempFolder folder;
    const std::string exe = folder.copy(buildFile("argdump.exe"), "My Apps\\argdump.exe");
    const std::string out = folder.file("args.txt");
    struct Case {
        std::string commandLine;
        std::string expected;
    } cases[] = {
        {"\"" + exe + "\"", ""},
        {"\t \"" + exe + "\" -x \"a b\" \t", "[-x]\n[a b]\n"},
        // Unquoted path with a blank: the part before the blank is the dropped first entry.
        {"\t" + exe + " one  \"\" \"q\"r a\tb\t\t", "[Apps\\argdump.exe]\n[one]\n[]\n[q]\n[r]\n[a\tb]\n"},
        {"\"" + exe + "\" a\"b c\"d \"C:\\dir\\\" x", "[a\"b]\n[c\"d]\n[C:\\dir\\]\n[x]\n"},
    };
    for (const Case& c : cases) {
        DeleteFileA(out.c_str());
        runToEnd(exe, c.commandLine, {{"ARGDUMP_FILE", out}});
        EXPECT_EQ(readFile(out), c.expected) << c.commandLine;
    }
}

}  // namespace
