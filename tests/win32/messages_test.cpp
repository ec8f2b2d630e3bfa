#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "launcher/launcher.h"
#include "base/messages.h"
#include "resources/resource_ids.h"
#include "support/ui_automation.h"

namespace {

TEST(StringTable, EntriesLoadAndMissingIdsAreEmpty) {
    EXPECT_EQ(loadString(IDS_NO_MAIN_CLASS), "Main class was not specified in INI file.");
    EXPECT_EQ(loadString(IDS_JNI_EXCEPTION_REASON), "JNI exception: %s\nReason: %s.\n");
    EXPECT_EQ(loadString(IDS_JRE_NOT_FOUND).find("Please  download"), 50u);
    EXPECT_EQ(loadString(9999), "");
}

// Our formatter against the system routine it stands for.
TEST(MessageFormatting, AgreesWithTheSystemRoutine) {
    struct Case {
        const char* format;
        const char* text;
        int number;
    } cases[] = {
        {"Windows exception: %s (errno = %d).\n", "failed to get the module path", 193},
        {"%d|%s", "x", -7},
        {"[%5s|%-4d|%04d]", "ab", 12},
        {"%%%s%%", "", 0},
    };
    for (const Case& c : cases) {
        char expected[1025];
        int number2 = c.number;
        DWORD_PTR args[3] = {};
        // Build the argument list in the order of the placeholders.
        std::vector<Filler> fillers;
        int slot = 0;
        for (const char* p = c.format; *p; ++p) {
            if (*p != '%') continue;
            ++p;
            while (*p == '-' || *p == '0' || (*p >= '1' && *p <= '9')) ++p;
            if (*p == 's') {
                args[slot++] = reinterpret_cast<DWORD_PTR>(c.text);
                fillers.emplace_back(c.text);
            } else if (*p == 'd') {
                args[slot++] = static_cast<DWORD_PTR>(number2);
                fillers.emplace_back(number2);
            }
        }
        wvsprintfA(expected, c.format, reinterpret_cast<va_list>(args));
        EXPECT_EQ(formatMessage(c.format, fillers), expected) << c.format;
    }
    // The system routine stops at its 1024-byte buffer, so do we.
    std::string longText(2000, 'y');
    char expected[1025] = {};
    DWORD_PTR args[1] = {reinterpret_cast<DWORD_PTR>(longText.c_str())};
    int written = wvsprintfA(expected, "<%s>", reinterpret_cast<va_list>(args));
    EXPECT_EQ(formatMessage("<%s>", {longText}).size(), static_cast<std::size_t>(written));
}

// A report shows a modal box with exactly the filled text, the default
// caption, the error icon and no owner, and blocks until it is dismissed.
TEST(ReportError, ShowsABlockingErrorBoxWithoutOwner) {
    Launcher launcher;
    std::atomic<bool> returned{false};
    std::thread reporter([&] {
        reportErrorFormatted(launcher.reporter, loadString(IDS_WINDOWS_EXCEPTION), {loadString(IDS_MODULE_PATH_FAILED), 5});
        returned = true;
    });
    HWND box = waitForDialog(GetCurrentProcessId(), 10000);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    DialogView view = inspectDialog(box);
    EXPECT_EQ(view.text, "Windows exception: failed to get the module path (errno = 5).\n");
    EXPECT_EQ(view.caption, "Error");
    EXPECT_EQ(view.owner, nullptr);
    EXPECT_TRUE(view.errorIcon);
    Sleep(200);
    EXPECT_FALSE(returned) << "the report returned before the box was dismissed";
    pressButton(box, IDOK);
    reporter.join();
    EXPECT_TRUE(returned);
}

}  // namespace
