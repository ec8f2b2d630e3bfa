// Files that nobody shipped with the application are never used: a file
// association starts the exe in the document's folder, which may hold a
// "lib\app.jar", a "splash.bmp", a "jre\" or a DLL of someone else's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/splash_probe.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

// The application in app\ (its runtime in app\rt) and a document folder
// beside it that is the working directory of every start.
class DocumentStart : public testing::Test, public DeployedApp {
protected:
    DocumentStart() : DeployedApp(launcherFile(), "app\\run.exe", false) {}
    void SetUp() override {
        ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
        app = folder.path() + "\\app";
        document = folder.makeFolder("document");
    }
    void runtime(const std::string& vmLibrary) { DeployedApp::runtime("app\\rt", vmLibrary); }
    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const {
        extra["Path"] = kSystemPath;
        return DeployedApp::environment(std::move(extra));
    }
    bool start(ChildProcess& child, std::map<std::string, std::string> extra = {}) {
        return child.start(exe, "run", environment(std::move(extra)), document);
    }
    // Waits (bounded) until the test VM's record has `line`.
    bool recorded(const std::string& line, DWORD ms = 20000) const {
        for (DWORD waited = 0;; waited += 20) {
            if (readFile(record).find(line) != std::string::npos) return true;
            if (waited >= ms) return false;
            Sleep(20);
        }
    }

    std::string app;
    std::string document;
};

// Every relative path of the settings names the application's file, not the
// one of the same name in the document's folder.
TEST_F(DocumentStart, RelativePathsOfTheSettingsAreTheExesFolders) {
    runtime(buildFile("testvm\\jvm.dll"));
    folder.write("app\\classes\\app\\Main.testclass", "print-args\nsleep 60000\n");
    folder.write("app\\lib\\app.jar", "the application's jar");
    folder.write("app\\splash.bmp", bmpImage(30, 20, 0x3060C0, 0xFF0000));
    // What someone left beside the document.
    folder.write("document\\rt\\bin\\client\\jvm.dll", "not a library");
    folder.write("document\\rt\\bin\\java.dll", "a marker file");
    folder.write("document\\classes\\app\\Main.testclass", "exit 9\n");
    folder.write("document\\lib\\planted.jar", "someone else's jar");
    folder.write("document\\splash.bmp", bmpImage(50, 40, 0xFF00FF, 0x00FF00));
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=rt\r\nLibrary Path=natives\r\n"
        "System Path=tools\r\n[Class Path]\r\nClass Path=classes;lib\\*\r\n"
        "[Application]\r\nOutput File=out.txt\r\nError File=logs\\err.txt\r\n"
        "[Display]\r\nSplash Screen=splash.bmp\r\n");
    folder.makeFolder("app\\logs");
    folder.makeFolder("app\\natives");
    folder.makeFolder("app\\tools");
    folder.makeFolder("document\\logs");
    folder.makeFolder("document\\natives");
    folder.makeFolder("document\\tools");

    ChildProcess child;
    ASSERT_TRUE(start(child));
    SplashView splash = waitForSplashWindow(child.id(), 20000);
    ASSERT_TRUE(splash.window) << "no splash window";
    EXPECT_EQ(splash.rect.right - splash.rect.left, 30);
    EXPECT_EQ(splash.rect.bottom - splash.rect.top, 20);
    ASSERT_TRUE(recorded("event: main-entered")) << recording();

    const std::string rec = recording();
    EXPECT_EQ(linesAfter(rec, "env KESTO_JVM_PATH: "), std::vector<std::string>{app + "\\rt\\bin\\client\\jvm.dll"});
    EXPECT_EQ(linesAfter(rec, "option: "),
              (std::vector<std::string>{
                  "-Djava.library.path=" + app + "\\natives;" + app + "\\;.;" + kSystemPath + ";" + app + "\\rt\\lib",
                  "-Djava.class.path=" + app + "\\classes;" + app + "\\lib\\app.jar"}));
    EXPECT_EQ(linesAfter(rec, "env Path: "),
              std::vector<std::string>{app + "\\tools;" + kSystemPath + ";" + app + "\\rt\\bin"});
    EXPECT_EQ(linesAfter(rec, "redirect out: "), std::vector<std::string>{app + "\\out.txt"});
    EXPECT_EQ(linesAfter(rec, "redirect err: "), std::vector<std::string>{app + "\\logs\\err.txt"});
    // The working directory stays the document's: only the settings' paths moved.
    EXPECT_EQ(linesAfter(rec, "cwd: "), std::vector<std::string>{document});
    EXPECT_FALSE(fileExists(folder.file("document\\out.txt")));
    EXPECT_FALSE(fileExists(folder.file("document\\logs\\err.txt")));
}

// Absolute, UNC and environment paths that expand to absolute ones are used
// as written; a reference that expands to a relative path is the exe's
// folder's like any other relative path. KESTO_EXE_DIR names that folder.
TEST_F(DocumentStart, AbsoluteAndEnvironmentPathsAreKeptAndKestoExeDirNamesTheFolder) {
    runtime(buildFile("testvm\\jvm.dll"));
    const std::string classes = folder.makeFolder("shared\\classes");
    folder.write("shared\\classes\\app\\Main.testclass", "print-args\n");
    const std::string logs = folder.makeFolder("logs");
    folder.makeFolder("app\\sub\\more");
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
        "\\rt\r\nLibrary Path=%NATIVES%;%RELATIVE%\r\nSystem Path=\\\\server\\share\\tools\r\n"
        "Virtual Machine Parameters=-Dapp.home=%KESTO_EXE_DIR%\r\n"
        "[Class Path]\r\nClass Path=" +
        classes +
        ";%RELATIVE%\\more\r\n"
        "[Application]\r\nOutput File=%LOGS%\\out.txt\r\n");
    const std::map<std::string, std::string> extra = {
        {"NATIVES", "C:\\natives"}, {"RELATIVE", "sub"}, {"LOGS", logs}, {"KESTO_EXE_DIR", "C:\\not\\the\\exe"}};
    EXPECT_EQ(runToEnd(exe, "run -nosplash", environment(extra)), 0u);
    // runToEnd starts in the exe's folder; the paths are the same from anywhere.
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run -nosplash", environment(extra), document));
    ASSERT_TRUE(child.wait(20000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0u);

    const std::vector<std::string> expected = {
        "-Djava.library.path=C:\\natives;" + app + "\\sub;" + app + "\\;.;" + kSystemPath + ";" + app + "\\rt\\lib",
        "-Djava.class.path=" + classes + ";" + app + "\\sub\\more", "-Dapp.home=" + app};
    const std::vector<std::string> options = linesAfter(recording(), "option: ");
    ASSERT_EQ(options.size(), 2 * expected.size()) << recording();
    for (std::size_t i = 0; i < options.size(); ++i) EXPECT_EQ(options[i], expected[i % expected.size()]);
    EXPECT_EQ(linesAfter(recording(), "env Path: "),
              (std::vector<std::string>(
                  2, "\\\\server\\share\\tools;" + std::string(kSystemPath) + ";" + app + "\\rt\\bin")));
    EXPECT_EQ(linesAfter(recording(), "redirect out: "), std::vector<std::string>(2, logs + "\\out.txt"));
}

// An application whose exe is in app\bin and whose settings name paths
// relative to app\, started by a shortcut whose "Start in" is app\: what is
// not beside the exe comes from the working directory; what is there (the
// runtime, "lib") stays the exe's; a %KESTO_EXE_DIR% path never falls back.
// The trace says where each relative path came from.
class StartInFolder : public testing::Test, public DeployedApp {
protected:
    StartInFolder() : DeployedApp(launcherFile(), "app\\bin\\run.exe", false) {}
};

TEST_F(StartInFolder, PathsNotBesideTheExeComeFromTheWorkingDirectory) {
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    runtime("app\\bin\\rt", buildFile("testvm\\jvm.dll"));
    const std::string app = folder.path() + "\\app";
    const std::string bin = app + "\\bin";
    folder.write("app\\classes\\app\\Main.testclass", "print-args\n");
    folder.makeFolder("app\\logs");
    folder.makeFolder("app\\bin\\lib");
    folder.makeFolder("app\\lib");
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=rt\r\n"
        "[Class Path]\r\nClass Path=classes;lib;%KESTO_EXE_DIR%\\extra\r\n"
        "[Application]\r\nOutput File=logs\\out.txt\r\n");
    ChildProcess child;
    std::map<std::string, std::string> extra = {{"KESTO_TRACE", folder.file("trace.txt")}};
    ASSERT_TRUE(child.start(exe, "run -nosplash", environment(extra), app));
    ASSERT_TRUE(child.wait(20000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0u) << recording();
    const std::string rec = recording();
    EXPECT_EQ(linesAfter(rec, "env KESTO_JVM_PATH: "), std::vector<std::string>{bin + "\\rt\\bin\\client\\jvm.dll"});
    EXPECT_EQ(linesAfter(rec, "option: ").back(), "-Djava.class.path=classes;" + bin + "\\lib;" + bin + "\\extra");
    EXPECT_EQ(linesAfter(rec, "redirect out: "), std::vector<std::string>{"logs\\out.txt"});
    EXPECT_TRUE(fileExists(folder.file("app\\logs\\out.txt")));
    EXPECT_FALSE(fileExists(folder.file("app\\bin\\logs\\out.txt")));
    const std::string trace = readFile(folder.file("trace.txt"));
    for (const char* line : {"relative path: classes: working directory", "relative path: lib: exe folder",
                             "relative path: logs\\out.txt: working directory"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
}

// The runtime's native splash library and the VM library share a
// dependency; a copy of it lies in the exe's folder and the document's. The
// runtime's own copy answers -4 (the VM's creation then fails "not enough
// memory"), the planted one -6.
TEST_F(DocumentStart, TheNativeSplashLibraryTakesItsDependencyFromTheRuntime) {
    ASSERT_TRUE(fileExists(buildFile("depvm\\splash\\splashscreen.dll"))) << "the dependent splash is not built";
    runtime(buildFile("depvm\\jvm.dll"));
    folder.copy(buildFile("depvm\\runtime\\dependency.dll"), "app\\rt\\bin\\dependency.dll");
    folder.copy(buildFile("depvm\\splash\\splashscreen.dll"), "app\\rt\\bin\\splashscreen.dll");
    folder.copy(buildFile("depvm\\decoy\\dependency.dll"), "app\\dependency.dll");
    folder.copy(buildFile("depvm\\decoy\\dependency.dll"), "document\\dependency.dll");
    folder.write("app\\splash.bmp", bmpImage(30, 20, 0x3060C0, 0xFF0000));
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
        "\\rt\r\n[Class Path]\r\nClass Path=" + app +
        "\\classes\r\n"
        "[Display]\r\nSplash Screen=" +
        app + "\\splash.bmp\r\nPreffer Native Splash Screen=yes\r\n");
    ChildProcess child;
    ASSERT_TRUE(start(child));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(inspectDialog(box).text, "JNI exception: failed to create the Java VM\nReason: not enough memory.\n");
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(20000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    EXPECT_EQ(linesAfter(recording(), "splash: dependency "), std::vector<std::string>{"-4"});
}

// A malformed icon or metafile is never decoded: no splash, no message, and
// the application starts.
TEST_F(DocumentStart, ASplashThatIsNoPictureIsNotDecodedAndTheApplicationStarts) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // An icon directory that claims 65,535 images in 70 bytes.
        {"splash.ico", std::string("\x00\x00\x01\x00\xFF\xFF", 6) + std::string(64, '\x10')},
        // A placeable metafile with bounds of 65,534 units at 1 unit per inch.
        {"splash.wmf",
         std::string("\xD7\xCD\xC6\x9A\x00\x00\x01\x80\x01\x80\xFF\x7F\xFF\x7F\x01\x00\x00\x00\x00\x00\x00\x00", 22) +
             std::string("\x01\x00\x09\x00\x00\x03\x0C\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00", 18)},
    };
    runtime(buildFile("testvm\\jvm.dll"));
    folder.write("app\\classes\\app\\Main.testclass", "print-args\n");
    for (const auto& c : cases) {
        folder.write(std::string("app\\") + c.name, c.bytes);
        ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
            "\\rt\r\n[Class Path]\r\nClass Path=" + app +
            "\\classes\r\n"
            "[Display]\r\nSplash Screen=" +
            app + "\\" + c.name + "\r\n");
        // A message would hold the start up until the wait gives in.
        ChildProcess child;
        ASSERT_TRUE(start(child)) << c.name;
        ASSERT_TRUE(child.wait(20000)) << c.name << ": the launcher did not end";
        EXPECT_EQ(child.exitCode(), 0u) << c.name;
    }
    EXPECT_EQ(linesAfter(recording(), "event: main-returned").size(), 2u) << recording();
}

// An icon (its directory checked first), a placeable and an enhanced
// metafile are shown as the splash, at their own size.
TEST_F(DocumentStart, IconsAndMetafilesAreShownAsTheSplash) {
    // 32 x 32 at 32 bits: the directory, the bitmap header, the pixels and
    // the mask.
    std::string ico("\x00\x00\x01\x00\x01\x00\x20\x20\x00\x00\x01\x00\x20\x00", 14);
    const std::uint32_t imageSize = 40 + 32 * 32 * 4 + 32 * 4;
    for (std::uint32_t v : {imageSize, 22u})
        for (int b = 0; b < 4; ++b) ico += static_cast<char>(v >> (8 * b));
    std::string header(40, '\0');
    header[0] = 40, header[4] = 32, header[8] = 64, header[12] = 1, header[14] = 32;
    ico += header + std::string(32 * 32 * 4, '\x80') + std::string(32 * 4, '\0');
    // 1440 units an inch: 1.5 by 0.5 inches, 144 by 48 pixels; an empty
    // picture (the header, then the end record).
    std::string wmf("\xD7\xCD\xC6\x9A\x00\x00\x00\x00\x00\x00\x70\x08\xD0\x02\xA0\x05\x00\x00\x00\x00", 20);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(wmf[i]) | static_cast<unsigned char>(wmf[i + 1])
                                                                                   << 8);
    wmf += static_cast<char>(sum & 0xFF);
    wmf += static_cast<char>(sum >> 8);
    wmf += std::string("\x01\x00\x09\x00\x00\x03\x0C\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00", 18);
    wmf += std::string("\x03\x00\x00\x00\x00\x00", 6);
    runtime(buildFile("testvm\\jvm.dll"));
    folder.write("app\\classes\\app\\Main.testclass", "print-args\nsleep 60000\n");
    const struct {
        const char* name;
        std::string bytes;
        int width, height;
    } cases[] = {{"splash.ico", ico, 32, 32}, {"splash.wmf", wmf, 144, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(std::string("app\\") + c.name, c.bytes);
        ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
            "\\rt\r\n[Class Path]\r\nClass Path=" + app + "\\classes\r\n[Display]\r\nSplash Screen=" + c.name + "\r\n");
        ChildProcess child;
        ASSERT_TRUE(start(child));
        SplashView splash = waitForSplashWindow(child.id(), 20000);
        ASSERT_TRUE(splash.window) << "no splash window";
        EXPECT_EQ(splash.rect.right - splash.rect.left, c.width);
        EXPECT_EQ(splash.rect.bottom - splash.rect.top, c.height);
    }
}

std::string shortName(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    std::wstring wide = length && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
    std::string narrow;
    for (wchar_t c : wide) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow.substr(narrow.find_last_of('\\') + 1);
}

// A jar whose name the ANSI code page (1252 here) cannot hold goes into a
// wildcard's class path by its short name: never as "???.jar", and never as
// a best-fit name that is another file's ("O.JAR" for "Ω.JAR").
TEST_F(DocumentStart, AWildcardJarOutsideTheCodePageGoesInByItsShortName) {
    runtime(buildFile("testvm\\jvm.dll"));
    folder.write("app\\classes\\app\\Main.testclass", "print-args\n");
    folder.write("app\\lib\\O.JAR", "the real O");
    const std::wstring lib = std::wstring(app.begin(), app.end()) + L"\\lib\\";
    std::vector<std::string> shortNames;
    for (const wchar_t* name : {L"\u65E5\u672C\u8A9E.jar", L"\u03A9.JAR"}) {
        HANDLE file =
            CreateFileW((lib + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        shortNames.push_back(shortName(lib + name));
        ASSERT_FALSE(shortNames.back().empty()) << "the volume keeps no short names";
        ASSERT_EQ(shortNames.back().find('?'), std::string::npos) << shortNames.back();
    }
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
        "\\rt\r\n[Class Path]\r\nClass Path=" + app + "\\classes;" + app + "\\lib\\*\r\n");
    ChildProcess child;
    ASSERT_TRUE(start(child));
    ASSERT_TRUE(child.wait(20000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0u);

    std::vector<std::string> jars = {shortNames[0], shortNames[1], "O.JAR"};
    std::sort(jars.begin(), jars.end());
    std::string want = "-Djava.class.path=" + app + "\\classes";
    for (const std::string& jar : jars) want += ";" + app + "\\lib\\" + jar;
    EXPECT_EQ(linesAfter(recording(), "option: "), std::vector<std::string>{want});
}

// The trace appends only to an empty file or a trace; anything else that
// KESTO_TRACE names stays as it was, and the start goes on unchanged.
// KESTO_TRACE=1 traces into kesto-trace.txt in the temporary folder.
TEST_F(DocumentStart, TheTraceAppendsOnlyToATraceOrAnEmptyFile) {
    runtime(buildFile("testvm\\jvm.dll"));
    folder.write("app\\classes\\app\\Main.testclass", "print-args\n");
    ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + app +
        "\\rt\r\n[Class Path]\r\nClass Path=" + app + "\\classes\r\n");
    const std::string settings = readFile(folder.file("app\\run.ini"));
    const std::string temp = folder.makeFolder("temp");
    const struct {
        const char* name;
        std::string variable;  // KESTO_TRACE
        std::string file;      // where a trace would land
        const char* before;    // its content before the start; null: no such file
        int starts;            // "start:" lines after the start
    } cases[] = {
        {"no file yet", folder.file("new-trace.txt"), folder.file("new-trace.txt"), nullptr, 1},
        {"an empty file", folder.file("empty.txt"), folder.file("empty.txt"), "", 1},
        {"a trace", folder.file("old-trace.txt"), folder.file("old-trace.txt"),
         "     12 ms  thread 88     start: C:\\old\\run.exe at 2026-12-01 10:00:00, process 9, ANSI code page 1252\r\n",
         2},
        {"the settings file", folder.file("app\\run.ini"), folder.file("app\\run.ini"), nullptr, 0},
        {"the exe", exe, exe, nullptr, 0},
        {"a document", folder.file("document\\report.txt"), folder.file("document\\report.txt"),
         "Quarterly report\r\n 12 ms  thread 1  start: looks like a trace, not at its start\r\n", 0},
        {"1", "1", temp + "\\kesto-trace.txt", nullptr, 1},
    };
    for (const auto& c : cases) {
        if (c.before) writeFile(c.file, c.before);
        const std::string before = readFile(c.file);
        ChildProcess child;
        ASSERT_TRUE(start(child, {{"KESTO_TRACE", c.variable}, {"TEMP", temp}, {"TMP", temp}})) << c.name;
        ASSERT_TRUE(child.wait(20000)) << c.name << ": the launcher did not end";
        EXPECT_EQ(child.exitCode(), 0u) << c.name;
        const std::string after = readFile(c.file);
        std::size_t starts = 0;
        for (const std::string& line : textLines(after))
            if (line.find("ms  thread ") != std::string::npos && line.find(" start: ") != std::string::npos &&
                line.find(" at ") != std::string::npos)
                ++starts;
        if (c.starts == 0) {
            EXPECT_TRUE(after == before) << c.name << ": changed from " << before.size() << " to " << after.size()
                                         << " bytes";
        } else {
            EXPECT_EQ(after.compare(0, before.size(), before), 0) << c.name << ": not appended";
            EXPECT_EQ(starts, static_cast<std::size_t>(c.starts)) << c.name << "\n" << after;
            EXPECT_NE(after.find("exit: code 0"), std::string::npos) << c.name;
        }
    }
    EXPECT_EQ(readFile(folder.file("app\\run.ini")), settings);
    EXPECT_FALSE(fileExists(folder.file("document\\1"))) << "KESTO_TRACE=1 wrote a file named 1";
}

}  // namespace
