// Single instance: two or more real launcher processes of one exe, the
// later ones handing their arguments to the first, on the test VM.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "instance/single_instance.h"
#include "support/deployed_app.h"
#include "support/process.h"
#include "support/text_lines.h"

namespace {

using Strings = std::vector<std::string>;

constexpr DWORD kBound = 20000;  // ms: no wait of these tests is longer

class InstanceApp : public DeployedApp {
public:
    using DeployedApp::DeployedApp;
    // Settings for app.Main with "Single Instance=yes" unless the lines say otherwise.
    void settings(const std::string& script, const std::string& applicationLines = "Single Instance=yes\r\n",
                  const std::string& moreSections = "") {
        folder.write("classes\\app\\Main.testclass", script);
        ini(mainSettings() + "[Application]\r\n" + applicationLines + moreSections);
    }

    // `traced`: the start writes the launcher's trace to trace.txt.
    template <class CommandLine>
    std::unique_ptr<ChildProcess> start(const CommandLine& commandLine, bool traced = false, bool suspended = false) {
        auto child = std::make_unique<ChildProcess>();
        if (suspended) child->startSuspended();
        std::map<std::string, std::string> environment = DeployedApp::environment({{"Path", kSystemPath}});
        if (traced) environment["KESTO_TRACE"] = folder.file("trace.txt");
        if (!child->start(exe, commandLine, environment)) ADD_FAILURE() << "cannot start " << exe;
        return child;
    }

    // Waits until the record holds `line` `count` times.
    bool waitForLine(const std::string& line, std::size_t count = 1, DWORD ms = kBound) const {
        for (DWORD waited = 0; waited <= ms; waited += 20) {
            Strings lines = textLines(recording());
            if (static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)) >= count) return true;
            Sleep(20);
        }
        return false;
    }

    // The argument lists of every call of `event` ("main", "secondary-main"),
    // in order; `exact`: as UTF-16 hex ("arg-utf16: " lines), the exact characters.
    std::vector<Strings> calls(const std::string& event, bool exact = false) const {
        std::vector<Strings> result;
        Strings lines = textLines(recording());
        const std::size_t line = exact ? 3 : 2, prefix = exact ? 11 : 5;  // "arg-utf16: ", "arg: "
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] != "event: " + event + "-entered" || lines[i + 1].rfind("args: ", 0) != 0) continue;
            Strings args;
            std::size_t n = std::stoul(lines[i + 1].substr(6));
            for (std::size_t k = 0; k < n && i + line + 2 * k < lines.size(); ++k)
                args.push_back(lines[i + line + 2 * k].substr(prefix));
            result.push_back(args);
        }
        return result;
    }
    std::vector<Strings> exactCalls(const std::string& event) const { return calls(event, true); }
};

bool endsWithin(ChildProcess& child, DWORD ms = kBound) { return child.wait(ms); }

struct WindowSearch {
    DWORD pid;
    int count;
};

BOOL CALLBACK countWindowOf(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid) ++search->count;
    return TRUE;
}

int topLevelWindowsOf(DWORD pid) {
    WindowSearch search{pid, 0};
    EnumWindows(countWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// A 2x2 24-bit bitmap, so that a start that reached the splash would show it.
std::string tinyBitmap() {
    std::string bmp = "BM";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(70);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    bmp += std::string("\x01\x00\x18\x00", 4);
    put32(0);
    put32(16);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    bmp += std::string(16, '\x7f');
    return bmp;
}

class SingleInstance : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built"; }
};

// The later start loads no settings and no runtime: while it waits for the
// int reply it has neither the VM library nor a window, though a splash is
// configured and it was not told -nosplash.
TEST_F(SingleInstance, LaterStartForwardsItsArgumentsAndEndsWithTheIntReply) {
    InstanceApp app;
    app.folder.write("splash.bmp", tinyBitmap());
    app.settings("secondary-main-int 7\nsecondary-sleep 1500\nthread 4000\n", "Single Instance=yes\r\n",
                 "[Display]\r\nSplash Screen=" + app.folder.file("splash.bmp") + "\r\n");
    auto first = app.start("run -nosplash first");
    ASSERT_TRUE(app.waitForLine("event: main-returned"));

    auto later = app.start("run \"two words\" caf\xE9");
    ASSERT_TRUE(app.waitForLine("event: secondary-main-entered"));
    EXPECT_FALSE(later->wait(0)) << "the int form's reply came before the call returned";
    Strings modules = loadedModules(later->id());
    EXPECT_FALSE(modules.empty());
    EXPECT_EQ(std::count(modules.begin(), modules.end(), "jvm.dll"), 0);
    EXPECT_EQ(topLevelWindowsOf(later->id()), 0);

    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 7u);
    EXPECT_EQ(app.calls("secondary-main"), (std::vector<Strings>{{"two words", "caf\xE9"}}));
    EXPECT_EQ(app.calls("main"), (std::vector<Strings>{{"-nosplash", "first"}}));
    ASSERT_TRUE(endsWithin(*first));
    EXPECT_EQ(first->exitCode(), 0u);
    EXPECT_EQ(linesAfter(app.recording(), "misuse: "), Strings{});
}

// The call and the first instance last until the test says so: the later
// start must be released while the call is still running, however slow
// the machine.
TEST_F(SingleInstance, VoidFormReleasesTheLaterStartAsTheCallBegins) {
    InstanceApp app;
    const std::string release = "kesto-test-release-" + std::to_string(GetCurrentProcessId());
    UniqueKernelHandle released(CreateEventA(nullptr, TRUE, FALSE, release.c_str()));
    ASSERT_TRUE(released);
    app.settings("secondary-main\nsecondary-until " + release + "\nthread-until " + release + "\n");
    auto first = app.start("run -nosplash");
    ASSERT_TRUE(app.waitForLine("event: main-returned"));
    auto later = app.start("run x");
    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 0u);
    ASSERT_TRUE(app.waitForLine("event: secondary-main-entered"));
    EXPECT_EQ(app.calls("secondary-main"), (std::vector<Strings>{{"x"}}));
    EXPECT_EQ(app.calls("main").size(), 1u);
    EXPECT_TRUE(linesAfter(app.recording(), "event: secondary-main-returned").empty())
        << "the later start waited for the void call to return";
    SetEvent(released.get());
    // The first instance lives as long as the call: the worker is attached.
    ASSERT_TRUE(endsWithin(*first));
    EXPECT_TRUE(app.waitForLine("event: secondary-main-returned", 1, 0));
}

// No reply: the lookup's error goes to the first instance's standard error,
// and the later start ends with the first instance, with its exit code,
// within about one 100 ms pause.
TEST_F(SingleInstance, WithoutSecondaryMainTheLaterStartEndsWhenTheFirstEnds) {
    InstanceApp app;
    app.settings("sleep 2500\nexit 3\n", "Single Instance=yes\r\nError File=" + app.folder.file("err.txt") + "\r\n");
    auto first = app.start("run -nosplash");
    ASSERT_TRUE(app.waitForLine("event: main-entered"));
    auto later = app.start("run x");
    for (DWORD waited = 0; readFile(app.folder.file("err.txt")).find("NoSuchMethodError") == std::string::npos;
         waited += 20) {
        ASSERT_LT(waited, kBound) << "nothing on the first instance's standard error";
        Sleep(20);
    }
    EXPECT_EQ(readFile(app.folder.file("err.txt")),
              "Exception in thread \"Thread-0\" java.lang.NoSuchMethodError: secondaryMain\r\n");
    EXPECT_FALSE(later->wait(0));

    ASSERT_TRUE(endsWithin(*first));
    DWORD firstEnded = GetTickCount();
    ASSERT_TRUE(endsWithin(*later, 2000));
    EXPECT_LT(GetTickCount() - firstEnded, 1000u);
    EXPECT_EQ(first->exitCode(), 3u);
    EXPECT_EQ(later->exitCode(), 3u);
    EXPECT_TRUE(app.calls("secondary-main").empty());
}

struct AreaCase {
    const char* name;
    std::string commandLine;
    DWORD exitCode;
    std::vector<Strings> forwarded;
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class ArgumentArea : public SingleInstance, public testing::WithParamInterface<AreaCase> {};

// A first instance that answers 7 and lives until the test releases it,
// however slow the machine; the later start's exit code.
template <class CommandLine>
DWORD handOverTo(InstanceApp& app, const CommandLine& commandLine, std::unique_ptr<ChildProcess>& first) {
    const std::string release = app.folder.path().substr(app.folder.path().rfind('\\') + 1) + "-release";
    app.settings("secondary-main-int 7\nthread-until " + release + "\n");
    first = app.start("run -nosplash");
    if (!app.waitForLine("event: main-returned")) {
        ADD_FAILURE() << "the first instance's main did not return";
        return 0xDEADBEEF;
    }
    auto later = app.start(commandLine);
    if (!endsWithin(*later)) {
        ADD_FAILURE() << "the later start did not end";
        return 0xDEADBEEF;
    }
    UniqueKernelHandle released(CreateEventA(nullptr, TRUE, TRUE, release.c_str()));
    SetEvent(released.get());
    return later->exitCode();
}

TEST_P(ArgumentArea, LimitsWhatIsForwarded) {
    InstanceApp app;
    std::unique_ptr<ChildProcess> first;
    EXPECT_EQ(handOverTo(app, GetParam().commandLine, first), GetParam().exitCode);
    EXPECT_EQ(app.calls("secondary-main"), GetParam().forwarded);
    ASSERT_TRUE(endsWithin(*first));
}

// 1038 bytes, its zero byte and the closing zero byte fill the 1040 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentArea,
    testing::Values(AreaCase{"NoArgumentsGiveOneEmptyString", "run", 7, {{""}}},
                    AreaCase{"ExactlyFull", "run " + std::string(1038, 'a'), 7, {{std::string(1038, 'a')}}},
                    AreaCase{"OneByteTooMany", "run " + std::string(1036, 'a') + " bc", 0xFFFFFFFF, {}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// Each later start was answered 7 and reached secondaryMain once, with its own arguments.
void expectEachDeliveredOnce(const InstanceApp& app, std::vector<std::unique_ptr<ChildProcess>>& later,
                             std::vector<Strings> expected) {
    for (auto& child : later) {
        ASSERT_TRUE(endsWithin(*child));
        EXPECT_EQ(child->exitCode(), 7u);
    }
    std::vector<Strings> forwarded = app.calls("secondary-main");
    std::sort(forwarded.begin(), forwarded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(forwarded, expected);
    EXPECT_EQ(linesAfter(app.recording(), "misuse: "), Strings{});
}

// Ten files opened at once while the first instance's VM is still being
// created: each start's own arguments reach secondaryMain once.
TEST_F(SingleInstance, TenLaterStartsAtOnceBeforeTheGateOpensLoseNothing) {
    InstanceApp app;
    app.settings("secondary-main-int 7\nthread 2000\n", "Single Instance=yes\r\n",
                 "[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Dtestvm.create-delay=4000\r\n");
    auto first = app.start("run -nosplash");
    ASSERT_TRUE(app.waitForLine("option: -Dtestvm.create-delay=4000"));
    std::vector<std::unique_ptr<ChildProcess>> later;
    std::vector<Strings> expected;
    for (int i = 0; i < 10; ++i) {
        later.push_back(app.start("run file-" + std::to_string(i) + ".txt " + std::to_string(i)));
        expected.push_back({"file-" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    EXPECT_TRUE(linesAfter(app.recording(), "event: created").empty()) << "the gate opened too early for this test";
    expectEachDeliveredOnce(app, later, expected);
    ASSERT_TRUE(endsWithin(*first));
}

// The same with no instance running yet: one of the ten becomes the first
// and runs main with its arguments; none of the others finds a channel
// half set up.
TEST_F(SingleInstance, TenStartsAtOnceWithoutARunningInstanceLoseNothing) {
    InstanceApp app;
    app.settings("secondary-main-int 7\nthread 2000\n", "Single Instance=yes\r\n",
                 "[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Dtestvm.create-delay=1000\r\n");
    std::vector<std::unique_ptr<ChildProcess>> starts;
    std::vector<Strings> expected;
    for (int i = 0; i < 10; ++i) {
        starts.push_back(app.start("run -nosplash " + std::to_string(i)));
        expected.push_back({"-nosplash", std::to_string(i)});
    }
    int replies = 0;
    for (auto& child : starts) {
        ASSERT_TRUE(endsWithin(*child));
        replies += child->exitCode() == 7u;
    }
    EXPECT_EQ(replies, 9);
    std::vector<Strings> delivered = app.calls("secondary-main");
    std::vector<Strings> main = app.calls("main");
    EXPECT_EQ(main.size(), 1u);
    delivered.insert(delivered.end(), main.begin(), main.end());
    std::sort(delivered.begin(), delivered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(delivered, expected);
}

// What secondaryMain receives is what main would have got: the wide split,
// empty arguments and characters outside code page 1252 included.
struct ExactCase {
    const char* name;
    std::wstring commandLine;
    Strings utf16;  // each argument's UTF-16 code units in hex
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class ExactArguments : public SingleInstance, public testing::WithParamInterface<ExactCase> {};

TEST_P(ExactArguments, ReachSecondaryMainAsMainWouldGetThem) {
    InstanceApp app;
    std::unique_ptr<ChildProcess> first;
    EXPECT_EQ(handOverTo(app, GetParam().commandLine, first), 7u);
    EXPECT_EQ(app.exactCalls("secondary-main"), std::vector<Strings>{GetParam().utf16});
    // The same command line started as a first instance of its own.
    InstanceApp alone;
    alone.settings("", "");
    auto plain = alone.start(GetParam().commandLine);
    ASSERT_TRUE(endsWithin(*plain));
    EXPECT_EQ(alone.exactCalls("main"), std::vector<Strings>{GetParam().utf16});
}

// U+65E5 U+672C U+8A9E ".txt"; the full-width quote U+FF02 is best-fitted
// to '"' in code page 1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactArguments,
    testing::Values(ExactCase{"FullWidthQuotesAddNoArguments",
                              L"run \u65E5\u672C\u8A9E.txt \"a\uFF02 --injected \uFF02b\" c",
                              {"65E5672C8A9E002E007400780074",
                               "0061FF020020002D002D0069006E006A006500630074006500640020FF020062", "0063"}},
                    ExactCase{"EmptyArgumentsKeepTheirPlace",
                              L"run --open \"\" C:\\doc.txt \"\"",
                              {"002D002D006F00700065006E", "", "0043003A005C0064006F0063002E007400780074", ""}},
                    ExactCase{"JapaneseNamesOnCodePage1252",
                              L"run \u6771\u4EAC.txt \u5927\u962A",
                              {"67714EAC002E007400780074", "5927962A"}}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// A later start without arguments hands over one empty string, as
// applications that read args[0] expect; the first instance's trace says so.
TEST_F(SingleInstance, LaterStartWithoutArgumentsDeliversOneEmptyString) {
    InstanceApp app;
    const std::string release = app.folder.path().substr(app.folder.path().rfind('\\') + 1) + "-release";
    app.settings("secondary-main-int 7\nthread-until " + release + "\n");
    auto first = app.start("run -nosplash", true);
    ASSERT_TRUE(app.waitForLine("event: main-returned"));
    auto later = app.start("run");
    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 7u);
    UniqueKernelHandle released(CreateEventA(nullptr, TRUE, TRUE, release.c_str()));
    SetEvent(released.get());
    ASSERT_TRUE(endsWithin(*first));
    EXPECT_EQ(app.exactCalls("secondary-main"), std::vector<Strings>{Strings{""}});
    EXPECT_NE(readFile(app.folder.file("trace.txt")).find("calling secondaryMain with [\"\"]"), std::string::npos)
        << readFile(app.folder.file("trace.txt"));
}

// A helper plays another party on the channel (tests/win32/programs/channel_play).
class ChannelPlay {
public:
    explicit ChannelPlay(const std::string& channel)
        : channel_(channel),
          readyName_("kesto-play-ready-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_)) {
        ready_.reset(CreateEventA(nullptr, TRUE, FALSE, readyName_.c_str()));
    }
    // Starts `exe` (the helper, possibly copied elsewhere) in `mode` and
    // waits until its part is in place.
    bool start(const std::string& exe, const std::string& mode) {
        if (!process.start(exe, "channel_play \"" + channel_ + "\" " + readyName_ + " " + mode)) return false;
        HANDLE waits[] = {ready_.get(), process.handle()};
        return WaitForMultipleObjects(2, waits, FALSE, kBound) == WAIT_OBJECT_0;
    }
    ChildProcess process;

private:
    static int count_;
    std::string channel_;
    std::string readyName_;
    UniqueKernelHandle ready_;
};
int ChannelPlay::count_ = 0;

std::string helperFile() { return buildFile("channel_play.exe"); }

// An earlier build of the same exe is the first instance: the helper runs
// from the exe's path, and the launcher is put in its place (a running exe
// can be renamed). It reads the area alone, so it gets each argument in the
// code page with '?' for what the code page lacks, never a look-alike, and
// the list ends at an empty argument. The later start waits for the lock
// the test holds while the block is set up.
struct EarlierCase {
    const char* name;
    std::wstring commandLine;
    Strings area;
};

void PrintTo(const EarlierCase& c, std::ostream* out) { *out << c.name; }

class EarlierBuildFirstInstance : public SingleInstance, public testing::WithParamInterface<EarlierCase> {};

TEST_P(EarlierBuildFirstInstance, ReadsTheAreaAsItAlwaysHas) {
    InstanceApp app;
    app.settings("");
    std::string channel = channelName(app.exe);
    UniqueKernelHandle lock(CreateMutexA(nullptr, TRUE, (channel + "_upr_mtx").c_str()));
    ASSERT_TRUE(lock);
    std::string played = app.folder.file("played.txt");
    ASSERT_TRUE(DeleteFileA(app.exe.c_str()));
    app.folder.copy(helperFile(), "run.exe");
    ChannelPlay first(channel);
    ASSERT_TRUE(first.start(app.exe, "first \"" + played + "\" 5"));
    ASSERT_TRUE(MoveFileA(app.exe.c_str(), app.folder.file("run-old.exe").c_str()));
    app.folder.copy(launcherFile(), "run.exe");

    auto later = app.start(GetParam().commandLine);
    // Holding the lock, the block may still be half made: a start that read it now would fail at once.
    EXPECT_FALSE(later->wait(500)) << "exit code " << later->exitCode();
    ASSERT_TRUE(ReleaseMutex(lock.get()));
    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 5u);
    Strings expected;
    for (const std::string& argument : GetParam().area) expected.push_back("arg: " + argument);
    expected.push_back("end");
    EXPECT_EQ(textLines(readFile(played)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierBuildFirstInstance,
    testing::Values(EarlierCase{"QuotesAndBlanksStayInTheirArgument", L"run \"a b\" c", {"a b", "c"}},
                    EarlierCase{"NoLookAlikes",
                                L"run \u65E5\u672C\u8A9E.txt \"a\uFF02 --injected \uFF02b\" c",
                                {"???.txt", "a? --injected ?b", "c"}},
                    EarlierCase{"AnEmptyArgumentEndsTheList", L"run --open \"\" C:\\doc.txt", {"--open"}}),
    [](const testing::TestParamInfo<EarlierCase>& info) { return std::string(info.param.name); });

// What holds the channel's names is not this program's first instance: the
// start runs its own main, hands nothing to the holder and the trace says why.
struct NotOursCase {
    const char* name;
    std::string mode;  // of the helper, which runs from its own path
    const char* traced;
};

void PrintTo(const NotOursCase& c, std::ostream* out) { *out << c.name; }

class NotOurFirstInstance : public SingleInstance, public testing::WithParamInterface<NotOursCase> {};

TEST_P(NotOurFirstInstance, StartRunsAsAPlainStart) {
    InstanceApp app;
    app.settings("secondary-main-int 7\n");
    std::string played = app.folder.file("played.txt");
    std::string mode = GetParam().mode;
    std::size_t at = mode.find("RECORD");
    if (at != std::string::npos) mode.replace(at, 6, "\"" + played + "\"");
    ChildProcess ended;
    ASSERT_TRUE(ended.start(buildFile("argdump.exe"), "argdump"));
    ASSERT_TRUE(ended.wait(kBound));
    at = mode.find("ENDED");
    if (at != std::string::npos) mode.replace(at, 5, std::to_string(ended.id()));
    ChannelPlay squatter(channelName(app.exe));
    ASSERT_TRUE(squatter.start(helperFile(), mode));

    auto start = app.start("run -nosplash mine", true);
    ASSERT_TRUE(endsWithin(*start));
    EXPECT_EQ(start->exitCode(), 0u);
    EXPECT_EQ(app.calls("main"), (std::vector<Strings>{{"-nosplash", "mine"}}));
    EXPECT_EQ(readFile(played), "") << "the holder of the names received arguments";
    EXPECT_NE(readFile(app.folder.file("trace.txt")).find(GetParam().traced), std::string::npos)
        << readFile(app.folder.file("trace.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotOurFirstInstance,
                         // A block smaller than the channel's cannot be mapped on Windows; Wine
                         // maps the whole page, and the process check turns the start away.
                         testing::Values(NotOursCase{"AnotherProgramListens", "first RECORD 5", "runs another program"},
                                         NotOursCase{"AllZeroBlock", "block 1052 0 0 0", "names no running process"},
                                         NotOursCase{"ProcessThatEnded", "block 1052 ENDED 1 49152",
                                                     "names no running process"},
                                         NotOursCase{"BlockSmallerThanTheChannel", "block 100 self 1 49152",
                                                     "single instance: off (the channel"}),
                         [](const testing::TestParamInfo<NotOursCase>& info) { return std::string(info.param.name); });

// The first instance is ending: its listener is gone (the post is refused)
// or it takes no copy before it ends. The later start waits for it and then
// runs as the first instance, with its own arguments.
class EndingFirstInstance : public SingleInstance, public testing::WithParamInterface<const char*> {};

TEST_P(EndingFirstInstance, LaterStartBecomesTheFirst) {
    InstanceApp app;
    app.settings("secondary-main-int 7\n");
    std::string channel = channelName(app.exe);
    ASSERT_TRUE(DeleteFileA(app.exe.c_str()));
    app.folder.copy(helperFile(), "run.exe");
    ChannelPlay first(channel);
    ASSERT_TRUE(first.start(app.exe, GetParam()));
    ASSERT_TRUE(MoveFileA(app.exe.c_str(), app.folder.file("run-old.exe").c_str()));
    app.folder.copy(launcherFile(), "run.exe");

    auto later = app.start("run -nosplash mine", true);
    const std::string waiting =
        std::string("single instance: ") + (std::string(GetParam()).find("deaf") != std::string::npos
                                                ? "later instance"
                                                : "the first instance's listener takes no");
    for (DWORD waited = 0; readFile(app.folder.file("trace.txt")).find(waiting) == std::string::npos; waited += 20) {
        ASSERT_LT(waited, kBound) << readFile(app.folder.file("trace.txt"));
        Sleep(20);
    }
    EXPECT_FALSE(later->wait(0)) << "exit code " << later->exitCode();
    ASSERT_TRUE(TerminateProcess(first.process.handle(), 9));
    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 0u);
    EXPECT_EQ(app.calls("main"), (std::vector<Strings>{{"-nosplash", "mine"}}));
    EXPECT_NE(readFile(app.folder.file("trace.txt")).find("single instance: first instance"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingFirstInstance, testing::Values("block 1052 self 1 49152", "first nul 5 deaf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "ListenerGone" : "NoCopyBeforeItEnds");
                         });

// Someone else signals the channel's events: a start gate made signalled
// before the first instance, or the copied event without pause. Ten starts
// at once before the VM exists each still reach secondaryMain once.
class SignalledEvents : public SingleInstance, public testing::WithParamInterface<const char*> {};

TEST_P(SignalledEvents, DropAndDuplicateNoHandOver) {
    InstanceApp app;
    app.settings("secondary-main-int 7\nthread 2000\n", "Single Instance=yes\r\n",
                 "[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Dtestvm.create-delay=4000\r\n");
    const bool gate = std::string(GetParam()) == "gate";
    const std::string stopName = "kesto-storm-stop-" + std::to_string(GetCurrentProcessId());
    UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, FALSE, stopName.c_str()));
    ChannelPlay signaller(channelName(app.exe));
    if (gate) {
        ASSERT_TRUE(signaller.start(helperFile(), "gate"));
    }
    auto first = app.start("run -nosplash");
    ASSERT_TRUE(app.waitForLine("option: -Dtestvm.create-delay=4000"));
    if (!gate) {
        ASSERT_TRUE(signaller.start(helperFile(), "ack " + stopName));
    }
    std::vector<std::unique_ptr<ChildProcess>> later;
    std::vector<Strings> expected;
    for (int i = 0; i < 10; ++i) {
        later.push_back(app.start("run file-" + std::to_string(i) + ".txt " + std::to_string(i)));
        expected.push_back({"file-" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    expectEachDeliveredOnce(app, later, expected);
    SetEvent(stop.get());
    ASSERT_TRUE(endsWithin(*first));
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalledEvents, testing::Values("gate", "ack"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "PreSignalledGate" : "StormOfCopySignals");
                         });

// The other copy and the other settings start their own application,
// while the first instance still runs.
struct IndependentCase {
    const char* name;
    std::string secondLines;  // [Application] of the second start's settings
    bool otherFolder;
};

void PrintTo(const IndependentCase& c, std::ostream* out) { *out << c.name; }

class Independent : public SingleInstance, public testing::WithParamInterface<IndependentCase> {};

TEST_P(Independent, StartRunsItsOwnMain) {
    InstanceApp app;
    InstanceApp other;
    app.settings("secondary-main\nthread 3000\n");
    auto first = app.start("run -nosplash");
    ASSERT_TRUE(app.waitForLine("event: main-returned"));
    InstanceApp& second = GetParam().otherFolder ? other : app;
    second.settings("secondary-main\nthread 3000\n", GetParam().secondLines);
    auto start = second.start("run -nosplash again");
    ASSERT_TRUE(second.waitForLine("event: main-entered", GetParam().otherFolder ? 1 : 2));
    EXPECT_FALSE(first->wait(0)) << "the first instance ended before the second start";
    ASSERT_TRUE(endsWithin(*start));
    EXPECT_EQ(start->exitCode(), 0u);
    EXPECT_TRUE(app.calls("secondary-main").empty());
    EXPECT_TRUE(other.calls("secondary-main").empty());
    ASSERT_TRUE(endsWithin(*first));
}

INSTANTIATE_TEST_SUITE_P(Cases, Independent,
                         testing::Values(IndependentCase{"CopyInAnotherFolder", "Single Instance=yes\r\n", true},
                                         IndependentCase{"CapitalYesIsNotYes", "Single Instance=Yes\r\n", false},
                                         IndependentCase{"ServiceTurnsTheChannelOff",
                                                         "Application Type=service\r\nSingle Instance=yes\r\n", false}),
                         [](const testing::TestParamInfo<IndependentCase>& info) {
                             return std::string(info.param.name);
                         });

// The first instance's block, as every process of the session can open it.
class SharedBlock {
public:
    explicit SharedBlock(const std::string& channel)
        : mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE, channel.c_str())),
          view_(mapping_ ? MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(SingleInstanceBlock)) : nullptr) {}
    SingleInstanceBlock* operator->() const { return static_cast<SingleInstanceBlock*>(view_.get()); }
    explicit operator bool() const { return view_.get() != nullptr; }

private:
    UniqueKernelHandle mapping_;
    UniqueMappedView view_;
};

// A first instance that answers 7 until `release` is set: a plain later
// start still hands over to it, and its secondaryMain gets `x`.
void expectStillServing(InstanceApp& app, std::size_t calledBefore) {
    auto later = app.start("run still-served");
    ASSERT_TRUE(endsWithin(*later)) << "the first instance no longer serves later starts";
    EXPECT_EQ(later->exitCode(), 7u);
    std::vector<Strings> calls = app.calls("secondary-main");
    ASSERT_EQ(calls.size(), calledBefore + 1);
    EXPECT_EQ(calls.back(), Strings{"still-served"});
}

class ServingFirst : public SingleInstance {
protected:
    void SetUp() override {
        SingleInstance::SetUp();
        release_ = "kesto-serving-release-" + std::to_string(GetCurrentProcessId());
        released_.reset(CreateEventA(nullptr, TRUE, FALSE, release_.c_str()));
        app.settings("secondary-main-int 7\nthread-until " + release_ + "\n");
        first = app.start("run -nosplash");
        ASSERT_TRUE(app.waitForLine("event: main-returned"));
    }
    void TearDown() override {
        SetEvent(released_.get());
        if (first) EXPECT_TRUE(endsWithin(*first));
    }
    InstanceApp app;
    std::unique_ptr<ChildProcess> first;

private:
    std::string release_;
    UniqueKernelHandle released_;
};

// Another process of the session makes the record of the later start's
// thread before the start runs: the first instance never reads it, and the
// start's own arguments arrive.
TEST_F(ServingFirst, RecordMadeInAdvanceIsNeverRead) {
    auto later = app.start("run real-arg", false, true);
    const std::string name = channelName(app.exe) + "_upr_wide_" + std::to_string(later->threadId());
    const std::string injected = wideRecord(later->threadId(), {u"INJECTED"});
    UniqueKernelHandle planted(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  static_cast<DWORD>(injected.size()), name.c_str()));
    ASSERT_TRUE(planted);
    UniqueMappedView view(MapViewOfFile(planted.get(), FILE_MAP_WRITE, 0, 0, injected.size()));
    ASSERT_TRUE(view);
    std::memcpy(view.get(), injected.data(), injected.size());
    ASSERT_TRUE(later->resume());
    ASSERT_TRUE(endsWithin(*later));
    EXPECT_EQ(later->exitCode(), 7u);
    EXPECT_EQ(app.calls("secondary-main"), (std::vector<Strings>{{"real-arg"}}));
    expectStillServing(app, 1);
}

// A hand-over whose record is a mapping of 900 MB: the first instance does
// not copy it, takes the area instead and goes on serving.
TEST_F(ServingFirst, HugeRecordIsNotCopied) {
    const std::string channel = channelName(app.exe);
    UniqueKernelHandle lock(CreateMutexA(nullptr, FALSE, (channel + "_upr_mtx").c_str()));
    ASSERT_EQ(WaitForSingleObject(lock.get(), kBound), WAIT_OBJECT_0);
    SharedBlock shared(channel);
    ASSERT_TRUE(shared);
    std::memset(shared->argumentArea, 0, kArgumentAreaSize);
    std::memcpy(shared->argumentArea, "area-arg", 8);
    const DWORD self = GetCurrentThreadId(), key = 12345, huge = 900u << 20;
    const std::string record = wideRecord(self, {u"huge-arg"});
    std::vector<UniqueKernelHandle> records;
    // Under the name with the hand-over's key and under the plain one.
    for (const std::string& name :
         {channel + "_upr_wide_" + std::to_string(self) + "_" + std::to_string(key),
          channel + "_upr_wide_" + std::to_string(self)}) {
        records.emplace_back(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, huge, name.c_str()));
        ASSERT_TRUE(records.back());
        UniqueMappedView view(MapViewOfFile(records.back().get(), FILE_MAP_WRITE, 0, 0, record.size()));
        ASSERT_TRUE(view);
        std::memcpy(view.get(), record.data(), record.size());
    }
    UniqueKernelHandle copied(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, (channel + "_upr_cpy").c_str()));
    ASSERT_TRUE(copied);
    ResetEvent(copied.get());
    MSG queue;
    PeekMessageA(&queue, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessageA(shared->listenerThreadId, shared->forwardMessage, self, key));
    HANDLE waits[] = {copied.get(), first->handle()};
    EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, kBound), WAIT_OBJECT_0) << "the first instance ended";
    ReleaseMutex(lock.get());
    ASSERT_TRUE(app.waitForLine("event: secondary-main-entered"));
    EXPECT_EQ(app.calls("secondary-main"), (std::vector<Strings>{{"area-arg"}}));
    records.clear();
    expectStillServing(app, 1);
}

// Anyone may post WM_QUIT to the listener: it goes on taking hand-overs
// instead of leaving later starts to wait for the application's end.
TEST_F(ServingFirst, ForeignQuitDoesNotStopTheListener) {
    SharedBlock shared(channelName(app.exe));
    ASSERT_TRUE(shared);
    ASSERT_TRUE(PostThreadMessageA(shared->listenerThreadId, WM_QUIT, 0, 0));
    expectStillServing(app, 0);
    ASSERT_TRUE(PostThreadMessageA(shared->listenerThreadId, WM_QUIT, 0, 0));
    expectStillServing(app, 1);
}

// The first instance takes the hand-over while its VM is being created,
// then ends without calling main (its class path, from the environment,
// holds no main class): the later start is not told it was delivered. It
// becomes the first instance itself and runs its own main with its
// arguments.
TEST_F(SingleInstance, HandOverLostWithTheFirstInstanceIsNotReportedDelivered) {
    InstanceApp app(buildFile(KESTO_CONSOLE_LAUNCHER_FILE));
    app.script("app/Main", "secondary-main-int 7\n");
    app.ini(DeployedApp::mainSettings("", "%APP_CLASSES%") +
            "[Application]\r\nSingle Instance=yes\r\n[Java Runtime Environment+]\r\n"
            "Virtual Machine Parameters=-Dtestvm.create-delay=3000\r\n");
    const std::string empty = app.folder.makeFolder("empty");
    ChildProcess first, later;
    ASSERT_TRUE(first.start(app.exe, "run -nosplash first", app.environment({{"APP_CLASSES", empty}})));
    ASSERT_TRUE(app.waitForLine("option: -Dtestvm.create-delay=3000"));
    std::map<std::string, std::string> environment = app.environment({{"APP_CLASSES", app.classes}});
    environment["KESTO_TRACE"] = app.folder.file("trace.txt");
    ASSERT_TRUE(later.start(app.exe, "run -nosplash real-arg", environment));
    ASSERT_TRUE(endsWithin(first));
    ASSERT_TRUE(endsWithin(later));
    EXPECT_EQ(later.exitCode(), 0u) << readFile(app.folder.file("trace.txt"));
    EXPECT_EQ(app.calls("main"), (std::vector<Strings>{{"-nosplash", "real-arg"}}));
    const std::string trace = readFile(app.folder.file("trace.txt"));
    EXPECT_NE(trace.find("later instance"), std::string::npos) << trace;
    EXPECT_NE(trace.find("single instance: first instance"), std::string::npos) << trace;
}

}  // namespace
