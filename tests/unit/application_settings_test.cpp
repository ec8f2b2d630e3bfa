#include <gtest/gtest.h>

#include <cctype>

#include "vmhost/application_settings.h"

namespace {

// A stand-in for the process environment: %LOGS% is relative, %TEMP% rooted,
// %TWO% holds a blank; anything else is left as written.
std::string replaced(std::string text) {
    const std::pair<const char*, const char*> variables[] = {
        {"%LOGS%", "logs"}, {"%TEMP%", "C:\\Temp"}, {"%TWO%", "a b"}, {"%NAME%", "caf\xE9"}};
    for (const auto& [name, value] : variables) {
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, std::string(name).size(), value);
    }
    return text;
}
std::string expand(const std::string& text) { return replaced(text); }
// The wide expansion of %NAME% holds a character that the ANSI code page
// cannot: each list must come from its own expansion.
std::u16string expandWide(const std::string& text) {
    std::string narrow = replaced(text);
    std::u16string wide;
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        if (narrow.compare(i, 4, "caf\xE9") == 0) {
            wide += u"caf\u00E9\u4E2D";
            i += 3;
        } else {
            wide += static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
        }
    }
    return wide;
}

int sameFileCalls = 0;
// Case does not count, as for the system's file names.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    ++sameFileCalls;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// C:\App and its "logs" folder.
class ExeFolderHas : public PathProbe {
public:
    bool fileExists(const std::string& path) const override {
        return path == "C:\\App" || path == "C:\\App\\logs" || path == "C:\\App\\LOGS";
    }
};

TEST(RedirectionFiles, ExpandedThenTakenFromTheExeFolderAndOneFileSharedByBothStreams) {
    struct Case {
        const char* name;
        const char* output;
        const char* error;
        const char* folder;
        const char* expectedOutput;
        const char* expectedError;
        bool asksSameFile;
    };
    const Case cases[] = {
        {"none", "", "", "C:\\App", "", "", false},
        {"relative after expansion", "%LOGS%\\out.txt", "err.txt", "C:\\App", "C:\\App\\logs\\out.txt",
         "C:\\App\\err.txt", true},
        {"rooted after expansion", "%TEMP%\\out.txt", "", "C:\\App", "C:\\Temp\\out.txt", "", false},
        {"only the error file", "", "%TEMP%\\err.txt", "C:\\App", "", "C:\\Temp\\err.txt", false},
        {"no exe folder: relative stays relative", "out.txt", "", "", "out.txt", "", false},
        // The error file takes the output file's text, not its own spelling.
        {"one file by two spellings", "%LOGS%\\Out.txt", "LOGS\\OUT.TXT", "C:\\App", "C:\\App\\logs\\Out.txt",
         "C:\\App\\logs\\Out.txt", true},
        {"one file, one relative, one rooted", "run.log", "C:\\APP\\RUN.LOG", "C:\\App", "C:\\App\\run.log",
         "C:\\App\\run.log", true},
        // No such folder beside the exe: the working directory's.
        {"folder not beside the exe", "data\\out.txt", "logs\\err.txt", "C:\\App", "data\\out.txt",
         "C:\\App\\logs\\err.txt", true},
    };
    for (const Case& c : cases) {
        sameFileCalls = 0;
        std::string output = c.output, error = c.error;
        resolveRedirectionFiles(CodePage::singleByte(), output, error, c.folder, expand, sameIgnoringCase,
                                ExeFolderHas(), false, false);
        EXPECT_EQ(output, c.expectedOutput) << c.name;
        EXPECT_EQ(error, c.expectedError) << c.name;
        EXPECT_EQ(sameFileCalls > 0, c.asksSameFile) << c.name;
    }
}

TEST(CmdArguments, ExpandedThenSplitAndAppendedWithoutEmptyPieces) {
    struct Case {
        const char* name;
        const char* cmd;
        std::vector<std::string> arguments;
        std::vector<std::u16string> wideArguments;
    };
    const Case cases[] = {
        {"none", "", {"user"}, {u"user"}},
        {"a reference with a blank gives two", "-x %TWO%", {"user", "-x", "a", "b"}, {u"user", u"-x", u"a", u"b"}},
        {"a quoted reference stays one", "\"%TWO%\" last", {"user", "a b", "last"}, {u"user", u"a b", u"last"}},
        {"empty pieces left out", "\"\" one \"\"  two", {"user", "one", "two"}, {u"user", u"one", u"two"}},
        {"each list from its own expansion", "%NAME% z", {"user", "caf\xE9", "z"}, {u"user", u"caf\u00E9\u4E2D", u"z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"user"};
        std::vector<std::u16string> wideArguments{u"user"};
        std::string cmd = c.cmd;
        expandCmdArguments(CodePage::singleByte(), cmd, expand, expandWide, arguments, wideArguments);
        EXPECT_EQ(cmd, replaced(c.cmd)) << c.name;
        EXPECT_EQ(arguments, c.arguments) << c.name;
        EXPECT_EQ(wideArguments, c.wideArguments) << c.name;
    }
}

}  // namespace
