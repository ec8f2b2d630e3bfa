#include <gtest/gtest.h>

#include "support/process.h"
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

}  // namespace
