// One frame of the game: pacing to the target rate (the wait budget, the vertical-sync
// multiple rule, deleting parked objects in the idle part of the wait), counting frames per
// second, and, under the frame lock, the audio update, the graphics frame, the game tick,
// the present, the room change and the debugger service.
//
// Main thread only.
#pragma once

#include <cstdint>

// ---- Frame state read and written by the display, the debugger and the built-ins ----------
extern int32_t g_FPS;               // frames of the last complete second
extern float g_FPSReal;             // 1,000,000 / the microseconds the last frame's processing took
extern int64_t g_FrameCount;        // frames completed
extern int32_t g_TargetFrameRate;   // rate chosen for this frame (60 at start)
extern int32_t g_SwapInterval;      // display refreshes per frame
extern bool g_TimingWaitEnabled;    // whether the frame waits at all
extern bool g_VSyncEnabled;         // the vertical-sync option
extern bool g_TimingMethodSleep;    // sleep-based timing instead of counting vertical blanks
extern bool g_VSyncTimingFailed;    // the display fell back to sleeping
extern float g_DisplayRefreshRate;  // Hz, kept current by the present
extern int32_t g_DisplayResetCountdown;
extern bool g_DrawingEnabled;  // draw_enable_drawevent
extern bool g_DebuggerPause;   // the remote debugger holds the game paused
extern bool g_Running;         // true while the main loop runs

// What the frame calls in the systems around it. A null entry does nothing (the system is
// absent, as in a headless test); the start-up installs the real ones.
struct FrameServices {
    void (*addRootTime)(int64_t elapsed) = nullptr;  // the real-time root time sources
    void (*audioTick)() = nullptr;
    void (*applyPendingWindowSize)() = nullptr;  // countdown above 1
    void (*resetDisplay)() = nullptr;            // countdown reaching 1
    void (*startFrame)() = nullptr;
    void (*tick)() = nullptr;
    void (*drawVirtualKeys)() = nullptr;
    void (*endFrame)(bool present) = nullptr;
    // Acts on the pending room change; true when the game ends.
    bool (*handleRoomChange)() = nullptr;
    void (*debugTick)() = nullptr;
    // Work done in the frame's wait instead of later, given the budget left (microseconds):
    // the time it takes comes off the sleep.
    void (*useWait)(int64_t budget) = nullptr;
};
// Installs the services (a copy is kept).
void Frame_SetServices(const FrameServices& services);
// The services installed.
const FrameServices& Frame_GetServices();

// Clock readings and counters of the frame pacing (Run_Start sets them).
void Frame_Start(int64_t now);

// One frame.
void Run_Frame();
// The real frame rate of a frame that started and ended at these clock readings
// (microseconds): 1,000,000 / the time it took, at least one microsecond.
float Frame_RealRate(int64_t frameStart, int64_t frameEnd);
// Deletes parked objects until all are gone or the budget (microseconds) is spent; the
// budget left, never below 0.
int64_t Run_DeleteParkedObjects(int64_t budget);

// The pacing decision of one frame, computed before the wait (exposed for tests).
struct FramePacing {
    int32_t rate = 60;   // the target rate
    int64_t budget = 0;  // microseconds to wait
    bool multipleRule = false;
    int32_t swapInterval = 0;
};
// Steps 3 to 6a of a frame for a clock reading: rate, budget and swap interval. roomSpeed
// is the current room's speed (repaired to 1 when below 1), or null without a room.
FramePacing Frame_ComputePacing(int64_t used, int32_t* roomSpeed);
