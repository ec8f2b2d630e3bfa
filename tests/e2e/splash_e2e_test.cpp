// The splash screen of a start, as a user sees it: run.exe with run.ini in
// a fresh folder, the test VM as the private runtime, and a "splashscreen.dll"
// test double beside it where a test wants the runtime's native splash.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/deployed_app.h"
#include "support/process.h"
#include "support/splash_probe.h"
#include "support/text_lines.h"
#include "support/ui_automation.h"

namespace {

class SplashApp : public DeployedApp {
public:
    SplashApp() { folder.write("splash.bmp", bmpImage(300, 200, 0x3060C0, 0xFF0000)); }

    // A settings file for class app.Main with a [Display] section.
    void settings(const std::string& displayLines) { ini(mainSettings() + "[Display]\r\n" + displayLines); }
    void script(const std::string& body) { DeployedApp::script("app/Main", body); }
    void nativeLibrary(const char* kind) {
        folder.copy(buildFile(std::string("splashdll\\") + kind + "\\splashscreen.dll"), "jre\\bin\\splashscreen.dll");
    }

    bool start(ChildProcess& child, const std::string& commandLine = "run") {
        return child.start(exe, commandLine, environment({{"Path", kSystemPath}}));
    }
    std::vector<std::string> splashCalls() const { return linesAfter(readFile(record), "splash: "); }
    // The VM's events and the native splash calls, in the order they happened.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const std::string& line : textLines(readFile(record)))
            if (line.rfind("event: ", 0) == 0 || line.rfind("splash: ", 0) == 0) out.push_back(line);
        return out;
    }
};

int threadsOf(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == pid) ++count;
    CloseHandle(snapshot);
    return count;
}

// Ends the child, failing the test if it does not end by itself in time.
DWORD finish(ChildProcess& child, DWORD ms = 40000) {
    if (!child.wait(ms)) {
        ADD_FAILURE() << "the launcher did not end";
        return 0xDEADBEEF;
    }
    return child.exitCode();
}

class SplashStart : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
        ASSERT_TRUE(fileExists(buildFile("splashdll\\full\\splashscreen.dll"))) << "the splash double is not built";
    }
};

TEST_F(SplashStart, OwnWindowShowsCentredWhileMainRunsAndGoesWhenMainReturns) {
    SplashApp app;
    app.settings("Splash Screen=splash.bmp\r\n");
    // main returns after a while; a non-daemon thread keeps the application alive after it.
    app.script("sleep 1500\nthread 5000\n");
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    SplashView view = waitForSplashWindow(child.id(), 20000);
    ASSERT_TRUE(view.window) << "no visible splash window";
    const int left = (GetSystemMetrics(SM_CXSCREEN) - 300) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - 200) / 2;
    EXPECT_EQ(view.rect.left, left);
    EXPECT_EQ(view.rect.top, top);
    EXPECT_EQ(view.rect.right - view.rect.left, 300);
    EXPECT_EQ(view.rect.bottom - view.rect.top, 200);
    EXPECT_TRUE(view.style & WS_POPUP);
    EXPECT_FALSE(view.style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME));
    EXPECT_TRUE(view.exStyle & WS_EX_TOOLWINDOW) << "a splash must have no taskbar button";
    EXPECT_FALSE(view.exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(GetParent(view.window), nullptr);
    EXPECT_EQ(GetWindow(view.window, GW_OWNER), nullptr);

    EXPECT_TRUE(waitForSplashGone(child.id(), 10000)) << "the splash outlived main";
    const std::vector<std::string> events = linesAfter(readFile(app.record), "event: ");
    EXPECT_FALSE(child.wait(0)) << "the application should still be running";
    EXPECT_NE(std::find(events.begin(), events.end(), "main-returned"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "thread-ended"), events.end())
        << "the splash should close when main returns, not when the application ends";
    EXPECT_EQ(finish(child), 0u);
    EXPECT_EQ(countDialogs(child.id()), 0);
}

TEST_F(SplashStart, AWindowClosedFromOutsideStaysGoneAndTheStartEndsNormally) {
    SplashApp app;
    app.settings("Splash Screen=splash.bmp\r\n");
    app.script("sleep 1500\n");
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    SplashView view = waitForSplashWindow(child.id(), 20000);
    ASSERT_TRUE(view.window);
    PostMessageA(view.window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitForSplashGone(child.id(), 10000));
    Sleep(300);
    EXPECT_FALSE(findSplashWindow(child.id()).window) << "the splash came back";
    EXPECT_FALSE(child.wait(0)) << "main should still run";
    EXPECT_EQ(finish(child), 0u);
}

TEST_F(SplashStart, OnlyTheExactSwitchesSuppressTheSplashAndItsThread) {
    struct Case {
        const char* commandLine;
        bool splash;
    };
    const Case cases[] = {{"run", true},
                          {"run -nosplash", false},
                          {"run a /nosplash", false},
                          {"run -NOSPLASH", true},
                          {"run /NoSplash", true}};
    int withSplash = -1, without = -1;
    for (const Case& c : cases) {
        SplashApp app;
        app.settings("Splash Screen=splash.bmp\r\n");
        app.script("sleep 1500\n");
        ChildProcess child;
        ASSERT_TRUE(app.start(child, c.commandLine));
        // The application's main runs once the VM exists: by then any splash is up.
        DWORD start = GetTickCount();
        while (linesAfter(readFile(app.record), "event: main-entered").empty() && GetTickCount() - start < 20000)
            Sleep(10);
        SplashView view = waitForSplashWindow(child.id(), c.splash ? 3000 : 300, false);
        EXPECT_EQ(view.window != nullptr, c.splash) << c.commandLine;
        int threads = threadsOf(child.id());
        (c.splash ? withSplash : without) = threads;
        EXPECT_EQ(finish(child), 0u) << c.commandLine;
    }
    // The splash thread is the one difference.
    EXPECT_EQ(withSplash - without, 1);
}

TEST_F(SplashStart, AnExceptionFromMainTakesTheSplashDownBeforeAnythingIsShown) {
    SplashApp app;
    app.settings("Splash Screen=splash.bmp\r\n");
    app.folder.write("run.ini", readFile(app.folder.file("run.ini")) + "[Application]\r\nFailure Check=yes\r\n");
    app.script("sleep 1500\nthread 5000\nthrow java.lang.IllegalStateException boom\n");
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    ASSERT_TRUE(waitForSplashWindow(child.id(), 20000).window) << "no splash before main threw";
    // Whatever is shown for the exception comes after the splash has gone.
    DWORD goneAt = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 8000; Sleep(5)) {
        HWND dialog = waitForDialog(child.id(), 0);
        bool splash = findSplashWindow(child.id()).window != nullptr;
        if (dialog) {
            EXPECT_FALSE(splash) << "a dialog opened while the splash was up";
            pressButton(dialog, IDOK);
            break;
        }
        if (!splash && !goneAt) goneAt = GetTickCount();
        if (goneAt && GetTickCount() - goneAt > 1000) break;
    }
    EXPECT_TRUE(goneAt || !findSplashWindow(child.id()).window) << "the splash outlived main";
    EXPECT_FALSE(child.wait(0)) << "the application's thread should still run";
    EXPECT_EQ(finish(child), 0u);
    std::vector<std::string> events = linesAfter(readFile(app.record), "event: ");
    EXPECT_NE(std::find(events.begin(), events.end(), "main-threw java.lang.IllegalStateException: boom"),
              events.end());
}

TEST_F(SplashStart, OnlyAStartWithAPictureLoadsThePictureLibraries) {
    for (bool picture : {false, true}) {
        SplashApp app;
        app.settings(picture ? "Splash Screen=splash.bmp\r\n" : "Splash Screen Shadow=true\r\n");
        app.script("sleep 1500\n");
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        DWORD start = GetTickCount();
        while (linesAfter(readFile(app.record), "event: main-entered").empty() && GetTickCount() - start < 20000)
            Sleep(10);
        for (const char* library : {"ole32.dll", "oleaut32.dll", "gdi32.dll"})
            EXPECT_EQ(loadsModule(child.id(), library), picture)
                << library << (picture ? " with" : " without") << " a picture";
        EXPECT_EQ(finish(child), 0u);
    }
}

TEST_F(SplashStart, AnImageThatCannotBeShownGivesAZeroSizedWindowAndNoMessage) {
    for (const char* image : {"missing.bmp", "empty.bmp", "text.bmp"}) {
        SplashApp app;
        app.folder.write("empty.bmp", "");
        app.folder.write("text.bmp", "this is not an image\r\n");
        app.settings(std::string("Splash Screen=") + image + "\r\n");
        app.script("sleep 1500\n");
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        SplashView view = waitForSplashWindow(child.id(), 20000, false);
        ASSERT_TRUE(view.window) << image;
        EXPECT_EQ(view.rect.right - view.rect.left, 0) << image;
        EXPECT_EQ(view.rect.bottom - view.rect.top, 0) << image;
        EXPECT_EQ(view.rect.left, GetSystemMetrics(SM_CXSCREEN) / 2) << image;
        EXPECT_EQ(countDialogs(child.id()), 0) << image;
        EXPECT_EQ(finish(child), 0u) << image;
    }
}

TEST_F(SplashStart, AnErrorDuringTheStartIsOwnedByTheSplashWindow) {
    SplashApp app;
    app.settings("Splash Screen=splash.bmp\r\n");  // and no class app.Main
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    SplashView splash = findSplashWindow(child.id());
    ASSERT_TRUE(splash.window) << "the splash should still be up while the error shows";
    DialogView dialog = inspectDialog(box);
    EXPECT_EQ(dialog.text, "Could not find the main class app/Main.\n");
    EXPECT_EQ(dialog.owner, splash.window);
    pressButton(box, IDOK);
    EXPECT_EQ(finish(child), 0xFFFFFFFFu);
}

// An 8000x8000 grey progressive JPEG: a DC scan and one AC scan of end-of-
// band runs, small on disk and seconds of decoding.
std::string slowJpeg() {
    const unsigned side = 8000, blocks = (side / 8) * (side / 8);
    std::string jpeg("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    jpeg += std::string(64, '\x01');
    auto word = [&](unsigned v) {
        jpeg += static_cast<char>(v >> 8);
        jpeg += static_cast<char>(v & 0xFF);
    };
    jpeg += "\xFF\xC2";
    word(11);
    jpeg += '\x08';
    word(side);
    word(side);
    jpeg += std::string("\x01\x01\x11\x00", 4);
    // One code of length 1 for the table's only symbol.
    auto table = [&](char kind, char symbol) {
        jpeg += std::string("\xFF\xC4\x00\x14", 4) + kind + '\x01' + std::string(15, '\0') + symbol;
    };
    auto scan = [&](char first, char last) {
        jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00", 7) + first + last + '\0';
    };
    table('\x00', '\x00');  // DC: every difference 0
    scan(0, 0);
    jpeg += std::string(blocks / 8, '\0');
    table('\x10', '\xE0');  // AC: end-of-band runs of 2^14 + 14 bits
    scan(1, 63);
    std::string bits;
    for (unsigned left = blocks; left > 0;) {
        unsigned run = left < 32767 ? left : 32767;
        bits += '0';
        for (int b = 13; b >= 0; --b) bits += ((run - 16384) >> b) & 1 ? '1' : '0';
        left -= run;
    }
    while (bits.size() % 8) bits += '1';
    for (std::size_t i = 0; i < bits.size(); i += 8)
        jpeg += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    return jpeg + "\xFF\xD9";
}

// The id of the thread that the trace file `trace` names as decoding the
// splash picture, once that line is there; 0 when it is not within the bound.
DWORD decodingThread(const std::string& trace) {
    for (DWORD waited = 0; waited < 30000; waited += 10) {
        for (const std::string& line : textLines(readFile(trace))) {
            std::size_t at = line.find("splash: decoding ");
            std::size_t thread = line.find("thread ");
            if (at != std::string::npos && thread != std::string::npos && thread < at)
                return static_cast<DWORD>(std::strtoul(line.c_str() + thread + 7, nullptr, 10));
        }
        Sleep(10);
    }
    return 0;
}

// Whether `thread` has used `atLeast` of CPU time (100 ns units), waiting
// for it within a bound while it runs.
bool usedCpu(HANDLE thread, ULONGLONG atLeast) {
    for (DWORD waited = 0; waited < 30000; waited += 10) {
        FILETIME created, ended, kernel, user;
        if (!GetThreadTimes(thread, &created, &ended, &kernel, &user)) return false;
        ULONGLONG used = ((static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime) +
                         ((static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime);
        if (used >= atLeast) return true;
        if (WaitForSingleObject(thread, 10) == WAIT_OBJECT_0) return false;
    }
    return false;
}

// A picture still being decoded when the start fails: the test holds the
// decoding thread. The error box is not covered by a splash that comes up
// later, and the process ends without waiting for the decoding.
class SlowPicture : public SplashStart, public testing::WithParamInterface<bool> {};

TEST_P(SlowPicture, NeverCoversTheErrorOfAFailedStart) {
    const bool decodingEndsFirst = GetParam();
    SplashApp app;
    app.folder.write("slow.jpg", slowJpeg());
    const std::string trace = app.folder.file("trace.txt");
    // The trace names the decoding thread; the VM is held back until the
    // test has found and held that thread, however slowly a busy machine
    // runs either. There is no class app.Main: the start fails once the VM
    // is let go. A thread is held only once it is deep in the decoding
    // (while it still loads the picture libraries it holds the loader's
    // lock, which the failing start needs too); on a busy machine the
    // decoding may end before the test sees that, and then the race is set
    // up again with a fresh start.
    ChildProcess child;
    UniqueKernelHandle created;
    UniqueKernelHandle thread;
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 5) << "the picture was decoded before it could be held, every time";
        const std::string release =
            "kesto-slow-picture-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        created.reset(CreateEventA(nullptr, TRUE, FALSE, release.c_str()));
        ASSERT_TRUE(created);
        app.folder.write("run.ini",
                         "[Java Runtime Environment]\r\nMain Class=app.Main\r\nVirtual Machine Parameters="
                         "-Dtestvm.create-after=" +
                             release + "\r\n[Class Path]\r\nClass Path=" + app.classes +
                             "\r\n[Display]\r\nSplash Screen=slow.jpg\r\n");
        DeleteFileA(trace.c_str());
        ASSERT_TRUE(child.start(app.exe, "run", app.environment({{"Path", kSystemPath}, {"KESTO_TRACE", trace}})));
        DWORD decoder = decodingThread(trace);
        if (!decoder) SetEvent(created.get());
        ASSERT_NE(decoder, 0u) << "no thread decodes the picture";
        thread.reset(OpenThread(THREAD_SUSPEND_RESUME | THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE, decoder));
        ASSERT_TRUE(thread);
        if (!usedCpu(thread.get(), 2000000)) SetEvent(created.get());
        ASSERT_TRUE(usedCpu(thread.get(), 2000000)) << "the decoding thread did not get going";
        ASSERT_NE(SuspendThread(thread.get()), static_cast<DWORD>(-1));
        if (!findSplashWindow(child.id()).visible) break;
        // Too late for this start: let it fail and end, then try again.
        ResumeThread(thread.get());
        SetEvent(created.get());
        HWND box = waitForDialog(child.id(), 20000);
        if (box) pressButton(box, IDOK);
        ASSERT_TRUE(child.wait(20000)) << "a start whose picture showed did not end";
    }
    SetEvent(created.get());
    HWND box = waitForDialog(child.id(), 20000);
    if (!box) ResumeThread(thread.get());
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(inspectDialog(box).text, "Could not find the main class app/Main.\n");
    EXPECT_FALSE(findSplashWindow(child.id()).visible);
    if (decodingEndsFirst) {
        ResumeThread(thread.get());
        // The decoding thread ends, or its window comes up over the box.
        for (DWORD waited = 0; WaitForSingleObject(thread.get(), 20) == WAIT_TIMEOUT; waited += 20) {
            ASSERT_FALSE(findSplashWindow(child.id()).visible) << "the splash came up over the error";
            ASSERT_LT(waited, 40000u) << "the decoding thread did not end";
        }
        EXPECT_FALSE(findSplashWindow(child.id()).visible);
    }
    pressButton(box, IDOK);
    const bool ended = child.wait(20000);
    ResumeThread(thread.get());
    EXPECT_TRUE(ended) << "the process waited for the picture's decoding";
    EXPECT_EQ(finish(child), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowPicture, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "DecodingEndsWhileTheBoxIsOpen" : "BoxClosedWhileStillDecoding");
});

TEST_F(SplashStart, NoImageMeansNoSplashAndUnownedMessages) {
    SplashApp app;
    app.settings("Splash Screen=\r\nPreffer Native Splash Screen=yes\r\n");
    app.nativeLibrary("full");
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(inspectDialog(box).owner, nullptr);
    EXPECT_FALSE(findSplashWindow(child.id()).window);
    pressButton(box, IDOK);
    EXPECT_EQ(finish(child), 0xFFFFFFFFu);
    EXPECT_TRUE(app.splashCalls().empty());
}

// The key is spelled "Preffer"; "Prefer" is taken as well.
TEST_F(SplashStart, NativeSplashGetsTheImageInOrderAndClosesAtTheVeryEnd) {
    for (const char* key : {"Preffer Native Splash Screen", "Prefer Native Splash Screen"}) {
        SCOPED_TRACE(key);
        SplashApp app;
        app.settings(std::string("Splash Screen=splash.bmp\r\n") + key + "=YES\r\n");
        app.nativeLibrary("full");
        app.script("sleep 500\n");
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        EXPECT_FALSE(waitForSplashWindow(child.id(), 400, false).window) << "no own window with the native splash";
        EXPECT_EQ(finish(child), 0u);
        // The picture by its path in the exe's folder: the library's working
        // directory is not the settings' folder.
        const std::string image = app.folder.file("splash.bmp");
        EXPECT_EQ(app.events(),
                  (std::vector<std::string>{"splash: SplashInit", "splash: SplashLoadFile(\"" + image + "\")",
                                            "splash: SplashSetFileJarName(\"" + image + "\", \"\")", "event: created",
                                            "event: main-entered", "event: main-returned", "event: detached",
                                            "event: destroy-begin", "event: destroyed", "splash: SplashClose"}));
    }
}

TEST_F(SplashStart, NativeSplashClosesRightAfterAFailedMainThread) {
    SplashApp app;
    app.settings("Splash Screen=splash.bmp\r\nPreffer Native Splash Screen=yes\r\n");  // and no class app.Main
    app.nativeLibrary("full");
    ChildProcess child;
    ASSERT_TRUE(app.start(child));
    HWND box = waitForDialog(child.id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    // No own window, so the box has no owner.
    EXPECT_EQ(inspectDialog(box).owner, nullptr);
    pressButton(box, IDOK);
    EXPECT_EQ(finish(child), 0xFFFFFFFFu);
    std::vector<std::string> events = app.events();
    auto close = std::find(events.begin(), events.end(), "splash: SplashClose");
    auto destroy = std::find(events.begin(), events.end(), "event: destroy-begin");
    ASSERT_NE(close, events.end());
    EXPECT_LT(close, destroy) << "closed only at the teardown";
    EXPECT_EQ(std::count(events.begin(), events.end(), "splash: SplashClose"), 1);
}

TEST_F(SplashStart, OwnWindowWhenTheNativeSplashIsNotPreferredOrCannotStart) {
    struct Case {
        const char* name;
        const char* library;     // the double beside the runtime, or none
        const char* preference;  // the lines of the preference
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"not preferred", "full", "Preffer Native Splash Screen=\r\n", {}},
        {"preferred as true", "full", "Preffer Native Splash Screen=true\r\n", {}},
        {"no library", nullptr, "Preffer Native Splash Screen=Yes\r\n", {}},
        // Its close entry is kept and called at the end all the same.
        {"library lacking an entry", "partial", "Preffer Native Splash Screen=yes\r\n", {"SplashClose"}},
        // The established spelling is asked first, wherever it stands.
        {"both spellings, the first says no",
         "full",
         "Prefer Native Splash Screen=yes\r\nPreffer Native Splash Screen=no\r\n",
         {}},
    };
    for (const Case& c : cases) {
        SplashApp app;
        app.settings(std::string("Splash Screen=splash.bmp\r\n") + c.preference);
        if (c.library) app.nativeLibrary(c.library);
        app.script("sleep 1500\n");
        ChildProcess child;
        ASSERT_TRUE(app.start(child));
        EXPECT_TRUE(waitForSplashWindow(child.id(), 20000).window) << c.name;
        EXPECT_EQ(finish(child), 0u) << c.name;
        EXPECT_EQ(app.splashCalls(), c.calls) << c.name;
    }
}

}  // namespace
