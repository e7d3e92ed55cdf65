// A cheap re-entrant lock for the allocator, whose critical sections last tens of
// nanoseconds: one atomic exchange to enter and a plain release store to leave when
// uncontended. A waiter spins briefly, then yields, then naps; it never needs a wake-up,
// so leaving the lock stays a single store.
#pragma once

#include <atomic>
#include <cstdint>

class RecursiveLock {
public:
    constexpr RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Waits for and enters the lock; re-entrant on the holding thread.
    void Lock() {
        const uintptr_t self = ThreadToken();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        if (held_.exchange(true, std::memory_order_acquire)) LockContended();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }

    // Leaves the lock once; the last leave frees it.
    void Unlock() {
        if (--depth_ > 0) return;
        owner_.store(0, std::memory_order_relaxed);
        held_.store(false, std::memory_order_release);
    }

    // Runs section while holding the lock; section must not take this lock again. Cheaper
    // than Lock and Unlock when the lock is free: with no way to re-enter in between, the
    // holder need not be recorded. Re-entrant like Lock when this thread already holds it.
    template <class Section>
    void RunExclusive(Section section) {
        if (!held_.exchange(true, std::memory_order_acquire)) {
            section();
            held_.store(false, std::memory_order_release);
            return;
        }
        // Held: by this thread (recorded by Lock), or by another (recorded or not).
        if (owner_.load(std::memory_order_relaxed) == ThreadToken()) {
            section();
            return;
        }
        LockContended();
        section();
        held_.store(false, std::memory_order_release);
    }

    // True when the calling thread holds the lock.
    bool HeldByCurrentThread() const { return owner_.load(std::memory_order_relaxed) == ThreadToken(); }

private:
    // A per-thread address that is never 0 and never shared between live threads.
    static uintptr_t ThreadToken() {
        static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }

    // Waits until the lock is free and takes it.
    void LockContended();

    std::atomic<bool> held_{false};
    std::atomic<uintptr_t> owner_{0};
    uint32_t depth_ = 0;  // touched only by the holder
};

// Scoped RecursiveLock::Lock / Unlock.
class RecursiveLockGuard {
public:
    explicit RecursiveLockGuard(RecursiveLock& lock) : lock_(lock) { lock_.Lock(); }
    ~RecursiveLockGuard() { lock_.Unlock(); }
    RecursiveLockGuard(const RecursiveLockGuard&) = delete;
    RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

private:
    RecursiveLock& lock_;
};
