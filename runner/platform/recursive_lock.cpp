#include "platform/recursive_lock.h"

#include <chrono>
#include <thread>

// Tells the processor this is a spin-wait (saves power, frees the sibling hyper-thread).
static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The holder normally leaves within nanoseconds, so spin first; a holder that lost its
// processor is waited for by yielding, and a long hold by short naps.
void RecursiveLock::LockContended() {
    constexpr int kSpins = 64;
    constexpr int kYields = 64 + kSpins;
    for (int attempt = 0;; ++attempt) {
        while (held_.load(std::memory_order_relaxed)) {
            if (attempt < kSpins)
                CpuRelax();
            else if (attempt < kYields)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            ++attempt;
        }
        if (!held_.exchange(true, std::memory_order_acquire)) return;
    }
}
