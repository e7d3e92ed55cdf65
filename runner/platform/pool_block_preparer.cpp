#include "platform/pool_block_preparer.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/memory_pages.h"
#include "platform/bucket.h"
#include "platform/memory_internal.h"
#include "platform/thread.h"

namespace {

constexpr size_t kPageBytes = 4096;
// More pools than the allocator's and the untracked ones never ask at once.
constexpr int kMaxPending = 32;
// Blocks made without a spare whose pages wait to be written in; a newer one pushes out
// the oldest, whose pool has carved the most of it already.
constexpr int kMaxPrefaults = 16;
// Pages are written in from a block's end, where its pool carves first, in steps of this.
constexpr size_t kPrefaultStepBytes = size_t{256} << 10;

struct Request {
    CBucketBase* pool;
    size_t bytes;
};

struct Prefault {
    unsigned char* block;
    size_t bytes;
};

struct Preparer {
    ThreadRecord record;
    bool started = false;  // changed under lock
    bool exiting = false;  // set under lock once the process has begun to exit: never restarts
    std::mutex lock;       // never held while taking the allocator lock
    std::condition_variable wake;
    Request pending[kMaxPending] = {};
    int pendingCount = 0;
    Prefault prefaults[kMaxPrefaults] = {};
    int prefaultCount = 0;
    std::atomic<size_t> prepared{0};
    std::atomic<size_t> prefaulted{0};
};

Preparer& ThePreparer() {
    static Preparer preparer;
    return preparer;
}

// Allocates the memory of a block and writes each of its pages, outside every lock.
void* MakeTouchedBlock(size_t bytes) {
    auto* raw = static_cast<unsigned char*>(MemoryManager_AllocRawPoolBlock(bytes));
    if (raw == nullptr) return nullptr;
    const size_t span = MemoryManager_RawPoolBlockSpan(bytes);
    for (size_t offset = 0; offset < span; offset += kPageBytes) raw[offset] = 0;
    raw[span - 1] = 0;
    return raw;
}

// Writes in the pages of a block in use, from its end down (as its pool carves), without
// changing its contents.
void PrefaultBlock(const Prefault& prefault) {
    for (size_t end = prefault.bytes; end > 0;) {
        const size_t start = end > kPrefaultStepBytes ? end - kPrefaultStepBytes : 0;
        if (!Host_PrefaultPages(prefault.block + start, end - start)) return;
        end = start;
    }
}

// Takes the newest waiting prefault, if any (lock held).
bool TakePrefault(Preparer& p, Prefault* out) {
    if (p.prefaultCount == 0) return false;
    *out = p.prefaults[--p.prefaultCount];
    return true;
}

int PreparerMain(ThreadRecord* record) {
    Preparer& p = ThePreparer();
    for (;;) {
        Request request{};
        Prefault prefault{};
        bool isPrefault = false;
        {
            std::unique_lock<std::mutex> hold(p.lock);
            p.wake.wait(hold, [&p, record] {
                return p.pendingCount > 0 || p.prefaultCount > 0 || record->stop.load();
            });
            if (record->stop.load()) return 0;
            // A block being carved now comes before a spare for later.
            isPrefault = TakePrefault(p, &prefault);
            if (!isPrefault) request = p.pending[0];
        }
        if (isPrefault) {
            PrefaultBlock(prefault);
            p.prefaulted.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        void* block = MakeTouchedBlock(request.bytes);
        if (block != nullptr) {
            bool taken = false;
            {
                RecursiveLockGuard guard(MemoryManager_Lock());
                taken = request.pool->AdoptSpare(block, request.bytes);
            }
            if (taken) {
                p.prepared.fetch_add(1, std::memory_order_relaxed);
            } else {
                MemoryManager_FreeRawPoolBlock(block, request.bytes);
            }
        }
        std::lock_guard<std::mutex> hold(p.lock);
        // The request leaves the queue only now, so that it is not asked for twice.
        std::memmove(p.pending, p.pending + 1, static_cast<size_t>(p.pendingCount - 1) * sizeof(Request));
        --p.pendingCount;
        if (block == nullptr) return 0;  // out of memory: pools make their blocks themselves
    }
}

// From here on the thread stays stopped: a pool that grows in a later exit handler or static
// destructor would start it again while the process ends (and the leak checker's exit scan
// stops every thread), for a block nothing will use.
void StopAtExit() {
    {
        Preparer& p = ThePreparer();
        std::lock_guard<std::mutex> hold(p.lock);
        p.exiting = true;
    }
    PoolBlockPreparer_Stop();
}

}  // namespace

void PoolBlockPreparer_Request(CBucketBase* pool, size_t bytes) {
    Preparer& p = ThePreparer();
    std::lock_guard<std::mutex> hold(p.lock);
    for (int i = 0; i < p.pendingCount; ++i)
        if (p.pending[i].pool == pool) return;
    if (p.pendingCount == kMaxPending || p.exiting) return;
    if (!p.started) {
        static const bool stopAtExit = std::atexit(StopAtExit) == 0;
        (void)stopAtExit;
        p.record.stop.store(false);
        p.started = Thread_Start(&p.record, PreparerMain, nullptr, "Pool Block Thread", ThreadPriority_BelowNormal);
        if (!p.started) return;
    }
    p.pending[p.pendingCount++] = Request{pool, bytes};
    p.wake.notify_one();
}

void PoolBlockPreparer_Prefault(void* block, size_t bytes) {
    Preparer& p = ThePreparer();
    std::lock_guard<std::mutex> hold(p.lock);
    // Only a running thread takes these: the thread starts with a pool's first request for a
    // spare, which every block made without one has already sent.
    if (!p.started) return;
    if (p.prefaultCount == kMaxPrefaults) {
        std::memmove(p.prefaults, p.prefaults + 1, (kMaxPrefaults - 1) * sizeof(Prefault));
        --p.prefaultCount;
    }
    p.prefaults[p.prefaultCount++] = Prefault{static_cast<unsigned char*>(block), bytes};
    p.wake.notify_one();
}

void PoolBlockPreparer_Stop() {
    Preparer& p = ThePreparer();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        if (!p.started) return;
        p.record.stop.store(true);
    }
    p.wake.notify_all();
    Thread_Join(&p.record);
    std::lock_guard<std::mutex> hold(p.lock);
    p.started = false;
    p.pendingCount = 0;
    p.prefaultCount = 0;
}

size_t PoolBlockPreparer_PreparedCount() {
    return ThePreparer().prepared.load(std::memory_order_relaxed);
}

size_t PoolBlockPreparer_PrefaultedCount() {
    return ThePreparer().prefaulted.load(std::memory_order_relaxed);
}
