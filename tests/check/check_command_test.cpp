// The command: how it finds the application, its exit codes, its text and
// JSON reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app_folder.h"
#include "tools/brand/brand_command.h"
#include "tools/brand/jar_overlay.h"
#include "tools/check/check_command.h"
#define BRAND_TEST_DIR ""
#include "tests/brand/unit/brand_support.h"

namespace {

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    return runCheckCommand(args, out, err);
}

struct App {
    AppFolder folder;
    App() {
        folder.write("run.exe", "MZ");
        folder.write("run.ini",
                     "[Java Runtime Environment]\nMainClass=app.Main\nMain Class=app.Main\n"
                     "[Class Path]\nClass Path=lib\\app.jar\n");
        folder.write("lib/app.jar", zipArchive({"app/Main.class"}));
    }
    std::string path(const std::string& relative = "") const { return (folder.path() / relative).string(); }
};

TEST(CheckCommand, ExitCodesOfTheCommandLine) {
    App app;
    std::string out, err;
    struct Row {
        std::vector<std::string> args;
        int code;
    } rows[] = {
        {{}, CheckExitUsage},
        {{"--bogus", app.path()}, CheckExitUsage},
        {{"--upgrade-code"}, CheckExitUsage},
        {{app.path(), app.path()}, CheckExitUsage},
        {{app.path("nothing-here")}, CheckExitUsage},
        {{app.path("lib")}, CheckExitUsage},  // a folder without an exe and its settings
        {{"--help"}, CheckExitClean},
        {{app.path()}, CheckExitWarnings},
        {{app.path("run.exe")}, CheckExitWarnings},
        {{app.path("run.ini")}, CheckExitWarnings},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const std::string& a : row.args) joined += a + " ";
        EXPECT_EQ(run(row.args, out, err), row.code) << joined << "\n" << out << err;
    }
}

TEST(CheckCommand, TextReportOneLineEachAndASummary) {
    App app;
    std::string out, err;
    ASSERT_EQ(run({app.path()}, out, err), CheckExitWarnings) << err;
    // The exe of this folder is no PE image: that is said too.
    EXPECT_NE(out.find("run.ini:2: warning: [Java Runtime Environment] MainClass: did you mean Main Class?\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("run.exe: warning: not a launcher: "), std::string::npos) << out;
    EXPECT_NE(out.find("\nrun.ini: 0 errors, 2 warnings, 0 notes\n"), std::string::npos) << out;
}

TEST(CheckCommand, JsonReportForBuildScripts) {
    App app;
    // The enclosing quotes go, as the profile functions take them off; the
    // backslash inside stays and is escaped.
    app.folder.write("run.ini",
                     "[Java Runtime Environment]\nMain Class=app.Main\nJVM Type=\"fast\\\"\n"
                     "[Class Path]\nClass Path=lib\\app.jar\n");
    std::string out, err;
    ASSERT_EQ(run({"--json", app.path("run.ini")}, out, err), CheckExitWarnings) << err;
    EXPECT_EQ(out.rfind("{\"exitCode\":1,\"checked\":[\"run.ini\"],\"errors\":0,\"warnings\":2,\"notes\":0,", 0), 0u)
        << out;
    EXPECT_NE(out.find("{\"severity\":\"warning\",\"file\":\"run.ini\",\"line\":3,\"section\":\"Java Runtime "
                       "Environment\",\"key\":\"JVM Type\",\"message\":\"unknown value \\\"fast\\\\\\\" (known: "
                       "server, favor_server)"),
              std::string::npos)
        << out;
}

TEST(CheckCommand, EveryApplicationOfAFolder) {
    App app;
    app.folder.write("run.exe", "MZ");  // replaced below by a second app beside it
    app.folder.write("tool.exe", "MZ");
    app.folder.write("tool.ini", "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=lib\\*\n");
    app.folder.write("orphan.ini", "[Nothing]\n");  // no exe: not an application of the folder
    std::string out, err;
    EXPECT_EQ(run({app.path()}, out, err), CheckExitWarnings);
    EXPECT_NE(out.find("\nrun.ini, tool.ini: 0 errors, 3 warnings, 0 notes\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("orphan.ini"), std::string::npos) << out;
}

// A folder that only looks like the exe is reported, not read.
TEST(CheckCommand, AnExeThatCannotBeReadIsAnError) {
    App app;
    app.folder.write("tool.exe/");
    app.folder.write("tool.ini",
                     "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=lib\\app.jar\n");
    std::string out, err;
    EXPECT_EQ(run({app.path()}, out, err), CheckExitErrors) << out << err;
    EXPECT_NE(out.find("tool.exe: error: cannot be read\n"), std::string::npos) << out;
}

TEST(CheckCommand, RuntimeSearchNeedsWindows) {
    App app;
    std::string out, err;
    run({"--runtime", app.path()}, out, err);
    EXPECT_NE(out.find("run.ini: note: --runtime needs Windows"), std::string::npos) << out;
}

}  // namespace

namespace {

// The report reads down the file, whichever check found what.
TEST(CheckCommand, FindingsInTheOrderOfTheirLines) {
    AppFolder folder;
    folder.write("run.ini",
                 "[Java Runtime Environment]\nMain Class=app.Main\nMinimum Version=11\nMaximum Version=1.8\n"
                 "[Application]\nSingle Instance=Yes\n[Class Path]\nClass Path=classes\n");
    folder.write("classes/app/Main.class", "x");
    std::string out, err;
    ASSERT_EQ(run({(folder.path() / "run.ini").string()}, out, err), CheckExitErrors) << err;
    std::size_t version = out.find("run.ini:3: error: [Java Runtime Environment] Minimum Version");
    std::size_t instance = out.find("run.ini:6: warning: [Application] Single Instance");
    ASSERT_NE(version, std::string::npos) << out;
    ASSERT_NE(instance, std::string::npos) << out;
    EXPECT_LT(version, instance) << out;
}

}  // namespace

namespace {

// Bytes that are no UTF-8 (a surrogate, an overlong "/", a code point above
// U+10FFFF) are taken as Latin-1, never passed through raw.
TEST(CheckCommand, JsonStaysValidForAnyBytes) {
    for (const std::string bad : {"\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"}) {
        AppFolder folder;
        folder.write("run.ini", "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=classes\n[" +
                                    bad + "]\nk=v\n");
        folder.write("classes/app/Main.class", "x");
        std::string out, err;
        ASSERT_EQ(run({"--json", (folder.path() / "run.ini").string()}, out, err), CheckExitWarnings) << err;
        EXPECT_EQ(out.find(bad), std::string::npos) << out;
        std::string latin1;
        for (unsigned char c : bad) {
            latin1 += char(0xC0 | (c >> 6));
            latin1 += char(0x80 | (c & 0x3F));
        }
        EXPECT_NE(out.find("\"section\":\"" + latin1 + "\""), std::string::npos) << out;
    }
}

// With nothing checked, --json still prints an object that says why.
TEST(CheckCommand, NothingCheckedIsAJsonObjectToo) {
    AppFolder folder;
    const std::string missing = (folder.path() / "none.ini").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", missing}, std::vector<std::string>{"--json", "--bogus", missing}}) {
        std::string out, err;
        EXPECT_EQ(run(args, out, err), CheckExitUsage);
        EXPECT_EQ(out.rfind("{\"exitCode\":3,\"checked\":[],\"error\":\"", 0), 0u) << out;
        EXPECT_EQ(out.substr(out.size() - 3), "\"}\n") << out;
        EXPECT_FALSE(err.empty());
    }
}

PeImage PeImageOf(const Bytes& file) {
    PeImage image;
    std::string error;
    EXPECT_TRUE(image.parse(file, error)) << error;
    return image;
}

// The README's one-file exe: only a minimum version, the jar after the image.
TEST(CheckCommand, OneFileExeNeedsNeitherMainClassNorClassPath) {
    AppFolder folder;
    Bytes image = syntheticImage();
    image.resize(jar::imageEnd(PeImageOf(image)));
    std::string jarText = jarWithManifest("Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n", {"app/Main.class"});
    Bytes placed;
    std::string error;
    ASSERT_TRUE(jar::placeJar(Bytes(jarText.begin(), jarText.end()), image.size(), placed, error)) << error;
    image.insert(image.end(), placed.begin(), placed.end());
    folder.write("run.exe", std::string(image.begin(), image.end()));
    folder.write("run.ini", "[Java Runtime Environment]\nMinimum Version=1.8\n");
    std::string out, err;
    EXPECT_EQ(run({folder.path().string()}, out, err), CheckExitClean) << out << err;
    EXPECT_NE(out.find("note: [Java Runtime Environment] Main Class: not set: the launcher starts app.Main"),
              std::string::npos)
        << out;

    // Without a Main-Class in the carried jar's manifest the start fails.
    jarText = zipArchive({"app/Main.class"});
    image.resize(jar::imageEnd(PeImageOf(image)));
    ASSERT_TRUE(jar::placeJar(Bytes(jarText.begin(), jarText.end()), image.size(), placed, error)) << error;
    image.insert(image.end(), placed.begin(), placed.end());
    folder.write("run.exe", std::string(image.begin(), image.end()));
    EXPECT_EQ(run({folder.path().string()}, out, err), CheckExitErrors) << out << err;
}

// A pipe where a file is expected is never opened; a path of very many
// names is answered at once.
TEST(CheckCommand, HostileFoldersAreAnsweredWithoutWaiting) {
    AppFolder folder;
    ASSERT_EQ(mkfifo((folder.path() / "splash.bmp").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder.path() / "app.jar").c_str(), 0600), 0);
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "a\\";
    folder.write("run.ini", "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=app.jar;" +
                                deep + "x.jar\n[Display]\nSplash Screen=splash.bmp\n");
    std::string out, err;
    EXPECT_EQ(run({(folder.path() / "run.ini").string()}, out, err), CheckExitWarnings) << err;
    const std::string shown = out.substr(0, 2000);
    EXPECT_NE(out.find("Splash Screen: \"splash.bmp\" is no regular file"), std::string::npos) << shown;
    EXPECT_NE(out.find("Class Path: \"app.jar\": cannot be read"), std::string::npos) << shown;
    EXPECT_NE(out.find("\\a\\x.jar\" not found"), std::string::npos) << shown;
}

}  // namespace

namespace {

// No Upgrade Code is the empty code: a block made under it is read beside a
// settings file without one, as the launcher reads it; any other is not.
TEST(CheckCommand, TheEmptyUpgradeCodeReadsTheBlockMadeUnderIt) {
    AppFolder folder;
    Bytes image = syntheticImage();
    folder.write("plain.exe", std::string(image.begin(), image.end()));
    folder.write("hidden.ini", "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=classes\n");
    folder.write("classes/app/Main.class", "x");
    const std::string dir = folder.path().string() + "/";
    for (const char* code : {"", "{X}"}) {
        std::string out, err;
        std::filesystem::remove(dir + "run.exe");
        ASSERT_EQ(runBrandCommand({dir + "plain.exe", dir + "run.exe", "--embed", dir + "hidden.ini",
                                   "--upgrade-code", code},
                                  out, err),
                  BrandExitSuccess)
            << err;
        folder.write("run.ini", "[Display]\n");
        const int expected = *code ? CheckExitErrors : CheckExitClean;
        EXPECT_EQ(run({"--upgrade-code", code, dir + "run.ini"}, out, err), expected) << code << ": " << out << err;
        if (*code)
            EXPECT_NE(out.find("Upgrade Code: not set: the launcher deciphers the block under the empty code"),
                      std::string::npos)
                << out;
    }
}

}  // namespace

namespace {

// A jar (sparse here) whose end record claims a directory of nearly 4 GB:
// refused by its size, without reading it.
TEST(CheckCommand, AJarClaimingAHugeDirectoryIsNotRead) {
    AppFolder folder;
    folder.write("run.ini", "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=big.jar\n");
    const std::uint64_t size = (std::uint64_t(1) << 32) + 4096;
    std::string end = zipArchive({});
    end[12] = end[13] = end[14] = char(0xF0);  // directory size 0xF0F0F0F0
    end[15] = char(0xF0);
    {
        const std::string path = (folder.path() / "big.jar").string();
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, size - end.size());
        std::ofstream(path, std::ios::binary | std::ios::app) << end;
    }
    std::string out, err;
    EXPECT_EQ(run({(folder.path() / "run.ini").string()}, out, err), CheckExitWarnings) << err;
    EXPECT_NE(out.find("\"big.jar\": its directory is larger than the file or any jar's"), std::string::npos) << out;
}

}  // namespace
