#include "platform/timing.h"

#include <algorithm>
#include <atomic>

#include "code/console.h"
#include "host/clock.h"

namespace {

constexpr int64_t kMaxSleepMicros = 3000000;
// The final stretch before the target is spun, not napped, because a timer wait ends
// late. How late is learnt from the final naps themselves (below); the spin covers that, and
// never more than this cap: under heavy load a wait can end half a millisecond late, and
// spinning that long every frame would cost more than the late frame it saves.
constexpr int64_t kFinalSpinMicros = 200;
// With a scheduler resolution set the thread's timer waits have a 1 us slack instead of
// 50 us, so they end closer to their time and the cap is lower (a spun microsecond is a
// busy one).
constexpr int64_t kPreciseSpinMicros = 100;
// The least spin: even an idle machine wakes a sleeper some microseconds late.
constexpr int64_t kMinSpinMicros = 10;
// The lateness estimate follows a high quantile of the observed lateness: a wait that
// ends later than the estimate raises it by kLateStep, one that ends earlier lowers it by
// 1 us, so it settles where about one wait in (kLateStep + 1) is later than the spin.
constexpr int64_t kLateStep = 6;
// The host timer's limits; clock_nanosleep needs no period, so the range is wide.
constexpr int32_t kMinPeriodMillis = 1;
constexpr int32_t kMaxPeriodMillis = 1000000;

std::atomic<int64_t> g_ClockStart{0};
std::atomic<int32_t> g_SleepMargin{10};
std::atomic<MessagePumpFunction> g_MessagePump{nullptr};
std::atomic<int64_t> g_SpinCap{kFinalSpinMicros};
// How late the final nap is expected to end, within [kMinSpinMicros, g_SpinCap]. Relaxed:
// two threads sleeping precisely at once only blur the estimate.
std::atomic<int64_t> g_WakeLateness{kFinalSpinMicros};

int64_t SpinMicros() {
    return std::clamp(g_WakeLateness.load(std::memory_order_relaxed), kMinSpinMicros,
                      std::max(kMinSpinMicros, g_SpinCap.load(std::memory_order_relaxed)));
}

void LearnLateness(int64_t late) {
    const int64_t estimate = g_WakeLateness.load(std::memory_order_relaxed);
    const int64_t next = late >= estimate ? estimate + kLateStep : estimate - 1;
    g_WakeLateness.store(std::clamp(next, kMinSpinMicros, g_SpinCap.load(std::memory_order_relaxed)),
                         std::memory_order_relaxed);
}

// A timer wait whose lateness feeds the estimate.
void TimedWait(int64_t micros) {
    const int64_t before = Timing_Time();
    Host_WaitMicros(micros);
    LearnLateness(Timing_Time() - before - micros);
}

struct SchedulerResolution {
    bool set = false;
    int32_t period = 0;
    int32_t savedMargin = 0;
};
SchedulerResolution g_Resolution;

}  // namespace

void Timing_Init() {
    g_ClockStart = Host_ClockMicros();
    g_WakeLateness = g_SpinCap.load();
}

int64_t Timing_Time() { return Host_ClockMicros() - g_ClockStart.load(std::memory_order_relaxed); }

int64_t Timing_SpinMicros() { return SpinMicros(); }

void Timing_Sleep(int64_t micros, bool precise) {
    if (micros <= 0) return;
    micros = std::min(micros, kMaxSleepMicros);
    if (!precise) {
        Host_WaitMicros(micros);
        return;
    }
    const int64_t start = Timing_Time();
    const int64_t end = start + micros;
    // The timer wait stops short by the margin, in whole milliseconds; its lateness is
    // what the margin is for. One nap then comes up to the final stretch, and its lateness
    // is what the spin learns: a short nap ends closer to its time than a long wait (one
    // wait over the whole frame made the mean frame 1% long under load, this one does not).
    const int64_t coarseMillis = (micros - int64_t{g_SleepMargin} * 1000) / 1000;
    if (coarseMillis > 0) Host_WaitMicros(coarseMillis * 1000);
    // Nap up to the final stretch, pump the messages once, then spin to the target, which
    // a nap would overshoot. The pump sits just before the spin, where the events it takes
    // are freshest for the frame that follows and its own time overlaps the spin's. A
    // clock that goes backwards ends the wait as well.
    int64_t now = Timing_Time();
    const int64_t nap = end - now - SpinMicros();
    if (start <= now && nap > 0) TimedWait(nap);
    if (MessagePumpFunction pump = g_MessagePump.load()) pump();
    do {
        now = Timing_Time();
    } while (start <= now && now < end);
}

void Timing_Wait(int64_t micros, bool precise) { Timing_Sleep(micros, precise); }

void Timing_SetSchedulerResolution(int32_t millis) {
    if (g_Resolution.set) {
        DebugConsole_Printf("Unsetting previous scheduler resolution of %d\n", g_Resolution.period);
        g_Resolution.set = false;
        g_SleepMargin = g_Resolution.savedMargin;
        g_SpinCap = kFinalSpinMicros;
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
    g_SpinCap = kPreciseSpinMicros;
    g_WakeLateness = std::min(g_WakeLateness.load(), kPreciseSpinMicros);
}

int32_t Timing_GetSchedulerResolution() { return g_Resolution.set ? g_Resolution.period : -1; }

int32_t Timing_GetSleepMargin() { return g_SleepMargin; }

void Timing_SetSleepMargin(int32_t millis) { g_SleepMargin = millis; }

void Timing_SetMessagePump(MessagePumpFunction pump) { g_MessagePump = pump; }
