#pragma once
// Timing marks of the start, for the start benchmark: the time spent in each
// phase, on the performance counter. With KESTO_START_MARKS naming a file
// the entry function starts the clock and, when the launcher is done, writes
// the marks there; without it no clock is read at all, and a timed phase
// costs one test of a null pointer.
#include <cstdint>
#include <string>

// In the order of the start. Settings is every read of the settings, also
// those made by later phases; JavaThread is what the Java main thread costs
// beside the VM creation and main (making it, its start, its end and the
// wait for it); Teardown is the end of the Launcher beside the three closes.
enum class StartPhase : int {
    CommandLine,
    Channel,
    Settings,
    RuntimeSearch,
    Environment,
    SplashStart,
    VmLibrary,
    VmOptions,
    JavaThread,
    VmCreation,
    Main,
    SplashClose,
    VmDestroy,
    ChannelClose,
    Teardown
};
constexpr int kStartPhaseCount = 15;

// The name of a phase as the marks file writes it.
const char* startPhaseName(StartPhase phase);

struct StartMarks {
    std::int64_t frequency = 0;  // counts per second
    std::int64_t entry = 0;      // the counter when the entry function began
    std::int64_t exit = 0;       // the counter when the marks were written
    std::int64_t ticks[kStartPhaseCount] = {};
};

// The marks as lines "name count"; and back: false unless every line is
// known and the frequency is positive.
std::string formatStartMarks(const StartMarks& marks);
bool parseStartMarks(const std::string& text, StartMarks& marks);

// The recording state. The start path runs one timed phase at a time (the
// start-up thread waits while the Java main thread works), so there are no
// locks; a phase timed inside another is counted to the inner one only.
struct StartMarkClock {
    std::int64_t (*read)() = nullptr;  // null: not recording
    StartMarks marks;
    int current = -1;
    std::int64_t since = 0;
};
inline StartMarkClock startMarkClock;

// Counts the time from its construction to its end to `phase`.
class StartPhaseTimer {
public:
    explicit StartPhaseTimer(StartPhase phase) {
        if (startMarkClock.read) outer_ = switchTo(static_cast<int>(phase));
    }
    ~StartPhaseTimer() {
        if (startMarkClock.read) switchTo(outer_);
    }
    StartPhaseTimer(const StartPhaseTimer&) = delete;
    StartPhaseTimer& operator=(const StartPhaseTimer&) = delete;

private:
    static int switchTo(int phase) {
        StartMarkClock& clock = startMarkClock;
        const std::int64_t now = clock.read();
        if (clock.current >= 0) clock.marks.ticks[clock.current] += now - clock.since;
        clock.since = now;
        const int previous = clock.current;
        clock.current = phase;
        return previous;
    }
    int outer_ = -1;
};

// ---- Win32 glue ------------------------------------------------------------

// Reads KESTO_START_MARKS and, when it is set, starts the clock.
void openStartMarks();
// Writes the marks to the file KESTO_START_MARKS named, replacing it;
// nothing when the clock was not started. Failures are ignored.
void writeStartMarks();
