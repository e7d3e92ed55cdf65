#include "platform/pool_thread_cache.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// The caches of the live threads and the ids they hold (allocator lock held).
constinit PoolThreadCache* g_LiveCaches = nullptr;
constinit uint64_t g_UsedIds[4] = {1, 0, 0, 0};  // id 0 is the free flag value

// The lowest unused thread id, marked used; kNoPoolThreadId when all are taken.
uint8_t TakeThreadId() {
    for (unsigned word = 0; word < std::size(g_UsedIds); ++word) {
        const unsigned bit = static_cast<unsigned>(std::countr_one(g_UsedIds[word]));
        const unsigned id = word * 64 + bit;
        if (bit == 64) continue;
        if (id > kMaxPoolThreadId) break;
        g_UsedIds[word] |= uint64_t{1} << bit;
        return static_cast<uint8_t>(id);
    }
    return kNoPoolThreadId;
}

void ReleaseThreadId(uint8_t id) {
    g_UsedIds[id / 64] &= ~(uint64_t{1} << (id % 64));
}

// Retires its thread's cache when the thread ends. A separate object from the cache
// because a thread_local with a destructor costs a guard on every access, and the
// cache is read on every allocation; this one is touched only when a cache starts.
struct CacheReaper {
    PoolThreadCache* cache = nullptr;
    ~CacheReaper() {
        if (cache != nullptr) cache->Retire();
    }
};
thread_local CacheReaper t_Reaper;

}  // namespace

void PoolThreadCache::TakenTwice(void* element) {
    MemoryManager_Fatal("MemoryManager: %p was freed twice (it is in use but on a free list)\n", element);
}

bool PoolThreadCache::Activate() {
    if (state_ != State::Unused) return state_ == State::Active;
    RecursiveLockGuard guard(MemoryManager_Lock());
    id_ = TakeThreadId();
    // The C run-time's memory, not the pools': its pages are written only as lists fill.
    if (id_ != kNoPoolThreadId)
        entries_ = static_cast<PoolElement*>(std::malloc(sizeof(PoolElement) * size_t{kEntries}));
    if (entries_ == nullptr) {
        // More threads than ids, or no memory: this one works on the shared pools under
        // the lock.
        if (id_ != kNoPoolThreadId) ReleaseThreadId(id_);
        id_ = kNoPoolThreadId;
        state_ = State::Retired;
        return false;
    }
    t_Reaper.cache = this;  // the first touch arranges the call at thread exit
    PoolElement* entries = entries_;
    for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
        lists_[slot].limit = kLimits[slot];
        lists_[slot].maxLimit = kLimits[slot] * kGrowthFactor;
        lists_[slot].entries = entries;
        entries += lists_[slot].maxLimit;
    }
    next_ = g_LiveCaches;
    if (next_ != nullptr) next_->prev_ = this;
    g_LiveCaches = this;
    state_ = State::Active;
    return true;
}

void PoolThreadCache::GiveBack(int slot, PoolElement* elements, int32_t count) {
    // Elements freed elsewhere get the shared pool's free value. Plain load and store: a
    // racing second free that slips in between leaves the element on two lists, which is
    // caught when either copy is taken (the other elements are checked then too).
    for (int32_t i = 0; i < count; ++i) {
        const auto tagged = reinterpret_cast<uintptr_t>(elements[i].element);
        if ((tagged & kElsewhereTag) == 0) continue;
        void* element = reinterpret_cast<void*>(tagged & ~kElsewhereTag);
        std::atomic_ref<uint8_t> flag(*elements[i].inUse);
        if (flag.load(std::memory_order_relaxed) != kElementFreedElsewhere) TakenTwice(element);
        flag.store(kElementFree, std::memory_order_relaxed);
        elements[i].element = element;
    }
    MemoryManager_Pool(slot).GiveFree(elements, count);
}

bool PoolThreadCache::NoteTrip(List& list, Trip trip) {
    const bool turned = list.lastTrip != Trip::None && list.lastTrip != trip;
    list.lastTrip = trip;
    if (!turned || list.limit >= list.maxLimit) return false;
    list.limit = std::min(list.maxLimit, list.limit * 2);
    return true;
}

void* PoolThreadCache::PopSlow(int slot) {
    CBucketBase& pool = MemoryManager_Pool(slot);
    if (!Activate()) {
        RecursiveLockGuard guard(MemoryManager_Lock());
        return pool.AllocUnderLock(false);
    }
    List& list = lists_[slot];
    NoteTrip(list, Trip::Refill);
    {
        RecursiveLockGuard guard(MemoryManager_Lock());
        const int32_t count = list.count.load(std::memory_order_relaxed);
        const int32_t room = list.limit - count;
        const int taken = pool.TakeFree(list.entries + count, std::min(room, list.limit / 2));
        // Updated under the lock, so the statistics never see a batch half moved.
        list.count.store(count + taken, std::memory_order_relaxed);
    }
    return Pop(slot);
}

void PoolThreadCache::Drain(int slot, int32_t count) {
    List& list = lists_[slot];
    RecursiveLockGuard guard(MemoryManager_Lock());
    const int32_t held = list.count.load(std::memory_order_relaxed);
    count = std::min(count, held);
    // The oldest go back: the most recently freed are the likeliest to be in the
    // processor's cache still.
    GiveBack(slot, list.entries, count);
    std::memmove(list.entries, list.entries + count, static_cast<size_t>(held - count) * sizeof(PoolElement));
    list.count.store(held - count, std::memory_order_relaxed);
}

void PoolThreadCache::PushSlow(int slot, const PoolElement& freed) {
    if (!Activate()) {
        RecursiveLockGuard guard(MemoryManager_Lock());
        PoolElement copy = freed;
        GiveBack(slot, &copy, 1);
        return;
    }
    List& list = lists_[slot];
    // A list that has just grown has room again; otherwise half of it goes back.
    if (list.count.load(std::memory_order_relaxed) >= list.limit && !NoteTrip(list, Trip::Drain))
        Drain(slot, list.limit / 2);
    Push(slot, freed);
}

void PoolThreadCache::FreeOthers(int slot, void* element, uint8_t* inUse) {
    std::atomic_ref<uint8_t> flag(*inUse);
    if (!Activate()) {
        RecursiveLockGuard guard(MemoryManager_Lock());
        if (ElementFlagIsFree(flag.exchange(kElementFree, std::memory_order_relaxed)))
            MemoryManager_Fatal("MemoryManager::Free: %p is freed twice\n", element);
        const PoolElement freed{element, inUse};
        MemoryManager_Pool(slot).GiveFree(&freed, 1);
        return;
    }
    // Of two threads freeing the same element at once, exactly one sees it in use.
    if (ElementFlagIsFree(flag.exchange(kElementFreedElsewhere, std::memory_order_relaxed)))
        MemoryManager_Fatal("MemoryManager::Free: %p is freed twice\n", element);
    const PoolElement freed{reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(element) | kElsewhereTag),
                            inUse};
    if (!Push(slot, freed)) PushSlow(slot, freed);
}

void PoolThreadCache::Retire() {
    RecursiveLockGuard guard(MemoryManager_Lock());
    for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
        List& list = lists_[slot];
        GiveBack(slot, list.entries, list.count.load(std::memory_order_relaxed));
        list.count.store(0, std::memory_order_relaxed);
        list.limit = 0;
        list.maxLimit = 0;
        list.entries = nullptr;
    }
    std::free(entries_);
    entries_ = nullptr;
    if (prev_ != nullptr)
        prev_->next_ = next_;
    else
        g_LiveCaches = next_;
    if (next_ != nullptr) next_->prev_ = prev_;
    prev_ = next_ = nullptr;
    ReleaseThreadId(id_);
    id_ = kNoPoolThreadId;
    state_ = State::Retired;
}

int64_t PoolThreadCache::CachedCount(int slot) {
    int64_t count = 0;
    for (const PoolThreadCache* cache = g_LiveCaches; cache != nullptr; cache = cache->next_)
        count += cache->lists_[slot].count.load(std::memory_order_relaxed);
    return count;
}
