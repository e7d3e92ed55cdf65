// Freeing dead objects: the collector thread ("GC Thread") and the hand-over to it. The
// sweep takes dead objects out of the object table on the main thread (a few at a time,
// within the step budget) and condemns them; whenever the thread is idle, everything
// condemned so far goes to it as one batch; the thread frees the batch while the game
// runs; the main thread then finishes it (releases that touch shared counts, free
// lists). Without the thread the main thread frees condemned objects itself, through the
// same batch record, a budget's worth per step.
//
// A dead object can only be referred to by objects that died in the same collection, so
// the arrays freed in a collection stay allocated until every batch of that collection
// is finished (their reference counts are still decremented by deferred releases); then
// they go to the thread with its next batch, which deletes them first.
//
// Synchronisation: the batch counters are atomics changed under one lock; the thread
// sleeps on a condition variable until a batch or the stop request arrives, and the
// main thread waits on another until the thread has freed what it was handed. The
// to-free list and the arrays to delete are written by the main thread before it counts
// a batch as handed; the free batch is written by the thread before it counts it freed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "code/console.h"
#include "code/gc_free_batch.h"
#include "code/gc_state.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "platform/prefetch.h"
#include "platform/thread.h"
#include "platform/timing.h"

namespace {

constexpr int64_t kCycleLimit = 40000;  // longest cycle the pacing plans for, microseconds
constexpr double kSleepFraction = 0.7;
constexpr double kSleepStep = 0.02;
constexpr double kDefaultFramesPerSecond = 30.0;
// Objects the main thread frees between two readings of the clock.
constexpr size_t kMainThreadChunk = 64;
// Deferred values released between two readings of the clock, and how many of them
// count as one object handled.
constexpr int64_t kValuesPerClockCheck = 256;
constexpr int64_t kValuesPerObject = 4;
// Freeing an object reads the object, its member map and then the cells the map names:
// thousands of dead objects spread over the heap, each a few cache misses that a plain
// loop would take one after the other. The loop starts loading each of them this many
// objects ahead, each stage reading what the stage before has brought in.
constexpr size_t kPrefetchObjectAhead = 12;
constexpr size_t kPrefetchMapAhead = 8;
constexpr size_t kPrefetchCellsAhead = 4;

struct CollectorThread {
    ThreadRecord record;
    bool started = false;  // main thread only
    std::mutex lock;
    std::condition_variable wake;  // the thread: a batch was handed, stop, or hurry
    std::condition_variable done;  // the main thread: a batch was freed
    std::atomic<uint32_t> handed{0};
    std::atomic<uint32_t> freed{0};
    std::atomic<int32_t> waiters{0};  // main-thread waits in progress: the thread skips its rest
    // Written by the main thread before a hand-over, read by the thread during the batch.
    std::vector<QBObjectBase*> toFree;
    std::vector<QBObjectBase*> deleteArrays;
    // Written by the thread during the batch, read by the main thread after it.
    GCFreeBatch batch;
    std::atomic<int32_t> collectionTime{0};
    std::atomic<GCFrameRateFunction> frameRate{nullptr};
    // Main thread only.
    bool batchUnfinished = false;  // a freed batch awaits the main thread's part
    // Condemned, not handed yet. A vector: the sweep appends to it for every dead object,
    // and it keeps its capacity from one collection to the next.
    std::vector<QBObjectBase*> pending;
    std::vector<QBObjectBase*> heldArrays;   // arrays of the garbage still in flight
    std::vector<QBObjectBase*> readyArrays;  // arrays safe to delete
    bool sealed = true;                      // the sweep producing the garbage has ended
    size_t condemnedThisSweep = 0;
};

CollectorThread& Collector() {
    static CollectorThread collector;
    return collector;
}

// Deletes arrays whose collection's garbage is entirely freed, last first.
void DeleteArrays(std::vector<QBObjectBase*>& arrays) {
    for (size_t i = arrays.size(); i-- > 0;) {
        if (arrays[i] == nullptr) {
            DebugConsole_Printf("NULL array found in free list\n");
        } else {
            Object_Delete(arrays[i]);
        }
    }
    arrays.clear();
}

// Starts loading an object's record (the member map pointer is in its second cache line).
void PrefetchObject(const QBObjectBase* object) {
    Prefetch_Record<sizeof(QBObjectBase)>(object);
}

// Starts loading an object's member map.
void PrefetchMap(const QBObjectBase* object) {
    if (object != nullptr && object->members != nullptr) object->members->Prefetch();
}

// Starts loading the cells of an object's member map.
void PrefetchCells(const QBObjectBase* object) {
    if (object != nullptr && object->members != nullptr) object->members->PrefetchCells();
}

// A run of object pointers [begin, end).
struct ObjectRun {
    QBObjectBase* const* begin;
    QBObjectBase* const* end;
};

// Walks the objects in the order they are freed: the run being freed, then the run that
// is freed next (read only to load it ahead); null past the end.
class FreeOrder {
public:
    FreeOrder(ObjectRun run, ObjectRun next, size_t skip)
        : at_(run.begin), end_(run.end), nextAt_(next.begin), nextEnd_(next.end) {
        for (size_t i = 0; i < skip; ++i) Next();
    }
    const QBObjectBase* Next() {
        if (at_ != end_) return *at_++;
        return nextAt_ != nextEnd_ ? *nextAt_++ : nullptr;
    }

private:
    QBObjectBase* const* at_;
    QBObjectBase* const* end_;
    QBObjectBase* const* nextAt_;
    QBObjectBase* const* nextEnd_;
};

// The freeing itself: the thread's part of a batch (also run on the main thread) over
// the objects of run. Objects of the recycled kinds keep their small member map, emptied:
// they are parked for reuse, and a reused struct would otherwise make a new map for its
// first member. next (main thread only: the thread must not read what the main thread is
// still condemning) is the run freed next, which is loaded ahead too.
void FreeObjects(CollectorThread& c, ObjectRun run, ObjectRun next) {
    FreeOrder objectAhead(run, next, kPrefetchObjectAhead);
    FreeOrder mapAhead(run, next, kPrefetchMapAhead);
    FreeOrder cellsAhead(run, next, kPrefetchCellsAhead);
    for (QBObjectBase* const* at = run.begin; at != run.end; ++at) {
        PrefetchObject(objectAhead.Next());
        PrefetchMap(mapAhead.Next());
        PrefetchCells(cellsAhead.Next());
        QBObjectBase* object = *at;
        if (object != nullptr) object->ThreadFree(QBObjectBase::IsRecycledKind(object->objectKind), &c.batch);
    }
}

bool BatchOut(const CollectorThread& c) {
    return c.freed.load(std::memory_order_acquire) != c.handed.load(std::memory_order_relaxed);
}

// The main thread's part of a freed batch: releases the deferred values (a few hundred
// between readings of the clock, so a big batch takes several steps unless forced), then
// parks released objects on their free lists, returns the cells, makes the emptied maps
// spare and holds the freed arrays. False while values are left.
bool FinishBatch(CollectorThread& c, bool force, int64_t* handled) {
    GCFreeBatch& batch = c.batch;
    int64_t released = 0;
    while (!batch.deferred.empty()) {
        RValue* v = &batch.deferred.back().value;
        if (GCFreeBatch_MustDefer(v)) {
            Value_Free(v);
        } else {
            DebugConsole_Printf("Invalid rval found in decref list\n");
        }
        batch.deferred.pop_back();
        if (++released % kValuesPerObject == 0) ++*handled;
        if (!force && released % kValuesPerClockCheck == 0 && GC_StepOutOfTime(GC_State(), *handled)) {
            if (!batch.deferred.empty()) return false;
        }
    }
    for (int32_t kind = 0; kind < GC_OBJECT_KIND_COUNT; ++kind) {
        GCKindBatchList& list = batch.kinds[kind];
        if (list.head != nullptr) Object_PushFreeList(kind, list.head, list.tail, list.count);
        list = GCKindBatchList{};
    }
    if (batch.cellHead != nullptr) VarPool_PushFreeList(batch.cellHead, batch.cellTail, batch.cellCount);
    batch.cellHead = nullptr;
    batch.cellTail = nullptr;
    batch.cellCount = 0;
    VarHashMap_RecycleMany(batch.maps.data(), batch.maps.size());
    batch.maps.clear();
    c.heldArrays.insert(c.heldArrays.end(), batch.arrays.begin(), batch.arrays.end());
    batch.arrays.clear();
    c.toFree.clear();
    c.batchUnfinished = false;
    return true;
}

void WaitForBatch(CollectorThread& c) {
    c.waiters.fetch_add(1);
    c.wake.notify_all();
    std::unique_lock<std::mutex> hold(c.lock);
    c.done.wait(hold, [&] { return c.freed.load() == c.handed.load(); });
    c.waiters.fetch_sub(1);
}

// Hands everything condemned so far, and the arrays safe to delete, to the thread.
void HandToThread(CollectorThread& c) {
    c.toFree.swap(c.pending);
    c.pending.clear();
    c.deleteArrays.insert(c.deleteArrays.end(), c.readyArrays.begin(), c.readyArrays.end());
    c.readyArrays.clear();
    c.batchUnfinished = true;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.handed.fetch_add(1, std::memory_order_release);
    }
    c.wake.notify_all();
}

// Frees condemned objects on the main thread through the batch record, the last
// condemned first, a chunk at a time, within the step's time (all of them with force).
// The batch releases shared values at once: the main thread owns them, so nothing needs
// to wait for FinishBatch, which is left only the splicing of the lists. True when none
// is left.
bool FreeOnMainThread(CollectorThread& c, bool force, int64_t* handled) {
    while (!c.pending.empty()) {
        const size_t n = std::min(kMainThreadChunk, c.pending.size());
        QBObjectBase* const* chunk = c.pending.data() + (c.pending.size() - n);
        const size_t following = std::min(kMainThreadChunk, c.pending.size() - n);
        c.batch.releaseAtOnce = true;
        FreeObjects(c, ObjectRun{chunk, chunk + n}, ObjectRun{chunk - following, chunk});
        c.batch.releaseAtOnce = false;
        // Counted as FinishBatch counts the releases it makes.
        *handled += c.batch.releasedAtOnce / kValuesPerObject;
        c.batch.releasedAtOnce = 0;
        c.pending.resize(c.pending.size() - n);
        c.batchUnfinished = true;
        if (!FinishBatch(c, force, handled)) return false;
        *handled += static_cast<int64_t>(n);
        if (!force && GC_StepOutOfTime(GC_State(), *handled)) return c.pending.empty();
    }
    return true;
}

int64_t FramePeriod(CollectorThread& c) {
    const GCFrameRateFunction source = c.frameRate.load();
    double fps = source != nullptr ? source() : kDefaultFramesPerSecond;
    if (!(fps >= 2.0)) fps = 1.0;
    return static_cast<int64_t>(1000000.0 / fps);
}

// The rest after a cycle: approaches 70 % of the time left before the cycle's deadline.
int64_t NextSleep(int64_t previous, int64_t left) {
    const double l = static_cast<double>(left);
    const double p = static_cast<double>(previous);
    const double sleep = p <= kSleepFraction * l ? p + (l - p) * kSleepStep : kSleepFraction * l;
    return std::max<int64_t>(0, static_cast<int64_t>(sleep));
}

int GC_ThreadMain(ThreadRecord* record) {
    CollectorThread& c = Collector();
    bool first = true;
    int64_t previousStart = 0;
    int64_t previousSleep = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(c.lock);
            c.wake.wait(hold, [&] { return record->stop.load() || c.handed.load() != c.freed.load(); });
            if (record->stop.load()) break;
        }
        const int64_t start = Timing_Time();
        int64_t deadline = start;
        if (!first) deadline = start + std::min({FramePeriod(c), start - previousStart, kCycleLimit});
        DeleteArrays(c.deleteArrays);
        const ObjectRun run{c.toFree.data(), c.toFree.data() + c.toFree.size()};
        FreeObjects(c, run, ObjectRun{run.end, run.end});
        {
            std::lock_guard<std::mutex> hold(c.lock);
            c.freed.fetch_add(1, std::memory_order_release);
        }
        c.done.notify_all();
        const int64_t now = Timing_Time();
        c.collectionTime.store(static_cast<int32_t>(std::min<int64_t>(now - start, INT32_MAX)));
        const int64_t sleep = first ? 0 : NextSleep(previousSleep, deadline - now);
        previousSleep = sleep;
        previousStart = start;
        first = false;
        if (sleep > 0) {
            // Rest, but never while the main thread waits or shutdown asks to stop.
            std::unique_lock<std::mutex> hold(c.lock);
            c.wake.wait_for(hold, std::chrono::microseconds(sleep),
                            [&] { return record->stop.load() || c.waiters.load() > 0; });
        }
    }
    return 0;
}

}  // namespace

bool GCFreeBatch_ParkObject(GCFreeBatch* batch, QBObjectBase* object) {
    const int32_t kind = object->objectKind;
    if (kind < 0 || kind >= GC_OBJECT_KIND_COUNT || !QBObjectBase::IsRecycledKind(kind)) return false;
    GCKindBatchList& list = batch->kinds[kind];
    object->prevFree = nullptr;
    object->nextFree = list.head;
    if (list.head != nullptr) {
        list.head->prevFree = object;
    } else {
        list.tail = object;
    }
    list.head = object;
    ++list.count;
    return true;
}

bool GCThread_Pump(bool force) {
    CollectorThread& c = Collector();
    int64_t handled = 0;  // objects (and value releases) handled in this call
    for (;;) {
        if (BatchOut(c)) {
            if (!force) return false;
            WaitForBatch(c);
        }
        if (c.batchUnfinished && !FinishBatch(c, force, &handled)) return false;
        if (c.pending.empty()) break;
        if (c.started && GC_State().threadedInEffect) {
            HandToThread(c);
            if (!force) return false;
            continue;
        }
        if (!FreeOnMainThread(c, force, &handled)) return false;
    }
    // Nothing condemned is in flight: once its sweep has ended, its arrays are safe.
    if (c.sealed) {
        c.readyArrays.insert(c.readyArrays.end(), c.heldArrays.begin(), c.heldArrays.end());
        c.heldArrays.clear();
        // Without the thread (or when told to finish) nobody else will delete them.
        if (force || !c.started || !GC_State().threadedInEffect) DeleteArrays(c.readyArrays);
    }
    return true;
}

void GCThread_OpenGarbage() {
    CollectorThread& c = Collector();
    c.sealed = false;
    c.condemnedThisSweep = 0;
}

void GCThread_Condemn(QBObjectBase* const* objects, size_t count) {
    CollectorThread& c = Collector();
    c.pending.insert(c.pending.end(), objects, objects + count);
    c.condemnedThisSweep += count;
}

void GCThread_SealGarbage() {
    CollectorThread& c = Collector();
    c.sealed = true;
    if (c.condemnedThisSweep == 0) c.collectionTime.store(0);
}

// Asks the thread to stop and joins it: it ends once the batch in hand is freed.
static void JoinThread(CollectorThread& c) {
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.record.stop.store(true);
    }
    c.wake.notify_all();
    Thread_Join(&c.record);
    c.started = false;
}

// At exit, for a process that never stopped the thread: registered when the thread first
// starts, so it runs before the collector's record (made earlier) is destroyed.
static void StopThreadAtExit() {
    CollectorThread& c = Collector();
    if (c.started) JoinThread(c);
}

void GCThread_Stop() {
    CollectorThread& c = Collector();
    GCThread_Pump(true);
    if (!c.started) return;
    JoinThread(c);
    DeleteArrays(c.deleteArrays);
}

int32_t GCThread_GetCollectionTime() {
    return Collector().collectionTime.load();
}

void GC_StartThread() {
    CollectorThread& c = Collector();
    if (c.started || !GC_IsOn()) return;
    static const bool stopAtExit = std::atexit(StopThreadAtExit) == 0;
    (void)stopAtExit;
    c.started = Thread_Start(&c.record, GC_ThreadMain, nullptr, "GC Thread", ThreadPriority_Normal);
}

void GC_StopThread() {
    GCThread_Stop();
}

void GC_WaitForThread() {
    GCThread_Pump(true);
}

bool GC_IsThreadRunning() {
    return Collector().started;
}

void GC_SetFrameRateSource(GCFrameRateFunction source) {
    Collector().frameRate.store(source);
}

void GC_ProcessFreedBatch() {
    CollectorThread& c = Collector();
    int64_t done = 0;
    if (!BatchOut(c) && c.batchUnfinished) FinishBatch(c, true, &done);
}
