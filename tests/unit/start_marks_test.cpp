#include <gtest/gtest.h>

#include "base/start_marks.h"

namespace {

TEST(StartMarks, WrittenMarksReadBack) {
    StartMarks marks;
    marks.frequency = 10000000;
    marks.entry = 8233900608;
    marks.exit = 8235226846;
    for (int i = 0; i < kStartPhaseCount; ++i) marks.ticks[i] = 1000 * (i + 1) + i;
    StartMarks read;
    ASSERT_TRUE(parseStartMarks(formatStartMarks(marks), read));
    EXPECT_EQ(read.frequency, marks.frequency);
    EXPECT_EQ(read.entry, marks.entry);
    EXPECT_EQ(read.exit, marks.exit);
    for (int i = 0; i < kStartPhaseCount; ++i) EXPECT_EQ(read.ticks[i], marks.ticks[i]) << i;
}

TEST(StartMarks, MalformedTextIsRejected) {
    StartMarks marks;
    for (const char* text : {"", "entry 5\r\n", "frequency 0\r\n", "frequency 10\r\nsettings\r\n",
                             "frequency 10\r\nsettings 5x\r\n", "frequency 10\r\nsplash 5\r\n"}) {
        EXPECT_FALSE(parseStartMarks(text, marks)) << text;
    }
    EXPECT_TRUE(parseStartMarks("frequency 10\nmain 3\n", marks));
    EXPECT_EQ(marks.ticks[static_cast<int>(StartPhase::Main)], 3);
}

// A phase timed inside another counts to the inner one alone.
std::int64_t fakeNow = 0;
std::int64_t fakeClock() { return fakeNow; }

TEST(StartMarks, NestedPhasesAreCountedOnce) {
    startMarkClock = StartMarkClock{};
    {
        StartPhaseTimer untimed(StartPhase::Main);  // no clock: nothing counted
    }
    startMarkClock.read = fakeClock;
    fakeNow = 100;
    {
        StartPhaseTimer search(StartPhase::RuntimeSearch);
        fakeNow = 110;
        {
            StartPhaseTimer settings(StartPhase::Settings);
            fakeNow = 113;
        }
        fakeNow = 120;
    }
    fakeNow = 500;
    {
        StartPhaseTimer settings(StartPhase::Settings);
        fakeNow = 502;
    }
    const StartMarks& marks = startMarkClock.marks;
    EXPECT_EQ(marks.ticks[static_cast<int>(StartPhase::RuntimeSearch)], 17);
    EXPECT_EQ(marks.ticks[static_cast<int>(StartPhase::Settings)], 5);
    EXPECT_EQ(marks.ticks[static_cast<int>(StartPhase::Main)], 0);
    startMarkClock = StartMarkClock{};
}

}  // namespace
