#include <gtest/gtest.h>

#include <algorithm>

#include "host/clock.h"
#include "platform/time_source.h"
#include "platform/timing.h"

namespace timing_test {

namespace {

// Runs every case on the stepped clock so waits are recorded, not slept.
class SteppedTiming : public ::testing::Test {
protected:
    void SetUp() override {
        Host_UseSteppedClock(true, 1);
        Timing_Init();
        Timing_SetSleepMargin(10);
    }
    void TearDown() override {
        Timing_SetSleepMargin(10);
        Host_UseSteppedClock(false);
    }
};

TEST_F(SteppedTiming, SleepCapsAtThreeSeconds) {
    Timing_Sleep(5000000, false);
    ASSERT_EQ(Host_SteppedWaitCount(), 1);
    EXPECT_EQ(Host_SteppedWait(0), 3000000);
}

TEST_F(SteppedTiming, NonPositiveSleepReturnsAtOnce) {
    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    EXPECT_EQ(Host_SteppedWaitCount(), 0);
}

TEST_F(SteppedTiming, PreciseSleepWaitsOnTimerThenNapsAndSpinsTheLastStretch) {
    struct Case {
        int64_t micros;
        int64_t expectedTimerWait;  // 0: the whole wait lies within the margin
    };
    // 16,666 us with a 10 ms margin: 6 ms on the timer, the rest within the margin.
    // 9,000 us with a 10 ms margin: within the margin entirely. 150 us: spun only.
    const Case cases[] = {{16666, 6000}, {9000, 0}, {10999, 0}, {11000, 1000}, {150, 0}};
    for (const Case& c : cases) {
        Host_UseSteppedClock(true, 1);
        Timing_Init();
        const int64_t before = Timing_Time();
        Timing_Sleep(c.micros, true);
        const int64_t slept = Timing_Time() - before;
        int first = 0;
        if (c.expectedTimerWait > 0) {
            ASSERT_GE(Host_SteppedWaitCount(), 1) << c.micros;
            EXPECT_EQ(Host_SteppedWait(0), c.expectedTimerWait) << c.micros;
            first = 1;
        }
        // Within the margin only naps of at most 500 us, never reaching into the last
        // 200 us; what the naps leave is spun.
        int64_t napped = 0;
        for (int i = first; i < Host_SteppedWaitCount(); ++i) {
            EXPECT_LE(Host_SteppedWait(i), 500) << c.micros;
            napped += Host_SteppedWait(i);
        }
        const int64_t withinMargin = c.micros - c.expectedTimerWait;
        EXPECT_LE(napped, std::max<int64_t>(0, withinMargin - 200)) << c.micros;
        EXPECT_GE(napped, withinMargin - 200 - 50) << c.micros;
        // The wait ends at the target, give or take the clock's step per read.
        EXPECT_GE(slept, c.micros) << c.micros;
        EXPECT_LE(slept, c.micros + 3) << c.micros;
    }
}

TEST_F(SteppedTiming, PreciseSleepPumpsMessagesWhileSpinning) {
    static int pumped;
    pumped = 0;
    Timing_SetMessagePump([] { ++pumped; });
    Timing_Sleep(100, true);
    Timing_SetMessagePump(nullptr);
    EXPECT_GT(pumped, 10);
}

// With a scheduler resolution set, naps come to within 100 us of the target; unset, 200 us.
TEST_F(SteppedTiming, SchedulerResolutionShortensTheSpin) {
    auto napped = [] {
        Host_UseSteppedClock(true, 1);
        Timing_Init();
        Timing_Sleep(900, true);
        int64_t sum = 0;
        for (int i = 0; i < Host_SteppedWaitCount(); ++i) sum += Host_SteppedWait(i);
        return sum;
    };
    Timing_SetSchedulerResolution(1);
    const int64_t precise = napped();
    Timing_SetSchedulerResolution(0);
    const int64_t coarse = napped();
    EXPECT_GE(precise, 900 - 100 - 20);
    EXPECT_LE(precise, 900 - 100);
    EXPECT_GE(coarse, 900 - 200 - 20);
    EXPECT_LE(coarse, 900 - 200);
}

TEST_F(SteppedTiming, SchedulerResolutionLowersAndRestoresMargin) {
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    Timing_SetSchedulerResolution(1);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 1);
    EXPECT_EQ(Timing_GetSleepMargin(), 1);
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(Timing_GetSleepMargin(), 10);
}

TEST_F(SteppedTiming, TimeSourceAtFixedRateIgnoresWallClock) {
    CFramePeriodSource source;
    TimeSource_SetRate(&source, 60.0);
    const int64_t start = source.lastTime;
    Host_AdvanceSteppedClock(123456);
    TimeSource_Update(&source);
    Host_AdvanceSteppedClock(7);
    TimeSource_Update(&source);
    EXPECT_EQ(source.delta, 16666);
    EXPECT_EQ(source.lastTime, start + 2 * 16666);
    EXPECT_EQ(source.elapsed, 2 * 16666);
    EXPECT_DOUBLE_EQ(TimeSource_GetFPS(&source), 60.0);
}

TEST_F(SteppedTiming, TimeSourceFollowsClockWithoutRate) {
    CFramePeriodSource source;
    EXPECT_DOUBLE_EQ(TimeSource_GetFPS(&source), 30.0);
    TimeSource_Reset(&source);
    EXPECT_EQ(source.lastTime, 0);
    Host_AdvanceSteppedClock(20000);
    TimeSource_Update(&source);
    const int64_t first = source.lastTime;
    Host_AdvanceSteppedClock(25000);
    TimeSource_Update(&source);
    EXPECT_EQ(source.delta, source.lastTime - first);
    EXPECT_GE(source.delta, 25000);
    EXPECT_NEAR(TimeSource_GetFPS(&source), 1000000.0 / static_cast<double>(source.delta), 1e-9);
    source.paused = true;
    const int64_t elapsed = source.elapsed;
    TimeSource_Update(&source);
    EXPECT_EQ(source.elapsed, elapsed);
}

TEST(Timing, RealClockIsMonotonicAndSleepsAboutRight) {
    Timing_Init();
    const int64_t t0 = Timing_Time();
    Timing_Sleep(2000, false);
    const int64_t t1 = Timing_Time();
    EXPECT_GE(t1 - t0, 2000);
    Timing_Sleep(3000, true);
    EXPECT_GE(Timing_Time() - t1, 3000);
}

}  // namespace

}  // namespace timing_test
