// An exception thrown by main on a real VM: the dialog shows the VM's own
// trace, Ignore lets the application run on, Stop ends it; without
// "Failure Check" only the error file has the trace.
//
// Trace lines differ between VMs ("\tat realvm.Throw.main(Throw.java:9)" on
// HotSpot, "  at realvm.Throw.main (line 9)" on the shared VM): the checks
// compare the first line and look for the frame's method name only.
#include <gtest/gtest.h>

#include "real_vm_app.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

const wchar_t kFirstLine[] = L"java.lang.IllegalStateException: caf\u00e9 broke";

class RealVmException : public testing::Test {
protected:
    // realvm.Throw, with a thread that runs until the file "go" exists.
    void startThrowing(const std::string& failureCheck) {
        app.settings("realvm.Throw", "Failure Check=" + failureCheck + "\r\nError File=" + errFile + "\r\n");
        ASSERT_TRUE(app.start(child, "run " + app.folder.file("go")));
    }

    HWND awaitDialog() {
        HWND dialog = waitForDialog(child.id(), kStartBound);
        if (!dialog) ADD_FAILURE() << "no dialog appeared; error file:\n" << readFile(errFile);
        return dialog;
    }

    RealVmApp app;
    std::string errFile = app.folder.file("err.txt");
    ChildProcess child;
};

// The dialog's trace is the VM's printStackTrace, characters intact; Ignore
// lets the thread run on, and the process ends with 1 once it has.
TEST_F(RealVmException, TheDialogShowsTheVmsTraceAndIgnoreLetsTheApplicationRunOn) {
    startThrowing("yes");
    HWND dialog = awaitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(inspectDialog(dialog).caption, "Java Exception");
    std::wstring trace = wideControlText(GetDlgItem(dialog, 208));
    EXPECT_EQ(trace.substr(0, trace.find(L'\r')), kFirstLine);
    EXPECT_NE(trace.find(L"realvm.Throw.main"), std::wstring::npos);
    pressButton(dialog, IDOK);
    EXPECT_FALSE(child.wait(500)) << "Ignore ended the application";
    app.release();
    RunResult run = app.finish(child);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(textLines(app.output()), std::vector<std::string>{"thread ended"});
}

// Stop ends the application with -1 while its thread still runs.
TEST_F(RealVmException, StopEndsTheApplicationWithMinusOne) {
    startThrowing("YES");
    HWND dialog = awaitDialog();
    ASSERT_NE(dialog, nullptr);
    pressButton(dialog, IDCANCEL);
    ASSERT_TRUE(child.wait(kStartBound)) << "Stop did not end the application";
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
    EXPECT_EQ(app.output(), "") << "the thread ran to its end";
}

// "Failure Check" off: no dialog; the trace goes to the error file, the
// application runs on as after Ignore and ends with 1.
TEST_F(RealVmException, WithFailureCheckOffOnlyTheErrorFileHasTheTrace) {
    startThrowing("no");
    // The trace is printed before anything could be shown; then no dialog
    // may be open while the thread still waits.
    for (DWORD waited = 0; readFile(errFile).find("realvm.Throw.main") == std::string::npos; waited += 50) {
        ASSERT_LT(waited, kStartBound) << "no trace in the error file";
        ASSERT_FALSE(child.wait(50)) << "the application ended before its thread";
    }
    EXPECT_EQ(countDialogs(child.id()), 0);
    app.release();
    RunResult run = app.finish(child);
    ASSERT_TRUE(run.ended);
    // As the JDK's own launcher ends after an uncaught exception.
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.boxes.empty());
    std::vector<std::string> lines = textLines(readFile(errFile));
    ASSERT_FALSE(lines.empty());
    // The file is in the VM's default charset: the ANSI code page on HotSpot
    // before JDK 18, UTF-8 on the shared VM and later JDKs. HotSpot puts
    // 'Exception in thread "main" ' before the first line.
    const std::string& first = lines.front();
    EXPECT_TRUE(first.find("java.lang.IllegalStateException: caf\xE9 broke") != std::string::npos ||
                first.find("java.lang.IllegalStateException: caf\xC3\xA9 broke") != std::string::npos)
        << first;
}

}  // namespace
