// Collection steps. A collection of generation G goes through its phases (mark, dispose,
// mark again, sweep, compact), each within the step budget, resuming in the next tick:
// scripts run between the steps, and the write barrier keeps the marking sound. No step
// does work proportional to the heap at once, so a pause stays near the budget even
// with hundreds of thousands of live objects. The walks after marking are gc_sweep.cpp.
#include <algorithm>
#include <climits>

#include "code/gc.h"
#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/ptr_hash_map.h"
#include "platform/timing.h"

namespace {

constexpr double kQuotaFactor = 3.0;
constexpr double kQuotaSmoothing = 0.02;
// However much a step owes, it stops this many times its budget (at least 500
// microseconds) after it started.
constexpr int64_t kHardLimitFactor = 6;
constexpr int64_t kHardLimitFloor = 500;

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
    // The object container holds every instance and every object kept for the run. It is
    // traced as a root rather than leaving each object it takes in the remembered set: an
    // entry there stays after the object leaves the container, and every destroyed
    // instance was then a root of each young collection until an older one came, so a room
    // that makes and destroys instances every frame piled up tens of thousands of them and
    // each young collection marked them all again.
    GCObjectContainer* container = GCContainer_Get();
    if (container != nullptr && container->generation > g) GC_MarkObject(container, true);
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
                } else if (GCSweep_AnyDisposeMethodPossible()) {
                    s.phase = GCPhase::Dispose;
                    s.cursor = s.rangeStart;
                } else {
                    s.disposeDone = true;
                    s.phase = GCPhase::SweepWait;
                }
                break;
            case GCPhase::Dispose:
                if (!GCSweep_StepDispose(s, force)) return false;
                // Mark once more: what the dispose methods kept alive, and whatever scripts
                // stored in engine structures while the pass ran over several steps.
                s.disposeDone = true;
                s.phase = GCPhase::Mark;
                break;
            case GCPhase::SweepWait:
                // The previous collection's garbage must be freed before this one's.
                if (!GCThread_Pump(force)) return false;
                GCSweep_Begin(s);
                break;
            case GCPhase::Sweep:
                if (!GCSweep_Step(s, force)) return false;
                GCThread_SealGarbage();
                GCSweep_ShiftRememberedSets(s, s.target);
                if (s.target > 1) {
                    GCSweep_BeginCompaction(s, s.target);
                } else {
                    s.phase = GCPhase::Done;
                }
                break;
            case GCPhase::Compact:
                if (!GCSweep_StepCompact(s, force)) return false;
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

bool GC_StepPastHardDeadline(const GCState& s) {
    return Timing_Time() > s.hardDeadline;
}
