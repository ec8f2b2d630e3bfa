// kesto-check.exe on an application folder, as a packager runs it: which
// runtime the launcher would choose there, found by the launcher's own
// search over the registry and files of this machine, and the embedded
// block read from the exe with the Upgrade Code given.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/process.h"
#include "support/registered_runtimes.h"

namespace {

const char kUpgradeCode[] = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";

struct Report {
    DWORD exitCode = 0xDEADBEEF;
    std::string out;
};

struct App {
    TempFolder folder;
    std::string exe;

    explicit App(const std::string& launcher = launcherFile()) : exe(folder.copy(launcher, "run.exe")) {
        folder.write("classes\\app\\Main.class", "");
    }

    Report check(const std::string& arguments) {
        Report report;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // A file of its own for each run: a helper process of the system may
        // still hold the last one's inherited handle.
        const std::string outPath = folder.file("report-" + std::to_string(++runs_) + ".txt");
        {
            UniqueFileHandle out(
                CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_NEW, 0, nullptr));
            if (!out) {
                ADD_FAILURE() << "cannot create " << outPath;
                return report;
            }
            ChildProcess child;
            child.standardHandles(nullptr, out.get(), out.get());
            const std::string tool = buildFile("tools\\check\\kesto-check.exe");
            if (!child.start(tool, "kesto-check " + arguments + " \"" + folder.path() + "\"",
                             {{"APPDATA", folder.makeFolder("appdata")}})) {
                ADD_FAILURE() << "cannot start " << tool;
                return report;
            }
            if (!child.wait(30000)) {
                ADD_FAILURE() << "kesto-check did not end";
                return report;
            }
            report.exitCode = child.exitCode();
        }
        report.out = readFile(outPath);
        return report;
    }

private:
    int runs_ = 0;
};

// Headers enough to tell the machine, that of the other architecture than
// this test's: a DOS header pointing at "PE\0\0" and the machine field.
std::string otherMachineHeaders() {
    std::string headers(64, '\0');
    headers[0] = 'M';
    headers[1] = 'Z';
    headers[60] = 64;
    const unsigned other = sizeof(void*) == 8 ? 0x014c : 0x8664;
    return headers + std::string("PE\0\0", 4) + static_cast<char>(other & 0xFF) + static_cast<char>(other >> 8);
}

class CheckTool : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExists(buildFile("tools\\check\\kesto-check.exe"))) << "kesto-check.exe is not built";
        ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    }
};

TEST_F(CheckTool, NamesTheRuntimeTheLauncherWouldChooseAndWhy) {
    RegisteredRuntimes registry;
    App app;
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=app.Main\r\nMinimum Version=1.8\r\n"
                     "[Class Path]\r\nClass Path=classes\r\n");
    std::string vm = app.folder.copy(buildFile("testvm\\jvm.dll"), "jre8\\bin\\client\\jvm.dll");
    app.folder.makeFolder("jre-broken\\bin");
    std::string good = registry.add(RegisteredRuntimes::javaSoftJre, "1.8.0_392", app.folder.file("jre8").c_str());
    std::string broken =
        registry.add(RegisteredRuntimes::javaSoftJre, "1.8.0_202", app.folder.file("jre-broken").c_str());
    std::string old = registry.add(RegisteredRuntimes::javaSoftJre, "1.6.0_45", app.folder.file("jre8").c_str());

    Report report = app.check("--runtime");
    EXPECT_EQ(report.exitCode, 0u) << report.out;
    EXPECT_NE(report.out.find("run.ini: note: runtime: the launcher would load " + vm + "\r\n"), std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("Java Runtime Environment\\" + broken + " at " + app.folder.file("jre-broken") +
                              "\\: not chosen: no VM library"),
              std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("Java Runtime Environment\\" + old + " version 1.6.0.45: not chosen: version outside"),
              std::string::npos)
        << report.out;
    EXPECT_EQ(report.out.find(good + " version"), std::string::npos) << report.out;
}

// A relative "JRE Path" is the application folder's, as for the launcher,
// wherever kesto-check itself runs.
TEST_F(CheckTool, ARelativeJrePathIsTheApplicationFolders) {
    RegisteredRuntimes registry;
    App app;
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=rt\r\n"
                     "[Class Path]\r\nClass Path=classes\r\n");
    std::string vm = app.folder.copy(buildFile("testvm\\jvm.dll"), "rt\\bin\\client\\jvm.dll");
    Report report = app.check("--runtime");
    EXPECT_EQ(report.exitCode, 0u) << report.out;
    EXPECT_NE(report.out.find("run.ini: note: runtime: the launcher would load " + vm + "\r\n"), std::string::npos)
        << report.out;
}

// The user would be asked; the check itself asks nobody and ends.
TEST_F(CheckTool, NoRuntimeThatFitsIsAWarning) {
    RegisteredRuntimes registry;
    App app;
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=app.Main\r\nMinimum Version=99\r\n"
                     "[Class Path]\r\nClass Path=classes\r\n");
    Report report = app.check("--runtime");
    EXPECT_EQ(report.exitCode, 1u) << report.out;
    EXPECT_NE(report.out.find("run.ini: warning: runtime: none fits on this machine"), std::string::npos) << report.out;
    EXPECT_EQ(report.out.find("the user chose"), std::string::npos) << report.out;
}

// An exe of the other architecture would search another registry view for
// VM libraries of its own kind: the check does not pretend to know.
TEST_F(CheckTool, SearchesOnlyForAnExeOfItsOwnArchitecture) {
    App app;
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=app.Main\r\n[Class Path]\r\nClass Path=classes\r\n");
    app.folder.write("run.exe", otherMachineHeaders());
    Report report = app.check("--runtime");
    EXPECT_NE(report.out.find("run.ini: note: runtime: not searched: the exe is built for the other architecture"),
              std::string::npos)
        << report.out;
    EXPECT_EQ(report.out.find("runtime: looking for"), std::string::npos) << report.out;
}

// A runtime of the other architecture under "JRE Path": an error for this
// exe, with or without the search, and the search's own reasons agree.
TEST_F(CheckTool, AVmLibraryOfTheOtherArchitectureIsAnErrorForTheExe) {
    RegisteredRuntimes registry;
    App app;
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=rt\r\n"
                     "[Class Path]\r\nClass Path=classes\r\n");
    app.folder.write("rt\\bin\\client\\jvm.dll", otherMachineHeaders());
    const unsigned other = sizeof(void*) == 8 ? 0x014c : 0x8664;
    const std::string expected = std::string("error: [Java Runtime Environment] JRE Path: \"rt\": bin\\client\\jvm.dll is ") +
                                 (other == 0x8664 ? "64-bit x64, run.exe is 32-bit x86" : "32-bit x86, run.exe is 64-bit x64");
    for (const char* arguments : {"", "--runtime"}) {
        Report report = app.check(arguments);
        EXPECT_EQ(report.exitCode, 2u) << report.out;
        EXPECT_NE(report.out.find(expected), std::string::npos) << report.out;
        EXPECT_EQ(report.out.find("holds no VM library"), std::string::npos) << report.out;
        EXPECT_EQ(report.out.find("the launcher would load " + app.folder.file("rt")), std::string::npos) << report.out;
    }
}

// The test launcher's block holds the main class and the class path; the
// settings file beside it only the Upgrade Code.
TEST_F(CheckTool, ReadsTheEmbeddedBlockWithTheUpgradeCode) {
    App app(buildFile("kesto_with_block.exe"));
    app.folder.write("run.ini", std::string("[Product Information]\r\nUpgrade Code=") + kUpgradeCode + "\r\n");
    struct Row {
        std::string arguments;
        DWORD exitCode;
        const char* says;
    } rows[] = {
        {std::string("--upgrade-code ") + kUpgradeCode, 0, "run.ini: no problems found\r\n"},
        {"", 2, "run.exe: note: carries an embedded settings block: give --upgrade-code to check it too\r\n"},
        {"--upgrade-code {0}", 2,
         "run.ini:2: error: [Product Information] Upgrade Code: differs from --upgrade-code: the launcher reads "
         "nothing from the embedded block\r\n"},
    };
    for (const Row& row : rows) {
        Report report = app.check(row.arguments);
        EXPECT_EQ(report.exitCode, row.exitCode) << row.arguments << "\n" << report.out;
        EXPECT_NE(report.out.find(row.says), std::string::npos) << row.arguments << "\n" << report.out;
    }
}

}  // namespace
