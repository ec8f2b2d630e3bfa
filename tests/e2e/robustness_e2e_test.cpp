// The launcher with values of unusual size and shape, started as a user
// starts it: run.exe with run.ini in a fresh folder, the test VM as the
// private runtime, script classes on the class path.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

class App : public DeployedApp {
public:
    void settings(const std::string& classPath, const std::string& runtimeLines, const std::string& applicationLines) {
        ini(mainSettings(runtimeLines, classPath) + "[Application]\r\n" + applicationLines);
    }
    void mainScript(const std::string& body) { script("app/Main", body); }

    // Runs to the end, dismissing every message box; the exit code.
    DWORD run(std::vector<std::string>& boxes) {
        ChildProcess child;
        if (!child.start(exe, "run -nosplash",
                         environment({{"ROBUST_A", "alpha"}, {"ROBUST_B", "beta"}, {"Path", kSystemPath}}))) {
            ADD_FAILURE() << "cannot start " << exe;
            return 0xDEADBEEF;
        }
        if (!endDismissingBoxes(child, boxes, {IDOK}, 60000)) return 0xDEADBEEF;
        return child.exitCode();
    }
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "w12" (built so that GCC 12 sees no overlapping copy where there is none).
std::string numbered(char letter, int i) {
    std::string word(1, letter);
    word += std::to_string(i);
    return word;
}

// As the launcher expands: the two defined variables replaced, the rest kept.
std::string expanded(const std::string& text) {
    return replaceAll(replaceAll(text, "%ROBUST_A%", "alpha"), "%ROBUST_B%", "beta");
}

// The class path as the VM gets it: every entry without a drive taken from
// the exe's folder.
std::string besideTheExe(const std::string& classPath, const std::string& folder) {
    std::string result;
    for (std::size_t start = 0;;) {
        std::size_t end = classPath.find(';', start);
        std::string entry = classPath.substr(start, end == std::string::npos ? end : end - start);
        result += (entry.size() > 1 && entry[1] == ':' ? "" : folder + "\\") + entry;
        if (end == std::string::npos) return result;
        result += ';';
        start = end + 1;
    }
}

// "Class Path" and "Cmd" far longer than the system's expansion takes, with
// references at the start, in the middle and at the end (and one that is not
// defined, and a lone "%", both kept), one word of 35,000
// characters among the "Cmd" words.
TEST(LongValues, ClassPathAndCmdArriveWholeAndExpanded) {
    for (std::size_t size : {40000u, 100000u}) {
        SCOPED_TRACE(size);
        App app;
        std::string classPath = "%ROBUST_A%\\first.jar";
        for (int i = 0; classPath.size() < size / 2; ++i)
            classPath += ";C:\\nowhere\\lib\\jar" + std::to_string(i) + ".jar";
        classPath += ";%ROBUST_B%\\middle;%NO_SUCH_ROBUST%;" + app.classes;
        for (int i = 0; classPath.size() < size; ++i) classPath += ";C:\\later\\x" + std::to_string(i) + ".jar";
        // A lone "%" at the very end: nothing after it can close it.
        classPath += ";%ROBUST_A%;50%";

        std::vector<std::string> words = {"%ROBUST_A%"};
        std::size_t cmdSize = 0;
        for (int i = 0; cmdSize < size / 2; ++i) {
            words.push_back(numbered('w', i));
            cmdSize += words.back().size() + 1;
        }
        words.push_back("<%ROBUST_B%>" + std::string(35000, 'L') + "%NO_SUCH_ROBUST%");
        for (int i = 0; cmdSize < size; ++i) {
            words.push_back(numbered('v', i));
            cmdSize += words.back().size() + 1;
        }
        words.push_back("%ROBUST_B%");
        std::string cmd;
        for (const std::string& w : words) cmd += (cmd.empty() ? "" : " ") + w;
        ASSERT_GE(cmd.size(), size);

        // The relative entries are the application's own, so they are
        // taken from beside the exe.
        for (const char* entry : {"alpha\\first.jar", "beta\\middle\\x", "%NO_SUCH_ROBUST%", "50%"})
            app.folder.write(entry, "");
        app.settings(classPath, "", "Cmd=" + cmd + "\r\nOutput File=out.txt\r\n");
        app.mainScript("print-args\n");
        std::vector<std::string> boxes;
        EXPECT_EQ(app.run(boxes), 0u);
        EXPECT_TRUE(boxes.empty());
        const std::string rec = app.recording();
        std::vector<std::string> options = linesAfter(rec, "option: -Djava.class.path=");
        ASSERT_EQ(options.size(), 1u);
        const std::string want = besideTheExe(expanded(classPath), app.folder.path());
        std::size_t diff = 0;
        while (diff < want.size() && diff < options[0].size() && want[diff] == options[0][diff]) ++diff;
        EXPECT_TRUE(options[0] == want) << "class path of " << options[0].size() << " characters, " << want.size()
                                        << " expected, differing at " << diff << ": "
                                        << options[0].substr(diff > 20 ? diff - 20 : 0, 60);
        std::vector<std::string> expectedArgs = {"-nosplash"};
        for (const std::string& w : words) expectedArgs.push_back(expanded(w));
        std::vector<std::string> args = linesAfter(rec, "arg: ");
        EXPECT_EQ(args.size(), expectedArgs.size());
        EXPECT_TRUE(args == expectedArgs) << "the arguments differ";
    }
}

// A "System Path" that makes the new "Path" too long for the environment:
// a clear message, the "Path" stays as it was, the application still starts.
TEST(LongValues, TooLongPathIsReportedAndLeftAsItWas) {
    App app;
    app.settings(app.classes, "System Path=C:\\" + std::string(40000, 'd') + "\r\n", "Output File=out.txt\r\n");
    app.mainScript("print-args\n");
    std::vector<std::string> boxes;
    EXPECT_EQ(app.run(boxes), 0u);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Windows exception: the new \"Path\" is longer than the system allows (errno = 206).\n"});
    EXPECT_EQ(linesAfter(app.recording(), "env Path: "), std::vector<std::string>{kSystemPath});
}

// "Output File" and "Error File" naming one file: every line of both
// streams lands in it, in the order printed.
TEST(SharedLogFile, BothStreamsLandInOneFileInOrder) {
    const struct {
        const char* output;
        const char* error;
    } cases[] = {{"log.txt", "log.txt"}, {"log.txt", ".\\LOG.TXT"}, {"%ROBUST_A%.log", "ALPHA.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " / " + c.error);
        App app;
        app.settings(app.classes, "", std::string("Output File=") + c.output + "\r\nError File=" + c.error + "\r\n");
        app.mainScript("print out-1\neprint err-1\nprint out-2\neprint err-2 is longer\nprint out-3\n");
        std::vector<std::string> boxes;
        EXPECT_EQ(app.run(boxes), 0u);
        const std::string file = replaceAll(c.output, "%ROBUST_A%", "alpha");
        EXPECT_EQ(readFile(app.folder.file(file)), "out-1\r\nerr-1\r\nout-2\r\nerr-2 is longer\r\nout-3\r\n");
    }
}

}  // namespace
