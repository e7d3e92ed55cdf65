#include "platform/timing.h"

#include <algorithm>
#include <atomic>

#include "code/console.h"
#include "host/clock.h"

namespace {

constexpr int64_t kMaxSleepMicros = 3000000;
// Within the margin: the longest nap between message pumps, and the stretch spun before
// the target (a nanosleep wakes up to ~100 us late under load).
constexpr int64_t kNapMicros = 500;
constexpr int64_t kFinalSpinMicros = 200;
// With a scheduler resolution set the thread's timer waits have a 1 us slack instead of
// 50 us, so naps may come closer to the target and less is spun (a spun microsecond is a
// busy one). Under load a wait still ends tens of microseconds late (about 70 us at the
// median with six builds running), which this spin absorbs.
constexpr int64_t kPreciseSpinMicros = 100;
// The host timer's limits; clock_nanosleep needs no period, so the range is wide.
constexpr int32_t kMinPeriodMillis = 1;
constexpr int32_t kMaxPeriodMillis = 1000000;

std::atomic<int64_t> g_ClockStart{0};
std::atomic<int32_t> g_SleepMargin{10};
std::atomic<MessagePumpFunction> g_MessagePump{nullptr};
std::atomic<int64_t> g_FinalSpin{kFinalSpinMicros};

struct SchedulerResolution {
    bool set = false;
    int32_t period = 0;
    int32_t savedMargin = 0;
};
SchedulerResolution g_Resolution;

}  // namespace

void Timing_Init() { g_ClockStart = Host_ClockMicros(); }

int64_t Timing_Time() { return Host_ClockMicros() - g_ClockStart.load(std::memory_order_relaxed); }

void Timing_Sleep(int64_t micros, bool precise) {
    if (micros <= 0) return;
    micros = std::min(micros, kMaxSleepMicros);
    if (!precise) {
        Host_WaitMicros(micros);
        return;
    }
    const int64_t start = Timing_Time();
    const int64_t end = start + micros;
    const int64_t coarseMillis = (micros - int64_t{g_SleepMargin} * 1000) / 1000;
    if (coarseMillis > 0) Host_WaitMicros(coarseMillis * 1000);
    // Wait out the margin while keeping the window responsive: short naps between message
    // pumps, and a real spin only for the last stretch, where a nap could overshoot the
    // target. A clock that goes backwards ends the wait as well.
    int64_t now;
    do {
        if (MessagePumpFunction pump = g_MessagePump.load()) pump();
        now = Timing_Time();
        const int64_t left = end - now;
        const int64_t spin = g_FinalSpin.load(std::memory_order_relaxed);
        if (start <= now && left > spin) Host_WaitMicros(std::min(left - spin, kNapMicros));
    } while (start <= now && now < end);
}

void Timing_Wait(int64_t micros, bool precise) { Timing_Sleep(micros, precise); }

void Timing_SetSchedulerResolution(int32_t millis) {
    if (g_Resolution.set) {
        DebugConsole_Printf("Unsetting previous scheduler resolution of %d\n", g_Resolution.period);
        g_Resolution.set = false;
        g_SleepMargin = g_Resolution.savedMargin;
        g_FinalSpin = kFinalSpinMicros;
        Host_SetTimerSlackMicros(0);
    }
    if (millis <= 0) return;
    const int32_t period = std::clamp(millis, kMinPeriodMillis, kMaxPeriodMillis);
    g_Resolution.set = true;
    g_Resolution.period = period;
    DebugConsole_Printf("Setting scheduler resolution to %d\n", period);
    g_Resolution.savedMargin = g_SleepMargin;
    g_SleepMargin = std::min(g_SleepMargin.load(), period);
    Host_SetTimerSlackMicros(1);
    g_FinalSpin = kPreciseSpinMicros;
}

int32_t Timing_GetSchedulerResolution() { return g_Resolution.set ? g_Resolution.period : -1; }

int32_t Timing_GetSleepMargin() { return g_SleepMargin; }

void Timing_SetSleepMargin(int32_t millis) { g_SleepMargin = millis; }

void Timing_SetMessagePump(MessagePumpFunction pump) { g_MessagePump = pump; }
