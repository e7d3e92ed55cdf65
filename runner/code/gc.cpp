// The collector's interface around the collection steps (gc_collect.cpp): the write
// barrier and holder stack, remembered-set entries, what constructors need, the
// switches, the life cycle and the statistics.
#include "code/gc.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "code/array.h"
#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/object_table_young.h"
#include "code/ptr_hash_map.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/var_hash_map.h"

namespace {

// The holder stack. At namespace scope (an empty vector is constant-initialised), so the
// push and pop around every call and constructor take no initialisation guard.
std::vector<QBObjectBase*> s_holderStack;

std::vector<QBObjectBase*>& HolderStack() {
    return s_holderStack;
}

std::vector<GCShutdownHook>& ShutdownHooks() {
    static std::vector<GCShutdownHook> hooks;
    return hooks;
}

// The barrier's test: stored may still be found dead by the collection in progress.
bool MayBeCollected(const GCState& s, const QBObjectBase* stored) {
    return GC_IsMarking(s) && GC_InCollectedRange(s, stored) && stored->markCounter != s.counter &&
           stored->generation <= s.target;
}

// True when the collection in progress will promote object: a collection of generation 2
// or more promotes the objects of generations below G - 1 that existed when it started
// (objects made during it have survived nothing), once its compaction reaches them.
bool WillBePromoted(const GCState& s, const QBObjectBase* object) {
    if (!s.inProgress || s.target < 2 || object->generation >= s.target - 1 ||
        object->creationCounter == s.counter)
        return false;
    if (s.phase == GCPhase::Compact)
        return object->tableIndex >= s.cursor && object->tableIndex < s.compactEnd;
    return s.phase != GCPhase::Done && s.phase != GCPhase::Idle;
}

// The generation the barrier judges an object by: the one it will have once the
// collection in progress is over, so that no old-to-young reference goes unremembered
// when the holder is promoted and the object stored in it is not.
int32_t BarrierGeneration(const GCState& s, const QBObjectBase* object) {
    const int32_t g = GC_ClampGeneration(object->generation);
    return WillBePromoted(s, object) ? g + 1 : g;
}

// Puts object in the remembered set that generation will have once the collection in
// progress is over. Until its sweep ends, sets 0 to G - 2 are still to move up one
// generation with their objects: an entry for set p (1 to G - 1) goes into set p - 1 now,
// and one for set 0 waits in a side list (its set is emptied by the move).
void RememberAfterCollection(GCState& s, int32_t generation, QBObjectBase* object) {
    const bool shiftToCome = s.inProgress && s.target >= 2 && s.phase != GCPhase::Compact &&
                             s.phase != GCPhase::Done && s.phase != GCPhase::Idle;
    if (!shiftToCome || generation >= s.target) {
        GC_GetGeneration(generation)->Remember(object);
    } else if (generation == 0) {
        s.youngAfterShift.push_back(object);
    } else {
        GC_GetGeneration(generation - 1)->Remember(object);
    }
}

// Runs the barrier for every object holder refers to through its prototype, members and
// slots (a holder whose generation was raised).
void RememberChildren(QBObjectBase* holder) {
    GC_WriteBarrier(holder, holder->prototype);
    const auto child = [holder](const RValue* v) {
        const uint32_t kind = Value_Kind(v);
        if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) GC_WriteBarrier(holder, v->obj);
        if (kind == VALUE_ARRAY) GC_WriteBarrier(holder, v->arr);
    };
    if (holder->members != nullptr)
        holder->members->ForEach([&child](int32_t, RValue* cell) { child(cell); });
    for (uint32_t i = 0; holder->slots != nullptr && i < holder->slotCount; ++i) child(&holder->slots[i]);
}

}  // namespace

// ---- Write barrier and holder stack ----------------------------------------------------------

// The barrier's work once the quick tests in GC_WriteBarrier have not settled it. Out of
// line: the quick tests then need no registers saved, and most stores end with them.
// The barrier's incremental part: nothing marked (or outside the collected range) may come
// to refer to an object still to be found. True when it queued stored.
static bool MarkForTracedHolder(GCState& s, QBObjectBase* holder, QBObjectBase* stored) {
    if (!MayBeCollected(s, stored) || (!GCMark_IsMarked(holder) && GC_InCollectedRange(s, holder))) return false;
    GC_MarkObject(stored, true);
    return true;
}

[[gnu::noinline]] static void WriteBarrierSlow(GCState& s, QBObjectBase* holder, QBObjectBase* stored) {
    const bool queued = MarkForTracedHolder(s, holder, stored);
    // Generational part: an older holder makes stored a root of its generation's collections.
    const int32_t storedGeneration = BarrierGeneration(s, stored);
    const int32_t holderGeneration = BarrierGeneration(s, holder);
    if (storedGeneration >= holderGeneration) return;
    RememberAfterCollection(s, storedGeneration, stored);
    if (!queued && MayBeCollected(s, stored)) GC_MarkObject(stored, true);
    for (int32_t g = storedGeneration + 1; g < holderGeneration; ++g) RememberAfterCollection(s, g, holder);
}

// The collector state and the generation records as the barrier reads them: set by the
// first barrier, so that the quick tests below read them through plain pointers.
// (GC_State's and the records' first-use guards would make the compiler save registers on
// every call, for a path taken once.) Neither ever moves.
static GCState* s_barrierState = nullptr;
static GCGeneration* s_barrierRecords = nullptr;

[[gnu::noinline]] static void WriteBarrierFirst(QBObjectBase* holder, QBObjectBase* stored) {
    s_barrierRecords = GC_GetGeneration(0);
    s_barrierState = &GC_State();
    GC_WriteBarrier(holder, stored);
}

// WriteBarrierSlow between collections, for generations already clamped with stored's
// below holder's: nothing is marking, nothing is to be promoted and no set is to shift,
// so only the generational part applies, on the records directly.
[[gnu::noinline]] static void WriteBarrierIdle(QBObjectBase* holder, QBObjectBase* stored,
                                               int32_t storedGeneration, int32_t holderGeneration) {
    GCGeneration* records = s_barrierRecords;
    records[storedGeneration].Remember(stored);
    for (int32_t g = storedGeneration + 1; g < holderGeneration; ++g) records[g].Remember(holder);
}

void GC_WriteBarrier(QBObjectBase* holder, QBObjectBase* stored) {
    GCState* s = s_barrierState;
    if (s == nullptr) {
        WriteBarrierFirst(holder, stored);
        return;
    }
    if (!s->on || holder == nullptr || stored == nullptr) return;
    // Between collections only the generational part can apply, and only when the holder
    // is older than what it now refers to: most stores end here. (Clamping keeps the order
    // of the raw generations, so the raw test settles the usual case on its own.)
    if (!s->inProgress) {
        const int32_t storedGeneration = stored->generation;
        const int32_t holderGeneration = holder->generation;
        if (storedGeneration >= holderGeneration) return;
        const int32_t storedClamped = GC_ClampGeneration(storedGeneration);
        const int32_t holderClamped = GC_ClampGeneration(holderGeneration);
        if (storedClamped >= holderClamped) return;
        WriteBarrierIdle(holder, stored, storedClamped, holderClamped);
        return;
    }
    WriteBarrierSlow(*s, holder, stored);
}

void GC_RootHolderBarrier(QBObjectBase* holder, QBObjectBase* stored) {
    GCState& s = GC_State();
    if (!s.on || !s.inProgress || holder == nullptr || stored == nullptr) return;
    // The holder may have been traced already in this collection: what it holds now must
    // not be found dead.
    MarkForTracedHolder(s, holder, stored);
}

// Appends to the holder stack when it is full (out of line: the common push stays a few
// instructions, with no registers to save).
[[gnu::noinline]] void HolderStack_Grow(QBObjectBase* object) {
    HolderStack().push_back(object);
}

void GCRoot_Push(QBObjectBase* object) {
    if (!GC_State().on) return;
    std::vector<QBObjectBase*>& stack = HolderStack();
    if (stack.size() == stack.capacity()) {
        HolderStack_Grow(object);
        return;
    }
    stack.push_back(object);
}

void GCRoot_Pop(int n) {
    std::vector<QBObjectBase*>& stack = HolderStack();
    if (n <= 0) return;
    const size_t drop = std::min(static_cast<size_t>(n), stack.size());
    stack.erase(stack.end() - static_cast<std::ptrdiff_t>(drop), stack.end());
}

QBObjectBase* GCRoot_Top() {
    const std::vector<QBObjectBase*>& stack = HolderStack();
    return stack.empty() ? nullptr : stack.back();
}

// ---- Remembered sets ------------------------------------------------------------------

void GC_ForgetObject(QBObjectBase* object) {
    if (object == nullptr) return;
    // Every set: an object is only ever in sets up to its own generation, but a stale
    // entry would outlive the object.
    for (int32_t r = 0; r < GC_GENERATION_COUNT; ++r) GC_GetGeneration(r)->RemoveObject(object);
    std::vector<QBObjectBase*>& young = GC_State().youngAfterShift;
    young.erase(std::remove(young.begin(), young.end(), object), young.end());
    GCMark_Unqueue(object);
}

void GC_RememberInGeneration(int32_t generation, QBObjectBase* object) {
    if (object == nullptr || generation < 0 || generation >= GC_GENERATION_COUNT) return;
    if (object->generation < generation) {
        // A root of generation g's collections must not be freed by a younger one, and
        // what it already holds must stay remembered at its new age.
        object->generation = generation;
        GCObjectTable_SetYoung(object->tableIndex, false);
        GC_IncludeIndex(generation, object->tableIndex);
        RememberChildren(object);
    }
    GC_GetGeneration(generation)->Remember(object);
}

// ---- Construction support -----------------------------------------------------------------

bool GC_IsOn() {
    return GC_State().on;
}

int32_t GC_GetCreationGeneration() {
    return GC_State().creationGeneration;
}

void GC_SetCreationGeneration(int32_t generation) {
    GC_State().creationGeneration = GC_ClampGeneration(generation);
}

uint32_t GC_GetCollectionCounter() {
    return GC_State().counter;
}

// The collector state and the generation records as adoption reads them: set by the first
// adoption, so that the adoptions after it (every object made) read them through plain
// pointers, without the first-use guards of GC_State and of the records, whose inline
// set-up would also make every call save registers. Neither ever moves.
static GCState* s_adoptState = nullptr;
static GCGeneration* s_adoptRecords = nullptr;

// A new object in the range of the collection in progress must not be found dead by it:
// it has survived nothing yet. While the collection still marks, it is queued like a root
// (traced later, so what is stored in it before then is found whatever the store path);
// once marking is over, everything it can refer to is already marked, so marking the
// object itself is enough. The sweep counts the marked objects it passes against the
// live count it started with, so one placed ahead of its walk raises that count.
[[gnu::noinline]] static void AdoptInRange(GCState& s, QBObjectBase* object) {
    if (GC_IsMarking(s)) {
        GC_MarkObject(object, true);
        return;
    }
    object->markCounter = s.counter;
    GCMark_SetBit(object->tableIndex);
    if (s.phase == GCPhase::Sweep && object->tableIndex >= s.cursor) ++s.sweepLimit;
}

[[gnu::noinline]] static void AdoptFirst(QBObjectBase* object) {
    s_adoptRecords = GC_GetGeneration(0);
    s_adoptState = &GC_State();
    GC_AdoptNewObject(object);
}

void GC_AdoptNewObject(QBObjectBase* object) {
    GCState* s = s_adoptState;
    if (s == nullptr) {
        AdoptFirst(object);
        return;
    }
    if (!s->on || object == nullptr) return;
    const int32_t generation = s->creationGeneration;
    object->generation = generation;
    object->creationCounter = s->counter;
    ++s->madeObjects;
    if (object->tableIndex < 0) return;
    GCObjectTable_SetYoung(object->tableIndex, generation == 0);
    s_adoptRecords[GC_ClampGeneration(generation)].IncludeIndex(object->tableIndex);
    if (GC_NewObjectNeedsMark(*s, object->tableIndex)) AdoptInRange(*s, object);
}

void GC_IncludeIndex(int32_t generation, int32_t index) {
    if (index < 0 || generation < 0 || generation >= GC_GENERATION_COUNT) return;
    GC_GetGeneration(generation)->IncludeIndex(index);
}

void GC_GetCollectedRange(int32_t* start, int32_t* end) {
    GC_CollectedRangeOf(GC_State(), start, end);
}

bool GC_IsCollectionInProgress() {
    return GC_State().inProgress;
}

// ---- Switches --------------------------------------------------------------------------

void GC_SetCollectorOn(bool on) {
    GCState& s = GC_State();
    if (!on) GCCollect_Settle();
    s.on = on;
}

void GC_SetAutomatic(bool on) {
    GC_State().automatic = on;
}

bool GC_IsAutomatic() {
    return GC_State().automatic;
}

void GC_RequestCollection() {
    GCState& s = GC_State();
    s.requested = true;
    s.nextGeneration = 3;
}

void GC_SetThreadedFreeingWanted(bool on) {
    GC_State().threadedWanted = on;
}

bool GC_IsThreadedFreeingWanted() {
    return GC_State().threadedWanted;
}

void GC_SetTargetFrameTime(int64_t micros) {
    GC_State().targetFrameTime = std::max<int64_t>(0, micros);
}

int64_t GC_GetTargetFrameTime() {
    return GC_State().targetFrameTime;
}

void GC_SetHeadless(bool headless) {
    GCState& s = GC_State();
    s.headless = headless;
    if (headless) s.automatic = false;
}

// ---- Life cycle ----------------------------------------------------------------------------

void GC_Reset() {
    GCState& s = GC_State();
    if (!s.on || s.busy) return;
    GCCollect_Settle();
    GC_WaitForThread();
    s.nextGeneration = 0;
    s.gcFrame = 0;
    for (int32_t r = 0; r < GC_GENERATION_COUNT; ++r) GC_GetGeneration(r)->ResetFigures();
    // The remembered sets are kept: they name only live objects, and an object that an
    // older one refers to must stay a root of its generation for as long as both live.
    // The bounds are taken again from the table, so every object stays collectable.
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
        const QBObjectBase* object = GCObjectTable_Get(i);
        if (object != nullptr) GC_IncludeIndex(GC_ClampGeneration(object->generation), i);
    }
}

void GC_Shutdown() {
    GCState& s = GC_State();
    if (!s.on || s.busy) return;
    GCThread_Stop();
    if (QBObjectBase* global = GlobalStruct_Get()) {
        for (int32_t r = 0; r < GC_GENERATION_COUNT; ++r) GC_GetGeneration(r)->RemoveObject(global);
    }
    GlobalStruct_Clear();
    GCContainer_Forget();
    Struct_ForgetPlainPrototype();
    for (GCShutdownHook hook : ShutdownHooks()) hook();
}

void GC_AddShutdownHook(GCShutdownHook hook) {
    std::vector<GCShutdownHook>& hooks = ShutdownHooks();
    if (hook != nullptr && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

// ---- Statistics -----------------------------------------------------------------------------

void GC_GetStats(GCStats* stats) {
    const GCState& s = GC_State();
    *stats = GCStats{};
    if (s.finished) {
        const GCGeneration* record = GC_GetGeneration(s.generationCollected);
        stats->objectsTouched = record->touched;
        stats->objectsCollected = record->collected;
        stats->traversalTime = record->traversalTime;
    }
    stats->collectionTime = GCThread_GetCollectionTime();
    stats->gcFrame = s.gcFrame;
    stats->generationCollected = s.generationCollected;
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
        const QBObjectBase* object = GCObjectTable_Get(i);
        if (object != nullptr) ++stats->numObjectsInGeneration[GC_ClampGeneration(object->generation)];
    }
}

bool GC_LastCallFinished() {
    return GC_State().finished;
}

int32_t GC_GetNextGeneration() {
    return GC_State().nextGeneration;
}

int32_t GC_GetGenerationCollected() {
    return GC_State().generationCollected;
}

int32_t GC_GetMarkedCount() {
    return GC_State().markedCount;
}
