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

#include <windows.h>

#include "base/command_line.h"

namespace {

// The C runtime's split against the system's own parser, case by case.
TEST(StandardCommandLine, SplitsAsCommandLineToArgvW) {
    using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    HMODULE shell = LoadLibraryA("shell32.dll");
    ASSERT_NE(shell, nullptr);
    auto split = reinterpret_cast<Split>(reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")));
    ASSERT_NE(split, nullptr);
    const char16_t* const lines[] = {
        u"app.exe",
        u"app.exe say \\\"hi\\\"",
        u"app.exe \"C:\\My Dir\\\\\" next",
        u"app.exe pre\"mid dle\"post",
        u"app.exe\ta\t\tb ",
        u"app.exe a\\\\b c\\",
        u"app.exe a\\\\\\\\\"b c\"",
        u"app.exe a\\\\\\\\\\\"b c",
        u"app.exe \"\" x",
        u"app.exe \"a\"\"b c\"",
        u"app.exe \"\"\" x",
        u"app.exe \"\"\"\" x",
        u"app.exe \"\"\"\"\"\" x y",
        u"app.exe \"a b",
        u"app.exe a\"\"b \"c\"\"\"d e",
        u"\"C:\\My Apps\\a\\\"x y",
        u"C:\\a\\\"b x",
        u"app.exe    ",
        u"app.exe \\\\\\\\\" \\\" \\\\\"",
    };
    for (std::size_t n = 0; n < std::size(lines); ++n) {
        const char16_t* line = lines[n];
        int count = 0;
        LPWSTR* argv = split(reinterpret_cast<LPCWSTR>(line), &count);
        ASSERT_NE(argv, nullptr);
        std::vector<std::u16string> expected;
        for (int i = 1; i < count; ++i) expected.push_back(reinterpret_cast<const char16_t*>(argv[i]));
        LocalFree(argv);
        EXPECT_EQ(standardArgumentsFromCommandLine(line), expected) << "line " << n;
    }
}

}  // namespace
