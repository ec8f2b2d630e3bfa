// The two dialogs as a user meets them: "JRE Not Found" when no runtime is
// found, and the uncaught-exception dialog when main throws under
// "Failure Check=yes". Everything here crosses the process boundary:
// window texts, styles, rectangles, clicks and keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/registered_runtimes.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

const char kDownloadAddress[] = "https://www.java.com/download/";

// How a user ends a dialog without its buttons.
enum class Dismissal { Button, Escape, CloseBox };

void dismiss(HWND dialog, Dismissal how, int button) {
    switch (how) {
        case Dismissal::Button:
            pressButton(dialog, button);
            break;
        case Dismissal::Escape:
            PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
            break;
        case Dismissal::CloseBox:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

std::string wayName(const testing::TestParamInfo<Dismissal>& info, const char* button) {
    const char* names[] = {button, "Escape", "CloseBox"};
    return names[static_cast<int>(info.param)];
}
std::string cancelName(const testing::TestParamInfo<Dismissal>& info) { return wayName(info, "Cancel"); }
std::string stopName(const testing::TestParamInfo<Dismissal>& info) { return wayName(info, "Stop"); }

// ---- JRE Not Found ----

class JreNotFound : public testing::TestWithParam<Dismissal> {
protected:
    void SetUp() override {
        exe = folder.copy(launcherFile(), "run.exe");
        folder.write("run.ini",
                     "[Java Runtime Environment]\r\nMain Class=a.B\r\nMinimum Version=1.5\r\nMaximum Version=1.6\r\n");
        appData = folder.makeFolder("appdata");
    }

    RegisteredRuntimes none;
    TempFolder folder;
    std::string exe;
    std::string appData;
};

// The dialog quotes the requirement, offers the download address and keeps
// OK disabled; every way of leaving it without a runtime ends the start.
TEST_P(JreNotFound, ShowsTheRequirementAndEndsWithMinusOneWhenLeft) {
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run", {{"APPDATA", appData}}));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr) << "no dialog appeared";
    DialogView view = inspectDialog(dialog);
    EXPECT_EQ(view.caption, "JRE Not Found");
    EXPECT_EQ(view.owner, nullptr);
    EXPECT_TRUE(view.showsIcon);
    EXPECT_EQ(controlText(dialog, 203),
              "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE (version "
              "between 1.5 and 1.6) from:");
    EXPECT_EQ(controlText(dialog, 205), kDownloadAddress);
    EXPECT_EQ(controlText(dialog, 201), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));

    // Centred in the work area: there is no owner.
    RECT work{}, box = windowRect(dialog);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((box.left + box.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((box.top + box.bottom) - (work.top + work.bottom)), 2);

    // OK cannot confirm a folder that was never chosen.
    pressButton(dialog, IDOK);
    EXPECT_FALSE(child.wait(300));
    EXPECT_TRUE(IsWindow(dialog));

    dismiss(dialog, GetParam(), IDCANCEL);
    ASSERT_TRUE(child.wait(15000));
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    EXPECT_FALSE(fileExists(folder.file("appdata\\Kesto"))) << "nothing is stored after a cancel";
}

INSTANTIATE_TEST_SUITE_P(Ways, JreNotFound, testing::Values(Dismissal::Button, Dismissal::Escape, Dismissal::CloseBox),
                         cancelName);

// With "JVM Type=server" the message asks for a server JVM.
TEST(JreNotFoundServer, AsksForAServerJvm) {
    RegisteredRuntimes none;
    TempFolder folder;
    std::string exe = folder.copy(launcherFile(), "run.exe");
    folder.write("run.ini", "[Java Runtime Environment]\r\nMain Class=a.B\r\nJVM Type=server\r\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run", {{"APPDATA", folder.makeFolder("appdata")}}));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(controlText(dialog, 203)
                  .rfind("The Java Runtime Environment (JRE) was not found. Please  download and "
                         "install a JRE with a server JVM (",
                         0),
              0u)
        << controlText(dialog, 203);
    pressButton(dialog, IDCANCEL);
    ASSERT_TRUE(child.wait(15000));
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
}

// ---- the uncaught exception ----

class ExceptionApp : public DeployedApp {
public:
    // app.Main runs `script`; "Failure Check" has the given value.
    void configure(const std::string& failureCheck, const std::string& script) {
        DeployedApp::script("app/Main", script);
        ini(mainSettings() + "[Application]\r\nFailure Check=" + failureCheck + "\r\nError File=" + errors + "\r\n");
    }

    bool start(ChildProcess& child) { return child.start(exe, "run -nosplash", environment()); }

    const std::string errors = folder.file("err.txt");
};

const char kThrowingMain[] =
    "throw java.lang.IllegalStateException caf\xE9 \x80"
    "5\n";
const wchar_t kTraceText[] =
    L"java.lang.IllegalStateException: caf\u00E9 \u20AC5\r\n\tat app.Main.main(Unknown Source)\r\n";

// The trace shows every character as Java has it, read-only, beside the
// error icon; the dialog opens centred in the work area.
TEST(ExceptionDialog, ShowsTheTraceWithItsCharacters) {
    ExceptionApp app;
    app.configure("yes", kThrowingMain);
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr) << "no dialog appeared";
    DialogView view = inspectDialog(dialog);
    EXPECT_EQ(view.caption, "Java Exception");
    EXPECT_EQ(view.owner, nullptr);
    EXPECT_TRUE(view.showsIcon);
    HWND trace = GetDlgItem(dialog, 208);
    EXPECT_EQ(wideControlText(trace), kTraceText);
    EXPECT_TRUE(GetWindowLongA(trace, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(controlText(dialog, 210), "The java process has thrown the following uncaught exception:");
    // The trace was printed before the dialog opened.
    EXPECT_NE(readFile(app.errors)
                  .find("java.lang.IllegalStateException: caf\xE9 \x80"
                        "5"),
              std::string::npos);

    RECT work{}, box = windowRect(dialog);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((box.left + box.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((box.top + box.bottom) - (work.top + work.bottom)), 2);

    pressButton(dialog, IDCANCEL);
    ASSERT_TRUE(child.wait(15000));
}

// Ignore: the application goes on, and once its other threads end the
// process ends with 1, as after any main that ended by an exception.
TEST(ExceptionDialog, IgnoreLetsTheApplicationRunOn) {
    ExceptionApp app;
    app.configure("YES", std::string("thread 1500\n") + kThrowingMain);
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr);
    pressButton(dialog, IDOK);
    ASSERT_TRUE(child.wait(15000));
    EXPECT_EQ(child.exitCode(), 1u);
    std::vector<std::string> events = linesAfter(readFile(app.record), "event: ");
    EXPECT_EQ(events.back(), "destroyed");
    EXPECT_NE(std::find(events.begin(), events.end(), "thread-ended"), events.end());
    EXPECT_TRUE(linesAfter(readFile(app.record), "exit: ").empty());
}

class ExceptionStop : public testing::TestWithParam<Dismissal> {};

// Stop, Escape and the close box end the application through System.exit(-1),
// while its other threads still run.
TEST_P(ExceptionStop, EndsTheApplicationWithMinusOne) {
    ExceptionApp app;
    app.configure("yes", std::string("thread 10000\n") + kThrowingMain);
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr);
    dismiss(dialog, GetParam(), IDCANCEL);
    ASSERT_TRUE(child.wait(8000)) << "the application was not ended";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    EXPECT_EQ(linesAfter(readFile(app.record), "exit: "), std::vector<std::string>{"-1"});
}

INSTANTIATE_TEST_SUITE_P(Ways, ExceptionStop,
                         testing::Values(Dismissal::Button, Dismissal::Escape, Dismissal::CloseBox), stopName);

// Without "Failure Check" (or with another value) nothing is shown: the
// trace is only in the error file and the start ends with 1.
TEST(ExceptionDialog, FailureCheckOffShowsNothing) {
    for (const char* value : {"", "no", "true"}) {
        ExceptionApp app;
        app.configure(value, kThrowingMain);
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        int dialogs = 0;
        bool ended = false;
        for (int waited = 0; !ended && waited < 15000; waited += 50) {
            dialogs = std::max(dialogs, countDialogs(child.id()));
            ended = child.wait(50);
        }
        ASSERT_TRUE(ended) << value;
        EXPECT_EQ(dialogs, 0) << value;
        EXPECT_EQ(child.exitCode(), 1u) << value;
        EXPECT_EQ(readFile(app.errors),
                  "Exception in thread \"main\" java.lang.IllegalStateException: caf\xE9 \x80"
                  "5\r\n\tat "
                  "app.Main.main(Unknown Source)\r\n")
            << value;
    }
}

// The DLLs of the dialogs stay unloaded in a start that shows none: after a
// normal main, and after an exception with "Failure Check" off.
TEST(ExceptionDialog, AStartWithoutADialogLoadsNoneOfTheDialogLibraries) {
    for (const char* script : {"thread 2000\n", "thread 2000\nthrow java.lang.IllegalStateException boom\n"}) {
        ExceptionApp app;
        app.configure("no", script);
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        bool mainEnded = false;
        for (int waited = 0; !mainEnded && waited < 15000; waited += 20) {
            Sleep(20);
            std::string record = readFile(app.record);
            mainEnded = record.find("event: main-returned") != std::string::npos ||
                        record.find("event: main-threw") != std::string::npos;
        }
        ASSERT_TRUE(mainEnded) << script;
        std::vector<std::string> modules = loadedModules(child.id());
        ASSERT_NE(std::find(modules.begin(), modules.end(), "jvm.dll"), modules.end()) << "no module list";
        for (const char* dll : {"shell32.dll", "ole32.dll", "comctl32.dll"})
            EXPECT_EQ(std::find(modules.begin(), modules.end(), dll), modules.end()) << dll << " loaded; " << script;
        ASSERT_TRUE(child.wait(15000));
        EXPECT_EQ(child.exitCode(), std::strstr(script, "throw") ? 1u : 0u) << script;
    }
}

// Resizing: the trace grows both ways, the buttons keep their distance to
// the bottom-right corner, the lower texts to the bottom edge, the heading
// widens, the icon stays; the dialog cannot shrink below its opening size.
TEST(ExceptionDialog, ResizesWithItsAnchorsAndNotBelowItsOpeningSize) {
    ExceptionApp app;
    app.configure("yes", kThrowingMain);
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND dialog = waitForDialog(child.id(), 15000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME);

    const int ids[] = {208, IDOK, IDCANCEL, 211, 212, 210, 209, 204};
    std::vector<RECT> before;
    for (int id : ids) before.push_back(windowRect(GetDlgItem(dialog, id)));
    RECT opening = windowRect(dialog);
    const int dw = 120, dh = 80;
    SetWindowPos(dialog, nullptr, 0, 0, opening.right - opening.left + dw, opening.bottom - opening.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(dialog, WM_NULL, 0, 0);  // the dialog has laid itself out

    struct Expected {
        int dLeft, dTop, dRight, dBottom;
    };
    const Expected expected[] = {
        {0, 0, dw, dh},    // the trace
        {dw, dh, dw, dh},  // Ignore
        {dw, dh, dw, dh},  // Stop
        {0, dh, dw, dh},   // "Press Ignore..."
        {0, dh, dw, dh},   // "WARNING..."
        {0, 0, dw, 0},     // the heading
        {0, 0, dw, dh},    // the group box
        {0, 0, 0, 0},      // the icon
    };
    for (std::size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
        RECT after = windowRect(GetDlgItem(dialog, ids[i]));
        EXPECT_EQ(after.left - before[i].left, expected[i].dLeft) << "control " << ids[i];
        EXPECT_EQ(after.top - before[i].top, expected[i].dTop) << "control " << ids[i];
        EXPECT_EQ(after.right - before[i].right, expected[i].dRight) << "control " << ids[i];
        EXPECT_EQ(after.bottom - before[i].bottom, expected[i].dBottom) << "control " << ids[i];
    }

    // A size grip sits in the bottom-right corner of the client area.
    HWND grip = FindWindowExA(dialog, nullptr, "ScrollBar", nullptr);
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(GetWindowLongA(grip, GWL_STYLE) & SBS_SIZEGRIP);
    RECT client{}, gripRect = windowRect(grip);
    GetClientRect(dialog, &client);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(gripRect.right, client.right);
    EXPECT_EQ(gripRect.bottom, client.bottom);

    SetWindowPos(dialog, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(dialog, WM_NULL, 0, 0);
    RECT shrunk = windowRect(dialog);
    EXPECT_EQ(shrunk.right - shrunk.left, opening.right - opening.left);
    EXPECT_EQ(shrunk.bottom - shrunk.top, opening.bottom - opening.top);

    pressButton(dialog, IDCANCEL);
    ASSERT_TRUE(child.wait(15000));
}

}  // namespace
