// The collector's own state, shared by its units (gc.cpp, gc_mark.cpp, gc_thread.cpp,
// gc_roots.cpp) and, for the collected range every new object asks for, by the object
// table. Main thread only, but where a field says otherwise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "code/gc.h"
#include "code/object.h"

// One gray-stack entry: an object queued for marking, or the rest of a marked array's
// elements still to be queued (a big array is taken a slice at a time, so one array of
// 100,000 elements does not make one long pause).
struct GCGrayEntry {
    QBObjectBase* object;  // null once the object was released explicitly while queued
    bool force;            // mark it whatever its generation
    int32_t nextElement;   // -1: mark the object; else the array's first element to queue
};

// Where the collection in progress stands. Each phase runs within the step budget and
// resumes in the next step; scripts run between the steps.
enum class GCPhase {
    Idle,
    Mark,       // tracing from the roots and the remembered set
    Dispose,    // calling the dispose methods of dead objects
    SweepWait,  // the previous collection's garbage is still being freed
    Sweep,      // taking dead objects out of the table
    Compact,    // promoting and packing the range (collections of generation 2 and up)
    Done,
};

struct GCState {
    // Switches.
    bool on = true;
    bool automatic = true;
    bool requested = false;
    bool threadedWanted = true;
    bool threadedInEffect = false;
    bool headless = false;
    int64_t targetFrameTime = GC_DEFAULT_TARGET_FRAME_TIME;
    int32_t creationGeneration = 0;

    // The collection in progress.
    uint32_t counter = 1;
    bool inProgress = false;
    int32_t target = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t phaseGeneration = 0;
    bool forceFlag = false;
    int32_t markedCount = 0;
    int64_t startTime = 0;
    int64_t deadline = 0;      // where the step's budget ends
    int64_t hardDeadline = 0;  // where a step still doing its quota's work must stop anyway
    uint32_t ageFound = 0;
    bool busy = false;  // inside GC_MarkSweep: a dispose method must not start another
    GCPhase phase = GCPhase::Idle;
    bool disposeDone = false;   // the dispose pass of this collection has run
    int32_t cursor = 0;         // next table index of the dispose pass, sweep or compaction
    int64_t sweepSeen = 0;      // objects of the range the sweep has looked at
    int64_t sweepLimit = 0;     // live objects when marking ended: the sweep stops after as many
    int32_t compactEnd = 0;     // end (exclusive) of the range compaction walks
    int32_t compactPlaced = 0;  // table index of the last object compaction placed
    int32_t compactTail = 0;    // where GC_ClaimReservedSlot looks next, downwards
    // Objects for generation 0's remembered set once the sweep's shift of the sets is done.
    std::vector<QBObjectBase*> youngAfterShift;

    // Results.
    int32_t gcFrame = 0;
    int32_t generationCollected = 0;
    int32_t nextGeneration = 0;
    bool finished = false;

    // Marking.
    std::vector<uint32_t> bitmap;  // one bit per object-table index
    std::deque<GCGrayEntry> gray;  // a deque: growing it never copies a big block in one step
    size_t grayPosition = 0;

    // Quota: an exponential average of the objects made per step.
    uint64_t madeObjects = 0;  // objects adopted since start
    uint64_t madeAtLastStep = 0;
    bool quotaStarted = false;
    double smoothedNew = 0.0;
    int32_t quota = 0;
};

// The collector's state (one instance; inline so that the hot paths avoid a call).
inline GCState& GC_State() {
    static GCState state;
    return state;
}

// Objects a step owes to each walk (dispose pass, sweep, compaction, freeing on the main
// thread) to keep up with allocation: half the quota, one and a half times the objects
// made per step.
inline int64_t GC_OwedObjects(const GCState& s) {
    return static_cast<int64_t>(s.quota > 0 ? s.quota : 0) / 2;
}
// True when a step that has handled `handled` objects in its walk must stop: past the
// deadline once it has handled what it owes, and past the hard deadline in any case (so
// that a pause stays short even when the collector falls behind; it then catches up
// over more steps).
bool GC_StepOutOfTime(const GCState& s, int64_t handled);
// True when a step is past its hard deadline: the only stop of a walk that owes all it
// has left (the sweep of a collection of generation 0, whose cost follows the garbage
// alone). Finishing such a collection within the step keeps the live count near what the
// game holds; the garbage made while a collection is still sweeping survives it and
// waits for the next one, so a sweep spread over several steps lets garbage pile up.
bool GC_StepPastHardDeadline(const GCState& s);

// A generation number clamped to 0 to 4.
inline int32_t GC_ClampGeneration(int32_t g) {
    return g < 0 ? 0 : (g >= GC_GENERATION_COUNT ? GC_GENERATION_COUNT - 1 : g);
}
// True when object's table index lies in the collected range.
inline bool GC_InCollectedRange(const GCState& s, const QBObjectBase* object) {
    return object->tableIndex >= s.rangeStart && object->tableIndex < s.rangeEnd;
}
// True while the collection in progress is still finding what is alive (marking or
// calling dispose methods, after which it marks once more).
inline bool GC_IsMarking(const GCState& s) {
    return s.inProgress && (s.phase == GCPhase::Mark || s.phase == GCPhase::Dispose);
}
// GC_GetCollectedRange: the table indices [start, end) the collection in progress still
// reserves (see gc.h); both 0 when idle. Only a compaction reserves anything: it moves
// objects into the empty slots it finds. In every other phase a new object may take any
// empty slot, because one made inside the range is queued for marking, or marked once
// marking is over (GC_AdoptNewObject), so the dispose pass and the sweep pass over it. Reserving the whole range
// while marking ran over several steps made every new object go past it: the table grew
// by half again and again with a steady live count, and each growth touched megabytes of
// fresh memory inside one tick.
inline void GC_CollectedRangeOf(const GCState& s, int32_t* start, int32_t* end) {
    *start = 0;
    *end = 0;
    if (!s.inProgress || s.phase != GCPhase::Compact) return;
    *start = std::min(s.compactPlaced + 1, s.compactEnd);
    *end = s.compactEnd;
}
// True when a new object at table index must be queued or marked: it lies in the range of
// a collection whose marking or sweep has not finished with it.
inline bool GC_NewObjectNeedsMark(const GCState& s, int32_t index) {
    return s.inProgress && s.phase != GCPhase::Compact && s.phase != GCPhase::Done &&
           index >= s.rangeStart && index < s.rangeEnd;
}
// Ends the collection in progress without freeing anything more.
inline void GC_EndCollection(GCState& s) {
    s.inProgress = false;
    s.phase = GCPhase::Idle;
    s.rangeStart = 0;
    s.rangeEnd = 0;
}

// An empty slot inside the range a compaction still reserves, for a new object when no
// slot outside it is empty (the table would grow by half otherwise, while most of it lies
// empty behind the compaction): the next slot the compaction would pack, or else the
// highest empty one ahead of its walk. -1 when no compaction runs or none is left (the
// table then grows). (gc_sweep.cpp)
int32_t GC_ClaimReservedSlot();

// ---- Collection steps (gc_collect.cpp) --------------------------------------------------------

// Settles the collection in progress before something that must not meet one half done:
// a collection of generation 0 or 1 still marking is abandoned (nothing was freed); any
// other is finished (past marking, dead objects are leaving the table; and the barrier of
// a collection of generation 2 or more has already remembered what its promotion needs).
void GCCollect_Settle();

// ---- The walks after marking (gc_sweep.cpp); each returns false when out of time -------------

// False while no member can hold a dispose method (the names were never used).
bool GCSweep_AnyDisposeMethodPossible();
// The dispose pass: calls the dispose methods of dead objects and queues them for marking.
bool GCSweep_StepDispose(GCState& s, bool force);
// Starts the sweep (the previous sweep's garbage is freed).
void GCSweep_Begin(GCState& s);
// The sweep: dead objects leave the remembered sets and the table and are condemned.
bool GCSweep_Step(GCState& s, bool force);
// Moves the remembered sets of generations below g - 1 up one generation.
void GCSweep_ShiftRememberedSets(GCState& s, int32_t g);
// Starts promotion and compaction of the range of generations 0 to g.
void GCSweep_BeginCompaction(GCState& s, int32_t g);
// Promotes and packs the range.
bool GCSweep_StepCompact(GCState& s, bool force);

// ---- Marking (gc_mark.cpp) ------------------------------------------------------------

// Sizes the bitmap to the object table (new words clear); whole clears it too.
void GCMark_ResizeBitmap(bool clearAll);
// The bitmap's size in bits (object-table indices it covers).
int32_t GCMark_BitmapBits();
// Sets the bit of index (nothing outside the bitmap).
void GCMark_SetBit(int32_t index);
// True when index is marked in the bitmap.
bool GCMark_IsBitSet(int32_t index);
// Clears flag 0x10 of every entry not yet processed and empties the stack.
void GCMark_ClearGrayStack();
// Processes the gray stack; unless force, returns false once out of time (checked every
// 32 entries; the quota counts in entries). True when the stack is empty.
bool GCMark_Drain(bool force);
// Nulls the object's pending gray entries (it is being released while queued).
void GCMark_Unqueue(QBObjectBase* object);
// True when object is marked in the current collection.
inline bool GCMark_IsMarked(const QBObjectBase* object) {
    return object->markCounter == GC_State().counter;
}

// ---- Collector thread and the freeing of dead objects (gc_thread.cpp) ------------------------

// Keeps freeing moving within the step's time: finishes a batch the thread has freed,
// hands the thread what the sweep has condemned (or, without the thread, frees it on the
// main thread). With force it waits and frees everything. True when nothing condemned
// is left in flight.
bool GCThread_Pump(bool force);
// Starts the garbage of a new sweep (the previous one must be fully freed: Pump gave true).
void GCThread_OpenGarbage();
// Adds dead objects, already out of the table, to the garbage of the sweep, in order.
void GCThread_Condemn(QBObjectBase* const* objects, size_t count);
// The sweep is over: once its garbage is freed, the arrays it held may be deleted.
void GCThread_SealGarbage();
// Stops and joins the thread after freeing everything; deletes leftover arrays.
void GCThread_Stop();
// collection_time: microseconds of the thread's last cycle (0 after a sweep that condemned
// nothing).
int32_t GCThread_GetCollectionTime();

// ---- Roots (gc_roots.cpp) ----------------------------------------------------------------

// Appends every registered root proxy to roots.
void GCRoots_Collect(std::vector<QBObjectBase*>* roots);
