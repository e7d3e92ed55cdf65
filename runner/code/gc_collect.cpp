// Collection steps. A collection of generation G goes through its phases (mark, dispose,
// mark again, sweep, compact), each within the step budget, resuming in the next tick:
// scripts run between the steps, and the write barrier keeps the marking sound. No step
// does work proportional to the heap at once, so a pause stays near the budget even
// with hundreds of thousands of live objects.
#include <algorithm>
#include <bit>
#include <climits>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/ptr_hash_map.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "platform/timing.h"

namespace {

// Phase generation after marking: every generation counts as collected.
constexpr int32_t kSweepPhase = GC_GENERATION_COUNT;
constexpr double kQuotaFactor = 3.0;
constexpr double kQuotaSmoothing = 0.02;
// Units of work between two readings of the clock in the dispose, sweep and compaction
// walks (an index looked at is one unit; taking an object out or moving it costs more).
constexpr int32_t kWorkPerClockCheck = 256;
constexpr int32_t kObjectWork = 8;
// However much a step owes, it stops this many times its budget (at least 500
// microseconds) after it started.
constexpr int64_t kHardLimitFactor = 8;
constexpr int64_t kHardLimitFloor = 500;
constexpr uint32_t kFullWord = 0xFFFFFFFFu;

// Marks GC_MarkSweep as running, so a dispose method cannot start another collection;
// cleared on every exit, an exception from a dispose method included.
class BusyScope {
public:
    explicit BusyScope(GCState& s) : s_(s) { s_.busy = true; }
    ~BusyScope() { s_.busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    GCState& s_;
};

// Counts the work of a walk and, every kWorkPerClockCheck units, tells whether the step
// is out of time. Only the objects the walk handles count against what the step owes
// (GC_StepOutOfTime); looking at empty slots and live objects costs time, not progress.
class Budget {
public:
    Budget(const GCState& s, bool force) : s_(s), force_(force) {}
    // units of time; handled is 1 when the walk took care of an object.
    bool Spend(int32_t units, int32_t handled = 0) {
        work_ += units;
        handled_ += handled;
        if (force_ || work_ < kWorkPerClockCheck) return false;
        work_ = 0;
        return GC_StepOutOfTime(s_, handled_);
    }

private:
    const GCState& s_;
    bool force_;
    int32_t work_ = 0;
    int64_t handled_ = 0;
};

// Bits set in word (without the processor's popcount instruction, which this build does
// not assume).
int32_t CountBits(uint32_t word) {
    word = word - ((word >> 1) & 0x55555555u);
    word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
    return static_cast<int32_t>((((word + (word >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// The first index from `from` below end whose mark bit is clear (end when none); the
// marked indices passed over are added to *marked. Reads the bitmap a word at a time.
int32_t NextUnmarked(const GCState& s, int32_t from, int32_t end, int64_t* marked) {
    int32_t i = from;
    while (i < end) {
        const size_t w = static_cast<size_t>(i) >> 5;
        const uint32_t word = w < s.bitmap.size() ? s.bitmap[w] : 0u;
        const uint32_t bits = word >> (i & 31);
        const int32_t wordEnd = std::min(end, static_cast<int32_t>((w + 1) << 5));
        const int32_t n = wordEnd - i;
        const uint32_t inRange = n >= 32 ? kFullWord : ((1u << n) - 1u);
        const uint32_t clear = ~bits & inRange;
        if (clear != 0) {
            const int32_t offset = std::countr_zero(clear);
            *marked += CountBits(bits & ((1u << offset) - 1u));
            return i + offset;
        }
        *marked += CountBits(bits & inRange);
        i = wordEnd;
    }
    return end;
}

// The object in slot index of the table, or null (read afresh: the table may have grown).
QBObjectBase* SlotAt(int32_t index) {
    const GCObjectTable& table = GCObjectTable_State();
    return static_cast<uint32_t>(index) < table.capacity ? table.slots[index] : nullptr;
}

// ---- Mark ---------------------------------------------------------------------------------

// A new collection: counter, range (the bounds of generations 0 to g), and generation g's
// remembered set queued as roots.
void StartCollection(GCState& s, int32_t g) {
    GCGeneration* record = GC_GetGeneration(g);
    ++s.counter;
    s.target = g;
    record->traversalTime = 0;
    int32_t lowest = INT_MAX;
    int32_t highest = -1;
    for (int32_t r = 0; r <= g; ++r) {
        lowest = std::min(lowest, GC_GetGeneration(r)->lowest);
        highest = std::max(highest, GC_GetGeneration(r)->highest);
    }
    s.rangeStart = highest < 0 ? 0 : std::max(lowest, 0);
    s.rangeEnd = highest < 0 ? 0 : std::min(highest + 1, GCObjectTable_Capacity());
    GCMark_ClearGrayStack();
    s.inProgress = true;
    s.phase = GCPhase::Mark;
    s.disposeDone = false;
    s.markedCount = 0;
    s.phaseGeneration = g;
    s.ageFound = 0;
    record->remembered->ForEach([&s, g](void* key, void*) {
        QBObjectBase* object = static_cast<QBObjectBase*>(key);
        if (object->generation == g) s.ageFound = std::max(s.ageFound, s.counter - object->creationCounter);
        GC_MarkObject(object, true);
    });
}

// The root proxies, pushed with force and traced again even when an earlier step of this
// collection marked them, so what their structures hold now is found.
void PushStepRoots(GCState& s) {
    GCGeneration* record = GC_GetGeneration(s.target);
    record->roots.clear();
    GCRoots_Collect(&record->roots);
    for (QBObjectBase* root : record->roots) {
        if (GCMark_IsMarked(root)) {
            root->markCounter = s.counter - 1;
            --s.markedCount;
        }
        GC_MarkObject(root, true);
    }
}

// The quota follows three times the objects made per step. They are counted as made
// (not as the growth of the live count, which the sweep's steps now lower while objects
// are still being made): in a steady game the live count does not grow at all, and the
// quota must still keep collecting ahead of allocation.
void UpdateQuota(GCState& s) {
    if (s.quotaStarted) {
        const double made = static_cast<double>(s.madeObjects - s.madeAtLastStep);
        s.smoothedNew = made * kQuotaFactor * kQuotaSmoothing + (1.0 - kQuotaSmoothing) * s.smoothedNew;
        s.quota = static_cast<int32_t>(std::min(s.smoothedNew, 1e9));
    } else {
        s.quota = 0;
        s.quotaStarted = true;
    }
    s.madeAtLastStep = s.madeObjects;
}

bool StepMark(GCState& s, bool force) {
    s.phaseGeneration = s.target;
    PushStepRoots(s);
    return GCMark_Drain(force);
}

// ---- Dispose --------------------------------------------------------------------------------

void InvokeDispose(QBObjectBase* object, const RValue& callee) {
    if (Value_Kind(&callee) == VALUE_UNSET) return;
    RValue result;
    result.i64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    Callback_InvokeSelf(object, &result, &callee, 0, nullptr);
    Value_Destroy(&result);
}

// Calls the dispose methods ("@@Dispose@@", and the "dispose" member the main-thread
// release would call) of a dead object that has one not yet called. The object is queued
// for marking: it and what it refers to live until a later collection. False when it
// has none.
bool DisposeObject(QBObjectBase* object) {
    const RValue* method = object->GetDisposeMethod();
    const RValue* release = object->GetReleaseDisposeMethod();
    if (method == nullptr && release == nullptr) return false;
    RValue unset;
    Value_InitUnset(&unset);
    unset.flags = 0;
    // Copied: a call may rewrite the members.
    const RValue first = method != nullptr ? *method : unset;
    const RValue second = release != nullptr ? *release : unset;
    object->flags |= OBJECT_FLAG_DISPOSED;
    GC_MarkObject(object, true);
    InvokeDispose(object, first);
    InvokeDispose(object, second);
    return true;
}

// False while no member can hold a dispose method: neither "@@Dispose@@" nor "dispose"
// has ever been used as a member name, so the dispose pass would find nothing.
bool AnyDisposeMethodPossible() {
    return Variable_FindSlotId("@@Dispose@@") >= 0 || Variable_FindSlotId("dispose") >= 0;
}

// The dispose pass over the collected range. The table is read again by index after
// every call, because a dispose method may make objects and grow the table.
bool StepDispose(GCState& s, bool force) {
    Budget budget(s, force);
    while (s.cursor < s.rangeEnd) {
        int64_t marked = 0;
        const int32_t i = NextUnmarked(s, s.cursor, s.rangeEnd, &marked);
        if (budget.Spend(1 + static_cast<int32_t>((i - s.cursor) >> 5))) {
            s.cursor = i;
            return false;
        }
        if (i >= s.rangeEnd) break;
        s.cursor = i + 1;
        QBObjectBase* object = SlotAt(i);
        if (object == nullptr || object->generation > s.target || GCMark_IsMarked(object) ||
            (object->flags & (OBJECT_FLAG_DISPOSED | OBJECT_FLAG_QUEUED)) != 0)
            continue;
        if (budget.Spend(DisposeObject(object) ? kWorkPerClockCheck : 2, 1)) return false;
    }
    s.cursor = s.rangeEnd;
    return true;
}

// ---- Sweep ----------------------------------------------------------------------------------

// Every unmarked object of generations 0 to g in the range leaves the remembered sets and
// the table (its weak references cleared) and is condemned, to be freed by the thread or
// by later steps.
bool StepSweep(GCState& s, bool force) {
    const int32_t g = s.target;
    GCGeneration* record = GC_GetGeneration(g);
    Budget budget(s, force);
    while (s.cursor < s.rangeEnd && s.sweepSeen < s.sweepLimit) {
        int64_t marked = 0;
        const int32_t i = NextUnmarked(s, s.cursor, s.rangeEnd, &marked);
        s.sweepSeen += marked;
        if (budget.Spend(1 + static_cast<int32_t>((i - s.cursor) >> 5))) {
            s.cursor = i;
            return false;
        }
        if (i >= s.rangeEnd) break;
        s.cursor = i + 1;
        QBObjectBase* object = SlotAt(i);
        if (object == nullptr) continue;
        ++s.sweepSeen;
        if (object->generation > g || GCMark_IsMarked(object)) continue;  // older, or made alive
        if (object->tableIndex != i) {
            DebugConsole_Printf("Entry in wrong slot - entry = %d, actual = %d\n", object->tableIndex, i);
            continue;
        }
        for (int32_t r = 0; r <= g; ++r) GC_GetGeneration(r)->RemoveObject(object);
        object->ClearWeakRefs();
        GCObjectTable_Remove(object);
        GCThread_Condemn(object);
        ++record->collected;
        if (budget.Spend(kObjectWork, 1)) return false;
    }
    s.cursor = s.rangeEnd;
    return true;
}

void BeginSweep(GCState& s) {
    GCMark_ClearGrayStack();  // fully processed: this only drops the entries
    s.threadedInEffect = s.threadedWanted && GC_IsThreadRunning();
    s.phaseGeneration = kSweepPhase;
    GCThread_OpenGarbage();
    GC_GetGeneration(s.target)->collected = 0;
    s.cursor = s.rangeStart;
    s.sweepSeen = 0;
    s.sweepLimit = GCObjectTable_LiveCount();
    s.phase = GCPhase::Sweep;
}

// The remembered sets of generations below g - 1 move up one generation, as their
// objects are promoted; then generation 0's set receives what the barrier kept aside
// for it during the collection.
void ShiftRememberedSets(GCState& s, int32_t g) {
    for (int32_t r = g - 2; r >= 0; --r) {
        PtrHashMap* from = GC_GetGeneration(r)->remembered;
        PtrHashMap* to = GC_GetGeneration(r + 1)->remembered;
        from->ForEach([to](void* key, void* value) { to->Insert(key, value); });
        from->Clear(true);
    }
    for (QBObjectBase* object : s.youngAfterShift) GC_GetGeneration(0)->Remember(object);
    s.youngAfterShift.clear();
}

// ---- Promotion and compaction ---------------------------------------------------------------

// Packs the range of generations 0 to g towards its start. The range stays reserved (new
// objects are placed outside it) until the packing is done.
void BeginCompaction(GCState& s, int32_t g) {
    int32_t lowest = INT_MAX;
    int32_t highest = -1;
    for (int32_t r = 0; r <= g; ++r) {
        GCGeneration* record = GC_GetGeneration(r);
        lowest = std::min(lowest, record->lowest);
        highest = std::max(highest, record->highest);
        record->ClearBounds();
    }
    highest = std::min(highest, GCObjectTable_Capacity() - 1);
    if (highest < lowest) {
        s.cursor = 0;
        s.compactEnd = 0;
    } else {
        s.cursor = lowest;
        s.compactEnd = highest + 1;
        s.compactPlaced = lowest - 1;
        s.rangeStart = std::min(s.rangeStart, lowest);
        s.rangeEnd = std::max(s.rangeEnd, highest + 1);
    }
    s.phase = GCPhase::Compact;
}

// Promotes the objects of generations below g - 1 that existed when the collection
// started by one and moves each object down to the first empty slot after the last one
// placed, its table index updated.
bool StepCompact(GCState& s, bool force) {
    const int32_t g = s.target;
    Budget budget(s, force);
    while (s.cursor < s.compactEnd) {
        const int32_t m = s.cursor++;
        QBObjectBase* object = SlotAt(m);
        if (object == nullptr) {
            if (budget.Spend(1)) return false;
            continue;
        }
        // Objects made during this collection have survived none: they stay where they are.
        if (object->generation < g - 1 && object->creationCounter != s.counter) ++object->generation;
        int32_t position = m;
        if (s.compactPlaced + 1 < m) {
            GCObjectTable_Move(m, s.compactPlaced + 1);
            if (GCObjectTable_Get(s.compactPlaced + 1) == object) position = s.compactPlaced + 1;
        }
        s.compactPlaced = position;
        GC_GetGeneration(GC_ClampGeneration(object->generation))->IncludeIndex(position);
        if (budget.Spend(4, 1)) return false;
    }
    GCObjectTable_ClearFreeIndexStack();
    return true;
}

// ---- End of a collection --------------------------------------------------------------------

// The figures of generation g's record and of its reference collection.
void UpdateStatistics(GCState& s, int32_t g, int32_t frame) {
    GCGeneration* record = GC_GetGeneration(g);
    if (record->lastFrame == -1) {
        record->baselineCollected = record->collected;
        record->baselineTouched = s.markedCount;
        record->baselineGeneration = g;
    } else if (record->lastFrame + 1 < frame) {
        record->baselineGeneration = g;
        for (int32_t h = g + 1; h < GC_GENERATION_COUNT; ++h) {
            if (GC_GetGeneration(h)->lastFrame <= record->lastFrame) continue;
            record->baselineTouched = s.markedCount;
            record->baselineRatio =
                s.markedCount < 1 ? 4096.0f
                                  : static_cast<float>(record->collected) / static_cast<float>(s.markedCount);
            record->baselineAge = record->age;
            record->baselineGeneration = h;
        }
    }
    record->age = s.ageFound;
    record->lastFrame = frame;
    record->touched = s.markedCount;
}

void AddStepTime(const GCState& s) {
    GC_GetGeneration(s.target)->traversalTime += Timing_Time() - s.startTime;
}

// Runs the phases of the collection in progress until it is done or the step is out of
// time. True when the collection completed.
bool RunPhases(GCState& s, int32_t frame, bool force) {
    for (;;) {
        switch (s.phase) {
            case GCPhase::Mark:
                if (!StepMark(s, force)) return false;
                if (s.disposeDone) {
                    s.phase = GCPhase::SweepWait;
                } else if (AnyDisposeMethodPossible()) {
                    s.phase = GCPhase::Dispose;
                    s.cursor = s.rangeStart;
                } else {
                    s.disposeDone = true;
                    s.phase = GCPhase::SweepWait;
                }
                break;
            case GCPhase::Dispose:
                if (!StepDispose(s, force)) return false;
                // Mark once more: what the dispose methods kept alive, and whatever scripts
                // stored in engine structures while the pass ran over several steps.
                s.disposeDone = true;
                s.phase = GCPhase::Mark;
                break;
            case GCPhase::SweepWait:
                // The previous collection's garbage must be freed before this one's.
                if (!GCThread_Pump(force)) return false;
                BeginSweep(s);
                break;
            case GCPhase::Sweep:
                if (!StepSweep(s, force)) return false;
                GCThread_SealGarbage();
                ShiftRememberedSets(s, s.target);
                if (s.target > 1) {
                    BeginCompaction(s, s.target);
                } else {
                    s.phase = GCPhase::Done;
                }
                break;
            case GCPhase::Compact:
                if (!StepCompact(s, force)) return false;
                s.phase = GCPhase::Done;
                break;
            case GCPhase::Done:
            case GCPhase::Idle:
                UpdateStatistics(s, s.target, frame);
                return true;
        }
    }
}

// generation_collected, the escalation to the next generation, and the frame count.
void CountCompletedCollection(GCState& s) {
    s.generationCollected = s.target;
    GCGeneration* records = GC_GetGeneration(0);
    const int32_t next = GCGeneration_Escalate(records, s.target);
    s.nextGeneration = GCGeneration_EscalateForPileUp(records, s.target, next, GCObjectTable_LiveCount());
    ++s.gcFrame;
}

}  // namespace

void GC_MarkSweep(int32_t generation, int32_t frame, bool force) {
    GCState& s = GC_State();
    if (!s.on) {
        s.finished = true;
        return;
    }
    if (s.busy) return;
    BusyScope busy(s);
    if (!s.inProgress) {
        if (generation < 0 || generation >= GC_GENERATION_COUNT) return;
        GCMark_ResizeBitmap(true);
        StartCollection(s, generation);
    } else {
        GCMark_ResizeBitmap(false);
    }
    s.startTime = Timing_Time();
    s.deadline = s.startTime + s.targetFrameTime;
    s.hardDeadline = s.startTime + std::max(kHardLimitFloor, kHardLimitFactor * s.targetFrameTime);
    UpdateQuota(s);
    // Keep the freeing of earlier garbage moving (it never waits here).
    GCThread_Pump(false);
    const bool completed = RunPhases(s, frame, force);
    AddStepTime(s);
    if (!completed) return;
    // Hand what this sweep condemned to the thread at once when it is idle.
    GCThread_Pump(false);
    s.finished = true;
    GC_EndCollection(s);
}

void GCCollect_Settle() {
    GCState& s = GC_State();
    if (!s.inProgress || s.busy) return;
    if (GC_IsMarking(s) && s.target < 2) {
        GC_EndCollection(s);
        return;
    }
    // Past marking, objects are already out of the table: finish the collection.
    GC_MarkSweep(s.target, s.gcFrame, true);
    if (s.finished) CountCompletedCollection(s);
}

void GC_Collect(int32_t request) {
    GCState& s = GC_State();
    s.finished = false;
    if (!s.on || s.busy) return;
    if (!s.automatic && !s.requested) return;
    const bool force = s.requested || request >= 0;
    if (force) GCCollect_Settle();
    s.finished = false;
    s.requested = false;
    if (!s.inProgress) {
        const int32_t g = request >= 0 ? request : s.nextGeneration;
        if (g >= GC_GENERATION_COUNT) return;
        s.nextGeneration = g;
        for (int32_t r = 0; r < g; ++r) GC_GetGeneration(r)->TrimRememberedSet();
    }
    GC_MarkSweep(s.inProgress ? s.target : s.nextGeneration, s.gcFrame, force);
    if (s.finished) CountCompletedCollection(s);
}

void GC_FullCollect() {
    GCState& s = GC_State();
    if (!s.on || s.headless || s.busy) return;
    const bool automatic = s.automatic;
    s.automatic = true;
    GC_Collect(GC_GENERATION_COUNT - 1);
    GC_WaitForThread();
    s.automatic = automatic;
}

bool GC_IsCondemned(const QBObjectBase* object) {
    const GCState& s = GC_State();
    if (object == nullptr || !s.inProgress) return false;
    if (s.phase != GCPhase::SweepWait && s.phase != GCPhase::Sweep) return false;
    return GC_InCollectedRange(s, object) && object->markCounter != s.counter &&
           object->generation <= s.target;
}

bool GC_StepOutOfTime(const GCState& s, int64_t handled) {
    const int64_t now = Timing_Time();
    return now > (handled < GC_OwedObjects(s) ? s.hardDeadline : s.deadline);
}
