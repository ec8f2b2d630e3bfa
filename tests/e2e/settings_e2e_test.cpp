#include <gtest/gtest.h>

#include <cstring>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

// No settings file beside the exe: no main class, one error box, -1.
TEST(SettingsStart, MissingMainClassShowsOneErrorBoxAndEndsWithMinusOne) {
    TempFolder folder;
    const std::string exe = folder.copy(launcherFile(), "run.exe");
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run.exe"));
    HWND box = waitForDialog(child.id(), 15000);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    DialogView view = inspectDialog(box);
    EXPECT_EQ(view.text, "Main class was not specified in INI file.");
    EXPECT_EQ(view.caption, "Error");
    EXPECT_EQ(view.owner, nullptr);
    EXPECT_TRUE(view.errorIcon);
    EXPECT_EQ(countDialogs(child.id()), 1);
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(15000)) << "the launcher did not end after the box was dismissed";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
}

// Other tests may register runtimes in the shared prefix's registry while
// these run; a minimum version none of them has keeps them out.
const char kNoRegisteredRuntime[] = "Minimum Version=999\r\n";

// With a main class the settings load; no runtime is found for it here, so
// the user is asked for one instead of being shown an error, and the start
// ends with -1 when the question is cancelled.
TEST(SettingsStart, MainClassSetShowsNoMessage) {
    TempFolder folder;
    const std::string exe = folder.copy(launcherFile(), "run.exe");
    folder.write("run.ini",
                 std::string("[Java Runtime Environment]\r\nMain Class=com.example.App\r\n") + kNoRegisteredRuntime);
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run.exe", {{"APPDATA", folder.makeFolder("appdata")}}));
    HWND box = waitForDialog(child.id(), 15000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(inspectDialog(box).caption, "JRE Not Found");
    pressButton(box, IDCANCEL);
    ASSERT_TRUE(child.wait(15000)) << "the launcher did not end";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
}

// No "Main Class" and no jar that could name one (the exe carries none,
// the class path starts with a folder): the message comes first, before
// any runtime is searched, so no "JRE Not Found" question is asked.
TEST(SettingsStart, NoMainClassAndNoJarFailsBeforeTheRuntimeSearch) {
    TempFolder folder;
    const std::string exe = folder.copy(launcherFile(), "run.exe");
    folder.write("run.ini", std::string("[Java Runtime Environment]\r\n") + kNoRegisteredRuntime +
                                "[Class Path]\r\nClass Path=classes;lib\\app.jar\r\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run.exe", {{"APPDATA", folder.makeFolder("appdata")}}));
    HWND box = waitForDialog(child.id(), 15000);
    ASSERT_NE(box, nullptr);
    DialogView view = inspectDialog(box);
    EXPECT_EQ(view.caption, "Error");
    EXPECT_EQ(view.text, "Main class was not specified in INI file.");
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(15000)) << "the launcher did not end after the box";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
}

// A relative "JRE Path" is the exe's folder's, also when the launcher was
// started elsewhere and the working directory is left there; the launcher
// then tries to load that VM library (a fake here) and says so.
TEST(SettingsStart, RelativeJrePathResolvesBesideTheExeWhereverTheStartWasMade) {
    for (const char* overrideValue : {"Yes", "No"}) {
        TempFolder folder;
        const std::string exe = folder.copy(launcherFile(), "app\\run.exe");
        folder.write("app\\rt\\bin\\client\\jvm.dll", "not a library");
        folder.write("app\\run.ini", std::string("[Java Runtime Environment]\r\nMain Class=a.B\r\nJRE Path=rt\r\n") +
                                         kNoRegisteredRuntime +
                                         "[Application]\r\nOverride WorkingDir=" + overrideValue + "\r\n");
        const std::string elsewhere = folder.makeFolder("elsewhere");
        ChildProcess child;
        ASSERT_TRUE(child.start(exe, "run.exe", {{"APPDATA", folder.makeFolder("appdata")}}, elsewhere));
        HWND box = waitForDialog(child.id(), 15000);
        DialogView view = box ? inspectDialog(box) : DialogView();
        EXPECT_EQ(
            view.text.rfind(
                "Failed to load Java VM library: " + folder.file("app\\rt\\bin\\client\\jvm.dll") + " (errno = ", 0),
            0u)
            << overrideValue << ": " << view.text;
        if (box) pressButton(box, view.caption == "JRE Not Found" ? IDCANCEL : IDOK);
        ASSERT_TRUE(child.wait(15000)) << overrideValue << ": the launcher did not end";
        EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu) << overrideValue;
    }
}

// A ";" in the exe's folder would split every path list the VM reads, and
// the part after it would be taken from the working directory: the folder
// goes in by its short name, so the application's own class runs and the
// one planted at the split's other half never does.
TEST(FolderNames, SemicolonInTheExeFolderGoesInByItsShortName) {
    DeployedApp app(launcherFile(), "inst;b\\run.exe");
    app.folder.write("inst;b\\classes\\app\\Main.testclass", "exit 5\n");
    app.folder.write("inst;b\\b\\classes\\app\\Main.testclass", "exit 9\n");
    app.ini(DeployedApp::mainSettings("", "classes"));
    char shortFolder[MAX_PATH];
    DWORD length = GetShortPathNameA(app.folder.file("inst;b").c_str(), shortFolder, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    ASSERT_EQ(std::string(shortFolder).find(';'), std::string::npos);
    EXPECT_EQ(runToEnd(app.exe, "run -nosplash", app.environment()), 5u);
    EXPECT_EQ(linesAfter(app.recording(), "option: "),
              std::vector<std::string>{"-Djava.class.path=" + std::string(shortFolder) + "\\classes"});
}

// A folder outside the ANSI code page cannot be named by the ANSI functions
// ("???"): the settings file is read through the folder's short name.
TEST(FolderNames, FolderOutsideTheCodePageIsReadByItsShortName) {
    DeployedApp app(launcherFile(), "app\\run.exe");
    app.ini(app.mainSettings());
    app.script("app/Main", "exit 6\n");
    std::wstring root(app.folder.path().begin(), app.folder.path().end());
    const std::wstring folder = root + L"\\\u65E5\u672C\u8A9E";
    ASSERT_TRUE(MoveFileW((root + L"\\app").c_str(), folder.c_str()));
    std::wstring exe = folder + L"\\run.exe";
    std::wstring commandLine = L"run -nosplash";
    std::string environment;
    for (const auto& [name, value] : app.environment({{"Path", kSystemPath}})) environment += name + "=" + value + '\0';
    for (char* block = GetEnvironmentStringsA(), *at = block; *at; at += std::strlen(at) + 1)
        if (std::strncmp(at, "TESTVM_RECORD=", 14) && std::strncmp(at, "APPDATA=", 8) && std::strncmp(at, "Path=", 5) &&
            std::strncmp(at, "PATH=", 5))
            environment += std::string(at) + '\0';
    environment += '\0';
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, &environment[0],
                               folder.c_str(), &startup, &process));
    CloseHandle(process.hThread);
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) {
        if (HWND box = waitForDialog(process.dwProcessId, 0)) ADD_FAILURE() << inspectDialog(box).text;
        TerminateProcess(process.hProcess, 1);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 6u);
}

// The same for the runtime's folder, which goes into java.library.path and
// the "Path".
TEST(FolderNames, SemicolonInTheRuntimeFolderGoesInByItsShortName) {
    DeployedApp app(launcherFile(), "run.exe", false);
    const std::string runtime = app.runtime("rt;x");
    app.ini("[Java Runtime Environment]\r\nMain Class=app.Main\r\nJRE Path=" + runtime +
            "\r\nLibrary Path=C:\\natives\r\n[Class Path]\r\nClass Path=" + app.classes + "\r\n");
    app.script("app/Main", "exit 5\n");
    char shortRuntime[MAX_PATH];
    DWORD length = GetShortPathNameA(runtime.c_str(), shortRuntime, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    ASSERT_EQ(std::string(shortRuntime).find(';'), std::string::npos);
    EXPECT_EQ(runToEnd(app.exe, "run -nosplash", app.environment({{"Path", kSystemPath}})), 5u);
    const std::string rec = app.recording();
    std::vector<std::string> library = linesAfter(rec, "option: -Djava.library.path=");
    ASSERT_EQ(library.size(), 1u) << rec;
    EXPECT_EQ(library[0].substr(library[0].rfind(';') + 1), std::string(shortRuntime) + "\\lib");
    EXPECT_EQ(linesAfter(rec, "env Path: "), std::vector<std::string>{std::string(kSystemPath) + ";" + shortRuntime +
                                                                      "\\bin"});
}

}  // namespace
