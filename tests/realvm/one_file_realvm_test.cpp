// One file to ship: the launcher with the application's jar inside (made by
// kesto-brand --jar at build time, one of them signed), started with neither
// "Class Path" nor "Main Class": the exe is its own class path and its
// manifest names the main class.
#include <gtest/gtest.h>

#include <cstdio>

#include "real_vm_app.h"
#include "support/text_lines.h"

namespace {

const char kUpgradeCode[] = "{6B1C9A51-0E32-4D7A-9F3B-1E5D2C7A4B60}";  // as tests/realvm/one_file.cmake

std::string oneFile(const std::string& name) { return "realvm\\onefile\\" + name; }

// " 0061 0062" for "ab", as realvm.Args prints each argument.
std::string units(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += hex;
    }
    return out;
}

std::vector<std::string> unitsOf(std::initializer_list<const char*> args) {
    std::vector<std::string> out;
    for (const char* a : args) out.push_back(units(a));
    return out;
}

// The settings a one-file exe needs beside it: where the runtime is, and
// here where the output goes; `more` adds lines at the end.
void oneFileSettings(RealVmApp& app, const std::string& javaLines = "", const std::string& more = "") {
    app.ini("[Java Runtime Environment]\r\nJRE Path=" + app.runtime + "\r\n" + javaLines +
            "[Application]\r\nOutput File=" + app.outFile + "\r\n" + more);
}

// The GUI and the console launcher, plain and signed: main runs with the
// arguments, without a box.
TEST(RealVmOneFile, StartsWithoutClassPathAndMainClass) {
    for (const char* exe : {"onefile.exe", "onefile-signed.exe", "onefile-console.exe"}) {
        RealVmApp app(oneFile(exe));
        oneFileSettings(app);
        RunResult run = app.run("run -nosplash one \"two words\"");
        ASSERT_TRUE(run.ended) << exe;
        EXPECT_EQ(run.exitCode, 0u) << exe << "\n" << app.output();
        EXPECT_TRUE(run.boxes.empty()) << exe << ": " << run.boxes.front();
        EXPECT_EQ(linesAfter(app.output(), "arg"), unitsOf({"-nosplash", "one", "two words"})) << exe << "\n"
                                                                                               << app.output();
    }
}

// The embedded block, the branding options and the jar in one exe: the
// block's "Cmd" reaches main after the command line's arguments.
TEST(RealVmOneFile, EmbeddedSettingsAndBrandingTogether) {
    RealVmApp app(oneFile("onefile-embedded.exe"));
    app.ini("[Product Information]\r\nUpgrade Code=" + std::string(kUpgradeCode) + "\r\n" +
            "[Java Runtime Environment]\r\nJRE Path=" + app.runtime +
            "\r\n[Application]\r\nOutput File=" + app.outFile + "\r\n");
    RunResult run = app.run("run x");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u) << app.output();
    EXPECT_EQ(linesAfter(app.output(), "arg"), unitsOf({"x", "-from-block"})) << app.output();
}

// The exe's own jar comes first: with "Class Path" naming other jars, the
// main class is still the one of the exe's manifest, and "Main Class" set
// in the settings wins over any manifest.
TEST(RealVmOneFile, OwnJarFirstAndMainClassSettingWins) {
    {
        RealVmApp app(oneFile("onefile.exe"));
        oneFileSettings(app, "", "[Class Path]\r\nClass Path=" + app.jars + "\\lib\\first.jar\r\n");
        RunResult run = app.run("run a");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0u) << app.output();
        EXPECT_EQ(linesAfter(app.output(), "arg"), unitsOf({"a"})) << app.output();
    }
    {
        // realvm.Exit (in the exe's jar) ends with the code it is given.
        RealVmApp app(oneFile("onefile.exe"));
        oneFileSettings(app, "Main Class=realvm.Exit\r\n");
        RunResult run = app.run("run 7");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 7u) << app.output();
        EXPECT_TRUE(app.output().find("count ") == std::string::npos) << app.output();
    }
}

// A plain launcher whose class path starts with a jar: that jar's manifest
// names the main class.
TEST(RealVmOneFile, MainClassFromTheFirstJarOfTheClassPath) {
    RealVmApp app;
    oneFileSettings(app, "", "[Class Path]\r\nClass Path=" + besideTests(oneFile("onefile.jar")) + "\r\n");
    RunResult run = app.run("run b");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u) << app.output();
    EXPECT_EQ(linesAfter(app.output(), "arg"), unitsOf({"b"})) << app.output();
}

// A manifest without Main-Class and no "Main Class": the message that
// names the missing setting, exit code -1.
TEST(RealVmOneFile, NoMainClassAnywhere) {
    RealVmApp app(oneFile("onefile-nomain.exe"));
    oneFileSettings(app);
    RunResult run = app.run("run");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes, std::vector<std::string>{"Main class was not specified in INI file."});
    // Said once the VM read the manifest: the VM was created, and with it
    // the output file.
    EXPECT_NE(GetFileAttributesA(app.outFile.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A jar placed inside the signed exe's certificate table (the table grown to
// hold it, which the signature does not notice) never runs: the launcher
// takes no jar from the exe then, so nothing names a main class.
TEST(RealVmOneFile, JarPlantedInTheCertificateTableNeverRuns) {
    RealVmApp app(oneFile("onefile-planted.exe"));
    oneFileSettings(app);
    const std::string trace = app.outFile + ".trace.txt";
    SetEnvironmentVariableA("KESTO_TRACE", trace.c_str());
    RunResult run = app.run("run 42");
    SetEnvironmentVariableA("KESTO_TRACE", nullptr);
    ASSERT_TRUE(run.ended);
    EXPECT_NE(readFile(trace).find("signed executable: no jar ends where its signature begins"), std::string::npos)
        << readFile(trace);
    EXPECT_EQ(app.output().find("exiting"), std::string::npos) << app.output();
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.boxes, std::vector<std::string>{"Main class was not specified in INI file."});
}

// The main class of the class path's first jar as `java -jar` takes it from
// the manifest: the last of duplicate lines; none at all from a manifest
// the JDK calls corrupt (no blank after the colon, a byte-order mark).
TEST(RealVmOneFile, ManifestIsReadAsTheJdkReadsIt) {
    struct Case {
        const char* jar;
        bool runs;  // realvm.Args, the last duplicate; else the missing main class
    };
    for (const Case& c : {Case{"duplicate.jar", true}, Case{"noblank.jar", false}, Case{"bom.jar", false}}) {
        RealVmApp app;
        oneFileSettings(app, "", "[Class Path]\r\nClass Path=" + app.jars + "\\manifest\\" + c.jar + "\r\n");
        RunResult run = app.run("run 42");
        ASSERT_TRUE(run.ended) << c.jar;
        EXPECT_EQ(app.output().find("exiting"), std::string::npos) << c.jar << ": " << app.output();
        if (c.runs) {
            EXPECT_EQ(run.exitCode, 0u) << c.jar << ": " << app.output();
            EXPECT_EQ(linesAfter(app.output(), "arg"), unitsOf({"42"})) << c.jar << ": " << app.output();
        } else {
            EXPECT_EQ(run.exitCode, 0xFFFFFFFFu) << c.jar;
            EXPECT_EQ(run.boxes, std::vector<std::string>{"Main class was not specified in INI file."}) << c.jar;
        }
    }
}

}  // namespace
