#include "run/frame_loop.h"

#include <algorithm>
#include <cmath>

#include "buffer/buffer_table.h"
#include "code/exception_unhandled.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/temp_arena.h"
#include "debug/profiler.h"
#include "option/header.h"
#include "platform/installed_services.h"
#include "platform/job_worker.h"
#include "platform/mutex.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"

int32_t g_FPS = 0;
int64_t g_FrameCount = 0;
int32_t g_TargetFrameRate = 60;
int32_t g_SwapInterval = 0;
bool g_TimingWaitEnabled = true;
bool g_VSyncEnabled = true;
bool g_TimingMethodSleep = false;
float g_FPSReal = 0.0f;
bool g_VSyncTimingFailed = false;
float g_DisplayRefreshRate = 60.0f;
int32_t g_DisplayResetCountdown = 0;
bool g_DrawingEnabled = true;
bool g_DebuggerPause = false;
bool g_Running = false;

namespace {

struct FrameClock {
    int64_t previousReading = 0;
    int64_t lastFrameStart = 0;
    int64_t secondStart = 0;
    int32_t framesThisSecond = 0;
};

FrameClock g_clock;
FrameServices g_services;

// The profiler's frame is ended on every way out of a frame that began it.
class ProfilerFrame {
public:
    ProfilerFrame() { Profiler::FrameBegin(); }
    ~ProfilerFrame() {
        if (!skipEnd_) Profiler::FrameEnd();
    }
    ProfilerFrame(const ProfilerFrame&) = delete;
    ProfilerFrame& operator=(const ProfilerFrame&) = delete;
    void SkipEnd() { skipEnd_ = true; }

private:
    bool skipEnd_ = false;
};

// Parked objects are deleted in groups of eight between clock readings, so the budget check
// costs little next to the deletions.
constexpr int32_t kParkedPerClockRead = 8;

}  // namespace

void Frame_SetServices(const FrameServices& services) {
    InstalledServices_Note(__func__);
    g_services = services;
}

const FrameServices& Frame_GetServices() {
    return g_services;
}

void Frame_Start(int64_t now) {
    g_clock.previousReading = now;
    g_clock.lastFrameStart = now;
    g_clock.secondStart = now;
    g_clock.framesThisSecond = 0;
    g_FPS = 0;
    g_DebuggerPause = false;
}

// The vertical-sync multiple rule: when the display's refresh is close to a small whole
// multiple of the rate, the present paces the frame and the wait is dropped.
static void ApplyMultipleRule(FramePacing* pacing) {
    if (g_TimingMethodSleep || g_VSyncTimingFailed) return;
    pacing->swapInterval = g_VSyncEnabled ? 1 : 0;
    if (!pacing->multipleRule) return;
    const float m = g_DisplayRefreshRate / static_cast<float>(pacing->rate);
    float t = std::floor(m);
    float f = m - t;
    if (f > 1.0f - f) {
        t = std::ceil(m);
        f = 1.0f - f;
    }
    if (f < 0.1f && static_cast<int32_t>(t) < 5) {
        pacing->swapInterval = std::max(pacing->swapInterval, static_cast<int32_t>(t));
        pacing->budget = 0;
    }
}

FramePacing Frame_ComputePacing(int64_t used, int32_t* roomSpeed) {
    FramePacing pacing;
    pacing.swapInterval = g_SwapInterval;
    if (Header_IsNewerRuntime()) {
        TimeSource_Update(&GameTimeSource);
        if (GameTimeSource.rate > 0.0) {
            pacing.rate = static_cast<int32_t>(TimeSource_GetFPS(&GameTimeSource));
            pacing.multipleRule = true;
        } else {
            // Without a game speed the game follows the wall clock. The frame still waits
            // out a 60 Hz period: not waiting at all would spin the main thread at full load.
            pacing.rate = 60;
        }
    } else {
        if (roomSpeed != nullptr && *roomSpeed < 1) *roomSpeed = 1;
        pacing.rate = roomSpeed != nullptr ? *roomSpeed : 60;
        pacing.multipleRule = true;
    }
    pacing.rate = std::max(pacing.rate, 1);
    // Single precision, as the pacing has always been computed.
    float b = 1000000.0f / static_cast<float>(pacing.rate) - static_cast<float>(used);
    b = static_cast<float>(static_cast<int64_t>(std::max(0.0f, b)));
    pacing.budget = static_cast<int64_t>(std::min(b, 1000000.0f));
    if (g_TimingWaitEnabled) ApplyMultipleRule(&pacing);
    return pacing;
}

int64_t Run_DeleteParkedObjects(int64_t budget) {
    const int64_t t0 = Timing_Time();
    while (Object_DeleteSomeParked(kParkedPerClockRead) == kParkedPerClockRead) {
        if (Timing_Time() - t0 > budget) break;
    }
    return std::max<int64_t>(0, budget + t0 - Timing_Time());
}

// Steps 2 to 6 of a frame: the clock, the target rate and the wait.
static void PaceFrame(bool profiled) {
    const int64_t now = Timing_Time();
    const int64_t elapsed = now - g_clock.previousReading;
    g_clock.previousReading = now;
    g_clock.lastFrameStart = std::min(g_clock.lastFrameStart, now);
    if (g_services.addRootTime != nullptr) g_services.addRootTime(elapsed);

    int64_t used = now - g_clock.lastFrameStart;
    if (profiled) used -= g_ProfilerPreviousOverhead;
    int32_t* roomSpeed = g_CurrentRoom != nullptr ? &g_CurrentRoom->speed : nullptr;
    const FramePacing pacing = Frame_ComputePacing(used, roomSpeed);
    g_TargetFrameRate = pacing.rate;
    if (!g_TimingWaitEnabled) return;
    g_SwapInterval = pacing.swapInterval;

    ProfilerScope region(6, 20);  // "RoomSpeedSync"
    int64_t budget =
        g_JobWorkerPool.WorkerCount() > 0 ? g_JobWorkerPool.AdjustWait(pacing.budget) : pacing.budget;
    budget = std::max<int64_t>(0, budget);
    if (budget > 0) budget = Run_DeleteParkedObjects(budget);
    // Work that would otherwise fall into a later frame takes what it needs of the rest and the
    // sleep only what is left, so work that fits leaves the frame's start where it was.
    if (budget > 0 && g_services.useWait != nullptr) {
        const int64_t t0 = Timing_Time();
        g_services.useWait(budget);
        budget = std::max<int64_t>(0, budget + t0 - Timing_Time());
    }
    Timing_Sleep(budget, true);
}

// The whole clock second a time falls in. Rounded down, not toward zero: readings taken
// before the clock's start are negative, and -0.5 s lies in second -1, not in second 0.
static int64_t WholeSecond(int64_t micros) {
    const int64_t second = micros / 1000000;
    return micros % 1000000 < 0 ? second - 1 : second;
}

// Step 8: frames per wall-clock second.
static void CountFrame() {
    const int64_t frameStart = Timing_Time();
    g_clock.lastFrameStart = frameStart;
    g_clock.secondStart = std::min(g_clock.secondStart, frameStart);
    if (WholeSecond(frameStart) > WholeSecond(g_clock.secondStart)) {
        g_FPS = g_clock.framesThisSecond;
        g_clock.secondStart = frameStart;
        g_clock.framesThisSecond = 0;
    }
    ++g_clock.framesThisSecond;
}

float Frame_RealRate(int64_t frameStart, int64_t frameEnd) {
    // A frame quicker than the clock's resolution counts as one microsecond, so the rate
    // stays finite.
    const int64_t used = std::max<int64_t>(1, frameEnd - frameStart);
    return 1000000.0f / static_cast<float>(used);
}

// Step 11: the display countdown, the graphics frame, the tick, the present and the room
// change. True when the game ends.
static bool RunGameFrame() {
    if (g_DisplayResetCountdown > 1) {
        if (g_services.applyPendingWindowSize != nullptr) g_services.applyPendingWindowSize();
        --g_DisplayResetCountdown;
    } else if (g_DisplayResetCountdown == 1) {
        if (g_services.resetDisplay != nullptr) g_services.resetDisplay();
        g_DisplayResetCountdown = 0;
    }
    if (g_services.startFrame != nullptr) g_services.startFrame();
    {
        ProfilerScope region(6, 21);  // "DoAStep"
        if (g_services.tick != nullptr) g_services.tick();
    }
    if (g_services.drawVirtualKeys != nullptr) g_services.drawVirtualKeys();
    if (g_services.endFrame != nullptr) g_services.endFrame(RoomChangeCode < 0 && g_DrawingEnabled);
    g_FPSReal = Frame_RealRate(g_clock.lastFrameStart, Timing_Time());
    return g_services.handleRoomChange != nullptr && g_services.handleRoomChange();
}

// One frame; script exceptions that escape it are handed to the caller.
static void FrameBody() {
    TempArena_Reset();
    ProfilerFrame profilerFrame;
    PaceFrame(g_ProfilerActive);
    if (!g_Running) return;
    CountFrame();
    {
        Buffer_InitLocks();  // made by the buffer registrar at start-up; here for a bare frame
        MutexGuard frameLock(Buffer_FrameMutex());
        if (g_services.audioTick != nullptr) g_services.audioTick();
        if (!g_DebuggerPause && RunGameFrame()) {
            profilerFrame.SkipEnd();
            return;
        }
        Profiler::FrameEnd();
        profilerFrame.SkipEnd();
        if (g_services.debugTick != nullptr) g_services.debugTick();
    }
    ++g_FrameCount;
}

void Run_Frame() {
    try {
        FrameBody();
    } catch (QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}
