/*
 * Supplies monotonic time and waits, either from the system or from a simulated counter. Both
 * share one lazily built state object, whose switch is checked on each read and wait. While it is
 * on, waiting adds to the counter instead of blocking, and the requested length goes into a log
 * guarded by the mutex.
 */
#include "host/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct SteppedClock {
    std::atomic<bool> on{false};
    std::atomic<int64_t> now{0};
    std::atomic<int64_t> stepPerRead{0};
    std::atomic<int64_t> waitLateness{0};
    std::mutex waitsLock;
    std::vector<int64_t> waits;
};

SteppedClock& Stepped() {
    static SteppedClock clock;
    return clock;
}

}  // namespace

int64_t Host_ClockMicros() {
    SteppedClock& stepped = Stepped();
    if (stepped.on.load(std::memory_order_relaxed)) {
        // fetch_add returns the value before the step: with a step of 5, reads after switching on
        // give 0, 5, 10.
        return stepped.now.fetch_add(stepped.stepPerRead.load(std::memory_order_relaxed));
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds are scaled apart, so no product can overflow.
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void Host_WaitMicros(int64_t micros) {
    if (micros <= 0) return;
    SteppedClock& stepped = Stepped();
    if (stepped.on.load(std::memory_order_relaxed)) {
        {
            std::lock_guard<std::mutex> lock(stepped.waitsLock);
            // Lateness stays out of the log: a wait of 1000 with lateness 200 records 1000 but
            // advances time by 1200.
            stepped.waits.push_back(micros);
        }
        stepped.now.fetch_add(micros + stepped.waitLateness.load(std::memory_order_relaxed));
        return;
    }
    timespec request{};
    request.tv_sec = static_cast<time_t>(micros / 1000000);
    request.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
    // Resume after signals until the whole wait has passed.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &request) != 0) {
    }
}

void Host_SetTimerSlackMicros(int64_t micros) {
    // The kernel takes nanoseconds, so 50 becomes 50000. Negatives are clamped before the unsigned
    // cast, which would turn them into huge values.
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(std::max<int64_t>(0, micros)) * 1000ul, 0, 0, 0);
}

// Switching off resets the time and the log too, so read the recorded waits first.
void Host_UseSteppedClock(bool on, int64_t stepPerRead) {
    SteppedClock& stepped = Stepped();
    std::lock_guard<std::mutex> lock(stepped.waitsLock);
    stepped.waits.clear();
    stepped.stepPerRead = stepPerRead;
    stepped.waitLateness = 0;
    stepped.now = 0;
    stepped.on = on;
}

void Host_AdvanceSteppedClock(int64_t micros) { Stepped().now.fetch_add(micros); }

void Host_SetSteppedWaitLateness(int64_t micros) { Stepped().waitLateness = std::max<int64_t>(0, micros); }

int Host_SteppedWaitCount() {
    SteppedClock& stepped = Stepped();
    std::lock_guard<std::mutex> lock(stepped.waitsLock);
    return static_cast<int>(stepped.waits.size());
}

int64_t Host_SteppedWait(int index) {
    SteppedClock& stepped = Stepped();
    std::lock_guard<std::mutex> lock(stepped.waitsLock);
    // Recorded waits are always positive, so -1 can only mean a bad index.
    if (index < 0 || index >= static_cast<int>(stepped.waits.size())) return -1;
    return stepped.waits[static_cast<size_t>(index)];
}
