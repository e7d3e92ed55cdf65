#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../header_test_support.h"
#include "host/clock.h"
#include "option/header.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "run/frame_loop.h"

namespace frame_loop_test {

namespace {

// The calls a frame made, in order.
std::vector<std::string> g_calls;

FrameServices RecordingServices() {
    FrameServices s;
    s.audioTick = [] { g_calls.push_back("audio"); };
    s.applyPendingWindowSize = [] { g_calls.push_back("resize"); };
    s.resetDisplay = [] { g_calls.push_back("reset"); };
    s.startFrame = [] { g_calls.push_back("start"); };
    s.tick = [] { g_calls.push_back("tick"); };
    s.endFrame = [](bool present) { g_calls.push_back(present ? "present" : "no-present"); };
    s.handleRoomChange = [] {
        g_calls.push_back("room-change");
        return false;
    };
    s.debugTick = [] { g_calls.push_back("debug"); };
    return s;
}

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Header_Reset();
        g_calls.clear();
        g_TimingWaitEnabled = true;
        g_VSyncEnabled = true;
        g_TimingMethodSleep = false;
        g_VSyncTimingFailed = false;
        g_DisplayRefreshRate = 60.0f;
        g_SwapInterval = 0;
        g_DisplayResetCountdown = 0;
        g_DrawingEnabled = true;
        g_FrameCount = 0;
        RoomChangeCode = -1;
        g_CurrentRoom = nullptr;
        GameTimeSource = CFramePeriodSource{};
    }
    void TearDown() override {
        Frame_SetServices(FrameServices{});
        Host_UseSteppedClock(false);
        Header_Reset();
        g_Running = false;
    }
};

TEST_F(FrameLoopTest, PacingTable) {
    struct Case {
        const char* name;
        int32_t roomSpeed;  // -1: no room
        float refresh;
        bool vsync;
        bool sleepMethod;
        int64_t used;
        int32_t rate;
        int64_t budget;
        int32_t swap;
    } cases[] = {
        {"no room", -1, 144.0f, true, false, 1000, 60, 15666, 1},
        {"room 30, 60 Hz: swap 2, no sleep", 30, 60.0f, true, false, 0, 30, 0, 2},
        {"rate 60 at 120 Hz", 60, 120.0f, true, false, 0, 60, 0, 2},
        {"rate 60 at 59.94 Hz", 60, 59.94f, true, false, 0, 60, 0, 1},
        {"rate 60 at 144 Hz sleeps", 60, 144.0f, true, false, 0, 60, 16666, 1},
        {"rate 60 at 300 Hz sleeps (5 is not below 5)", 60, 300.0f, true, false, 0, 60, 16666, 1},
        {"rate 1000 at 60 Hz: t is 0", 1000, 60.0f, true, false, 0, 1000, 0, 1},
        {"vsync off keeps the multiple", 60, 120.0f, false, false, 0, 60, 0, 2},
        {"sleep method: no rule", 60, 120.0f, true, true, 0, 60, 16666, 7},
        {"speed 0 is repaired to 1", 0, 144.0f, true, false, 500, 1, 999500, 1},
        {"negative speed too", -5, 144.0f, true, false, 0, 1, 1000000, 1},
        {"late frame: no wait", 60, 144.0f, true, false, 20000, 60, 0, 1},
    };
    for (const Case& c : cases) {
        g_DisplayRefreshRate = c.refresh;
        g_VSyncEnabled = c.vsync;
        g_TimingMethodSleep = c.sleepMethod;
        g_SwapInterval = 7;  // what an earlier frame chose
        int32_t speed = c.roomSpeed;
        const FramePacing p = Frame_ComputePacing(c.used, c.roomSpeed == -1 ? nullptr : &speed);
        EXPECT_EQ(p.rate, c.rate) << c.name;
        EXPECT_EQ(p.budget, c.budget) << c.name;
        EXPECT_EQ(p.swapInterval, c.swap) << c.name;
        if (c.roomSpeed != -1 && c.roomSpeed < 1) {
            EXPECT_EQ(speed, 1) << c.name << ": the room itself is repaired";
        }
    }
}

TEST_F(FrameLoopTest, DisplayThatAbandonedVerticalBlankTimingSleepsAndKeepsTheInterval) {
    g_VSyncTimingFailed = true;
    g_DisplayRefreshRate = 120.0f;
    g_SwapInterval = 3;
    int32_t speed = 60;
    const FramePacing p = Frame_ComputePacing(0, &speed);
    EXPECT_EQ(p.budget, 16666);
    EXPECT_EQ(p.swapInterval, 3);
}

TEST_F(FrameLoopTest, NewerTimingModelPacesByTheGameTimeSource) {
    ASSERT_NO_FATAL_FAILURE(TestHeader_UseRuntime(true));  // the newer timing model
    ASSERT_TRUE(Header_IsNewerRuntime());
    TimeSource_SetRate(&GameTimeSource, 50.0);
    g_DisplayRefreshRate = 144.0f;
    int32_t speed = 5;  // the room's speed is not the rate under this model
    FramePacing p = Frame_ComputePacing(0, &speed);
    EXPECT_EQ(p.rate, 50);
    EXPECT_EQ(p.budget, 20000);

    // A game speed of 0 gives the display 60 and must not leave the loop spinning: the frame
    // still waits out a 60 Hz period.
    TimeSource_SetRate(&GameTimeSource, 0.0);
    p = Frame_ComputePacing(1000, &speed);
    EXPECT_EQ(p.rate, 60);
    EXPECT_EQ(p.budget, 15666);
}

TEST_F(FrameLoopTest, AFrameRunsItsPartsInOrderAndWaitsOnTheSteppedClock) {
    Host_UseSteppedClock(true, 1);
    Frame_SetServices(RecordingServices());
    g_DisplayRefreshRate = 144.0f;  // no multiple of 60: the frame sleeps
    Frame_Start(Timing_Time());
    g_Running = true;
    g_DisplayResetCountdown = 2;
    Run_Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"audio", "resize", "start", "tick", "present", "room-change",
                                                 "debug"}));
    EXPECT_EQ(g_FrameCount, 1);
    EXPECT_EQ(g_TargetFrameRate, 60);
    ASSERT_GE(Host_SteppedWaitCount(), 1);
    // The timer part of the precise sleep stops short of the budget by the sleep margin.
    EXPECT_LE(Host_SteppedWait(0), 16666 - Timing_GetSleepMargin() * 1000 + 1000);

    g_calls.clear();
    Run_Frame();
    EXPECT_EQ(g_calls[1], "reset") << "the countdown reaching 1 resets the display";
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

// Work handed the wait runs after the parked objects and before the sleep, with the budget
// left; the time it takes comes off the sleep, and work that overruns the budget leaves no
// sleep at all. A wait the display paces has no budget to hand.
std::vector<int64_t> g_offered;
int64_t g_spend = 0;

TEST_F(FrameLoopTest, WorkInTheWaitTakesItsTimeOutOfTheSleep) {
    struct Case {
        float refresh;
        int64_t spend;
        bool offered;
        int64_t slept;  // timer and spin together, microseconds
    };
    const Case cases[] = {
        {144.0f, 0, true, 16666},     // nothing spent: the whole budget is slept
        {144.0f, 6000, true, 10666},  // 6 ms spent: the rest is slept
        {144.0f, 20000, true, 0},     // more than the budget: no sleep at all
        {60.0f, 0, false, 0},         // the present waits on the display
    };
    for (const Case& c : cases) {
        // Each reading moves the clock on by a microsecond, so the spin at the sleep's end ends.
        Host_UseSteppedClock(true, 1);
        FrameServices s = RecordingServices();
        s.useWait = [](int64_t budget) {
            g_offered.push_back(budget);
            Host_AdvanceSteppedClock(g_spend);
        };
        Frame_SetServices(s);
        g_offered.clear();
        g_spend = c.spend;
        g_DisplayRefreshRate = c.refresh;
        Frame_Start(Timing_Time());
        const int64_t start = Timing_Time();
        g_Running = true;
        Run_Frame();
        ASSERT_EQ(g_offered.size(), c.offered ? 1u : 0u) << "refresh " << c.refresh;
        if (c.offered) {
            EXPECT_NEAR(g_offered[0], 16666, 100);
        }
        EXPECT_NEAR(Timing_Time() - start - c.spend, c.slept, 100) << "spent " << c.spend;
    }
}

TEST_F(FrameLoopTest, RoomChangePendingOrDrawingOffSkipsThePresent) {
    Host_UseSteppedClock(true, 1);
    Frame_SetServices(RecordingServices());
    Frame_Start(Timing_Time());
    g_Running = true;
    RoomChangeCode = 2;
    Run_Frame();
    EXPECT_EQ(g_calls[3], "no-present");
    g_calls.clear();
    RoomChangeCode = -1;
    g_DrawingEnabled = false;
    Run_Frame();
    EXPECT_EQ(g_calls[3], "no-present");
}

TEST_F(FrameLoopTest, GameEndingInTheRoomChangeLeavesTheCountAndTheDebuggerAlone) {
    Host_UseSteppedClock(true, 1);
    FrameServices s = RecordingServices();
    s.handleRoomChange = [] {
        g_calls.push_back("room-change");
        return true;
    };
    Frame_SetServices(s);
    Frame_Start(Timing_Time());
    g_Running = true;
    Run_Frame();
    EXPECT_EQ(g_calls.back(), "room-change");
    EXPECT_EQ(g_FrameCount, 0);
}

TEST_F(FrameLoopTest, DebuggerPauseRunsNoTickButStillCountsAndServices) {
    Host_UseSteppedClock(true, 1);
    Frame_SetServices(RecordingServices());
    Frame_Start(Timing_Time());
    g_Running = true;
    g_DebuggerPause = true;
    Run_Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"audio", "debug"}));
    EXPECT_EQ(g_FrameCount, 1);
}

TEST_F(FrameLoopTest, FramesPerSecondCountsWholeClockSeconds) {
    // The clock's origin is wherever Timing_Init last put it: at the stepped clock's zero, or
    // ahead of it, so that every reading of the stepped clock is negative.
    for (const int64_t origin : {int64_t{0}, int64_t{2500000}}) {
        SCOPED_TRACE(origin);
        Host_UseSteppedClock(true, 0);
        Host_AdvanceSteppedClock(origin);
        Timing_Init();
        Host_UseSteppedClock(true, 0);
        Frame_SetServices(FrameServices{});
        g_TimingWaitEnabled = false;  // the clock moves only when told
        const int64_t t = Timing_Time();
        Host_AdvanceSteppedClock(1000000 - ((t % 1000000) + 1000000) % 1000000);  // start on a whole second
        Frame_Start(Timing_Time());
        g_FrameCount = 0;
        g_Running = true;
        for (int i = 0; i < 5; ++i) {
            Run_Frame();
            Host_AdvanceSteppedClock(100000);
        }
        EXPECT_EQ(g_FPS, 0) << "no whole second has passed";
        Host_AdvanceSteppedClock(1000000);
        Run_Frame();
        EXPECT_EQ(g_FPS, 5);
        EXPECT_EQ(g_FrameCount, 6);
    }
    Host_UseSteppedClock(false);
    Timing_Init();
}

}  // namespace

}  // namespace frame_loop_test
