// A per-thread cache of free elements in front of the allocator's pools, so that
// the common allocation and free take no lock. Each thread keeps a short stack of free
// elements per pool, refilled from and drained to the shared pool in batches under the
// allocator lock; a thread's cache goes back to the shared pools when the thread ends.
// Cached elements stay marked free (see the in-use flag values in bucket.h), so a
// second free of one is still caught.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/bucket.h"
#include "platform/memory_internal.h"

class PoolThreadCache {
public:
    constexpr PoolThreadCache() = default;
    PoolThreadCache(const PoolThreadCache&) = delete;
    PoolThreadCache& operator=(const PoolThreadCache&) = delete;

    // Hands out a cached element of pool slot, stamped with this thread's id; null when
    // none is cached.
    void* Pop(int slot) {
        List& list = lists_[slot];
        const int32_t count = list.count.load(std::memory_order_relaxed) - 1;
        if (count < 0) return nullptr;
        const PoolElement taken = list.entries[count];
        list.count.store(count, std::memory_order_relaxed);
        const auto tagged = reinterpret_cast<uintptr_t>(taken.element);
        void* element = reinterpret_cast<void*>(tagged & ~kElsewhereTag);
        std::atomic_ref<uint8_t> flag(*taken.inUse);
        // A flag that is not the free value its list expects means the element was also
        // put on another list by a racing second free, and is in use there.
        if (flag.load(std::memory_order_relaxed) != ExpectedFlag(tagged)) TakenTwice(element);
        flag.store(id_, std::memory_order_relaxed);
        // Cached elements are pool addresses, never null: tells the compiler so, which keeps
        // the caller's "was one cached?" test off this path.
        if (element == nullptr) __builtin_unreachable();
        return element;
    }

    // Frees an element of pool slot whose in-use flag is inUse.
    void Free(int slot, void* element, uint8_t* inUse) {
        std::atomic_ref<uint8_t> flag(*inUse);
        // This thread's own element: no other thread may free it, so a plain store will do
        // (a racing free elsewhere is caught when either copy leaves its list).
        if (flag.load(std::memory_order_relaxed) == id_) {
            flag.store(kElementFree, std::memory_order_relaxed);
            if (!Push(slot, PoolElement{element, inUse})) PushSlow(slot, PoolElement{element, inUse});
            return;
        }
        FreeOthers(slot, element, inUse);
    }

    // Refills the list of pool slot from the shared pool and pops an element; once the
    // thread's cache is retired (or none could start), takes one element from the
    // shared pool directly. Null when the pool cannot grow.
    void* PopSlow(int slot);
    // Gives every cached element back to the shared pools and stops caching; runs when
    // the owning thread ends.
    void Retire();

    // Elements held by every live thread cache for pool slot (allocator lock held).
    static int64_t CachedCount(int slot);

private:
    // Elements each thread may keep per pool at first: fewer of the large ones, so that a
    // thread holds at most 16 KiB of free memory per pool up to 512 bytes and 48 to 256 KiB
    // per larger pool (8 elements at least, so that a refill or drain, which moves half a
    // list, amortises its lock; about 1.1 MiB in all).
    static constexpr int32_t kLimits[kMemoryPoolCount] = {256, 256, 256, 256, 128, 64, 32, 64, 64, 32,
                                                          32,  16,  16,  8,   8,   8,  8,  8,  8};
    // A list that keeps going back and forth between refills and drains (a thread that
    // allocates, then frees, more than it holds) doubles its limit, up to this many times
    // the first: its batches then move under the lock as seldom as its pattern allows,
    // while threads that never do so keep to the first limits.
    static constexpr int32_t kGrowthFactor = 4;
    static constexpr int32_t kEntries = [] {
        int32_t total = 0;
        for (int32_t limit : kLimits) total += limit * kGrowthFactor;
        return total;
    }();
    static_assert(kLimits[kMemoryPoolCount - 1] >= 2, "a batch is half a list");
    // Marks a cached element freed by a thread other than the one that took it (its
    // flag then holds kElementFreedElsewhere); elements are at least 8-byte aligned.
    static constexpr uintptr_t kElsewhereTag = 1;
    enum class State : uint8_t { Unused, Active, Retired };

    // The last trip a list made to its shared pool.
    enum class Trip : uint8_t { None, Refill, Drain };

    struct List {
        // Written only by the owning thread; atomic because the statistics read it.
        std::atomic<int32_t> count{0};
        int32_t limit = 0;               // 0 until the cache is in use, and again once retired
        int32_t maxLimit = 0;            // what limit may grow to
        Trip lastTrip = Trip::None;
        PoolElement* entries = nullptr;  // this list's part of entries_, maxLimit entries
    };

    static uint8_t ExpectedFlag(uintptr_t tagged) {
        return (tagged & kElsewhereTag) != 0 ? kElementFreedElsewhere : kElementFree;
    }
    bool Push(int slot, const PoolElement& freed) {
        List& list = lists_[slot];
        const int32_t count = list.count.load(std::memory_order_relaxed);
        if (count >= list.limit) return false;
        list.entries[count] = freed;
        list.count.store(count + 1, std::memory_order_relaxed);
        return true;
    }
    // Caches a freed element after draining half the full list to the shared pool (or,
    // without an active cache, gives it straight back).
    void PushSlow(int slot, const PoolElement& freed);
    // Frees an element this thread did not hand out (exchange on its flag).
    void FreeOthers(int slot, void* element, uint8_t* inUse);
    [[noreturn]] static void TakenTwice(void* element);
    bool Activate();
    // Notes a trip of the list to its shared pool; a trip the other way than the last one
    // doubles its limit (up to maxLimit). True when the limit grew.
    static bool NoteTrip(List& list, Trip trip);
    void Drain(int slot, int32_t count);
    static void GiveBack(int slot, PoolElement* elements, int32_t count);

    List lists_[kMemoryPoolCount];
    // Every list's entries (kEntries), made when the cache starts. Not part of the
    // thread-local object: its 96 KiB would be copied into the static TLS block of every
    // thread the process starts, the graphics driver's and other libraries' included, and so
    // be resident once per thread whether the thread ever allocates here or not.
    PoolElement* entries_ = nullptr;
    uint8_t id_ = kNoPoolThreadId;
    State state_ = State::Unused;
    PoolThreadCache* prev_ = nullptr;  // the live caches, linked under the allocator lock
    PoolThreadCache* next_ = nullptr;
};

// Every thread of the process carries one (see entries_): it must stay a few cache lines.
static_assert(sizeof(PoolThreadCache) <= 1024, "the thread-local cache holds no entry storage");
