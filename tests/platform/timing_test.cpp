#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST_F(SteppedTiming, PreciseSleepWaitsOnTimerThenNapsOnceAndSpinsTheLastStretch) {
    struct Case {
        int32_t margin;
        int64_t micros;
        int64_t expectedTimerWait;  // 0: the whole wait lies within the margin
    };
    // 16,666 us with a 10 ms margin: 6 ms on the timer, the rest within the margin.
    // 9,000 us with a 10 ms margin: within the margin entirely. 150 us: spun only.
    // A scheduler resolution's 1 ms margin: 15 ms on the timer. No margin: 16 ms.
    const Case cases[] = {{10, 16666, 6000}, {10, 9000, 0},     {10, 10999, 0},   {10, 11000, 1000},
                          {10, 150, 0},      {1, 16666, 15000}, {0, 16666, 16000}};
    for (const Case& c : cases) {
        Timing_SetSleepMargin(c.margin);
        Host_UseSteppedClock(true, 1);
        Timing_Init();
        const int64_t spinBefore = Timing_SpinMicros();
        const int64_t before = Timing_Time();
        Timing_Sleep(c.micros, true);
        const int64_t slept = Timing_Time() - before;
        int first = 0;
        if (c.expectedTimerWait > 0) {
            ASSERT_GE(Host_SteppedWaitCount(), 1) << c.micros;
            EXPECT_EQ(Host_SteppedWait(0), c.expectedTimerWait) << c.micros << " margin " << c.margin;
            first = 1;
        }
        // Within the margin one nap at most, never reaching into the final spin (which
        // shrinks by at most a microsecond a wait on this exact clock); the rest is spun.
        EXPECT_EQ(Host_SteppedWaitCount(), c.micros > 200 ? first + 1 : first) << c.micros << " margin " << c.margin;
        const int64_t napped = Host_SteppedWaitCount() > first ? Host_SteppedWait(first) : 0;
        const int64_t withinMargin = c.micros - c.expectedTimerWait;
        EXPECT_LE(napped, std::max<int64_t>(0, withinMargin - Timing_SpinMicros())) << c.micros;
        EXPECT_GE(napped, withinMargin - spinBefore - 50) << c.micros;
        // The wait ends at the target, give or take the clock's step per read.
        EXPECT_GE(slept, c.micros) << c.micros;
        EXPECT_LE(slept, c.micros + 3) << c.micros;
    }
}

// Messages are pumped once a sleep, after the naps and just before the spin, so the
// frame that follows sees the freshest events; the spin reads only the clock.
TEST_F(SteppedTiming, PreciseSleepPumpsOnceJustBeforeTheSpin) {
    static std::vector<int64_t> pumps;
    struct Case {
        int64_t micros;
        int64_t lateness;
    };
    const Case cases[] = {{1600, 0}, {1600, 120}, {100, 0}, {16666, 30}, {16666, 900}};
    for (const Case& c : cases) {
        Host_UseSteppedClock(true, 1);
        Host_SetSteppedWaitLateness(c.lateness);
        Timing_Init();
        pumps.clear();
        Timing_SetMessagePump([] { pumps.push_back(Timing_Time()); });
        const int64_t start = Timing_Time();
        Timing_Sleep(c.micros, true);
        const int64_t end = Timing_Time();
        Timing_SetMessagePump(nullptr);
        ASSERT_EQ(pumps.size(), 1u) << c.micros << " late " << c.lateness;
        int64_t waited = 0;
        for (int i = 0; i < Host_SteppedWaitCount(); ++i) waited += Host_SteppedWait(i) + c.lateness;
        EXPECT_GE(pumps[0] - start, waited) << c.micros << " late " << c.lateness << ": pumped before a nap";
        EXPECT_LE(end - pumps[0], 200 + 5) << c.micros << " late " << c.lateness;
    }
    Host_SetSteppedWaitLateness(0);
}

// The spin follows how late the timer waits end, within 10 us and the cap (100 us with a
// scheduler resolution, 200 us without), and the frame period stays exact while the
// lateness fits in the cap: a frame loop of 16,666 us with 3 ms of work, over a clock
// whose waits end a fixed time late.
TEST_F(SteppedTiming, SpinLearnsTheWakeLatenessAndKeepsTheFramePeriod) {
    struct Case {
        bool resolution;
        int64_t lateness;
        int64_t spinLow, spinHigh;  // the spin once settled
        int64_t maxLate;            // how late a settled frame may start
    };
    // A wait measured on this clock ends lateness + 1 us late (one clock read).
    const Case cases[] = {
        {true, 0, 10, 10, 5},       // a punctual timer: the least spin
        {true, 40, 41, 47, 5},      // covered: frames on time (give or take the reads)
        {true, 90, 91, 97, 5},
        {true, 300, 100, 100, 205}, // beyond the cap: the spin stays at the cap, frames late
        {false, 150, 151, 157, 5},  // without a resolution the cap is 200
        {false, 400, 200, 200, 205},
    };
    constexpr int64_t kPeriod = 16666;
    constexpr int64_t kWork = 3000;
    for (const Case& c : cases) {
        Timing_SetSchedulerResolution(c.resolution ? 1 : 0);
        Timing_SetSleepMargin(c.resolution ? 1 : 10);
        Host_UseSteppedClock(true, 1);
        Host_SetSteppedWaitLateness(c.lateness);
        Timing_Init();
        int64_t frameStart = Timing_Time();
        int64_t worstLate = 0;
        for (int frame = 0; frame < 300; ++frame) {
            Host_AdvanceSteppedClock(kWork);
            const int waitsBefore = Host_SteppedWaitCount();
            Timing_Sleep(kPeriod - (Timing_Time() - frameStart), true);
            // The timer wait and one nap: two wake-ups a frame.
            EXPECT_EQ(Host_SteppedWaitCount() - waitsBefore, 2) << frame;
            const int64_t next = Timing_Time();
            const int64_t period = next - frameStart;
            frameStart = next;
            EXPECT_GE(period, kPeriod) << c.lateness << " frame " << frame;
            if (frame >= 200) worstLate = std::max(worstLate, period - kPeriod);
        }
        EXPECT_LE(worstLate, c.maxLate) << c.lateness;
        EXPECT_GE(Timing_SpinMicros(), c.spinLow) << c.lateness;
        EXPECT_LE(Timing_SpinMicros(), c.spinHigh) << c.lateness;
    }
    Timing_SetSchedulerResolution(0);
    Host_SetSteppedWaitLateness(0);
}

// A resolution lowers the cap at once; unsetting it raises the cap again.
TEST_F(SteppedTiming, SchedulerResolutionCapsTheSpin) {
    Timing_Init();
    EXPECT_EQ(Timing_SpinMicros(), 200);
    Timing_SetSchedulerResolution(1);
    EXPECT_EQ(Timing_SpinMicros(), 100);
    Timing_SetSchedulerResolution(0);
    Host_SetSteppedWaitLateness(1000);
    for (int i = 0; i < 40; ++i) Timing_Sleep(900, true);
    EXPECT_EQ(Timing_SpinMicros(), 200);
    Host_SetSteppedWaitLateness(0);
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
