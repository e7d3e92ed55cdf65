// The garbage collector of managed objects: a generational, incremental mark and
// sweep over the object table, with a write barrier that keeps both the increments
// and the generations sound, and a collector thread that frees dead objects in
// batches while the game runs. Everything here runs on the main thread, between
// frames, unless a comment says otherwise.
#pragma once

#include <cstdint>

// A managed object (struct, instance, method, array ...), see code/object.h.
struct QBObjectBase;
struct RValue;

// Generations 0 (youngest) to 4 (oldest; what the data file makes while it loads).
constexpr int32_t GC_GENERATION_COUNT = 5;
// Object kinds 0 to 25 (kind numbers of code/object.h).
constexpr int32_t GC_OBJECT_KIND_COUNT = 26;
// Step budget in microseconds at start.
constexpr int64_t GC_DEFAULT_TARGET_FRAME_TIME = 100;

// ---- Write barrier and holder stack -------------------------------------------------

// Tells the collector that a reference to stored was written into holder (members,
// elements, prototypes, weak-reference lists, the container). Null objects and a
// collector that is off are ignored.
void GC_WriteBarrier(QBObjectBase* holder, QBObjectBase* stored);

// The barrier of a store into a holder that every collection of a younger generation
// traces as a root (the object container, a root proxy): only the incremental part
// applies. A remembered-set entry is not needed, and one would outlive the reference: an
// entry keeps its object alive through every young collection until an older one comes.
void GC_RootHolderBarrier(QBObjectBase* holder, QBObjectBase* stored);

// Pushes the object whose members are about to be written (the barrier's holder).
void GCRoot_Push(QBObjectBase* object);
// Pops n holders; popping more than were pushed leaves the stack empty.
void GCRoot_Pop(int n);
// The holder pushed last, or null when the stack is empty.
QBObjectBase* GCRoot_Top();
// Keeps an object on the holder stack for a scope, also when a script error passes
// through.
class GCRootScope {
public:
    explicit GCRootScope(QBObjectBase* holder) { GCRoot_Push(holder); }
    ~GCRootScope() { GCRoot_Pop(1); }
    GCRootScope(const GCRootScope&) = delete;
    GCRootScope& operator=(const GCRootScope&) = delete;
};

// ---- Marking (called by the Mark operations of the object classes) ---------------------

// Queues object for marking in the collection in progress; force skips the test of
// its generation against the generation being collected.
void GC_MarkObject(QBObjectBase* object, bool force);
// Queues the object of an array, object or accessor value; other kinds are ignored.
void GC_MarkValue(const RValue* value);

// ---- Collections -------------------------------------------------------------------

// One collection step, run by the tick with -1 (the next generation the escalation
// chose) or with a generation 0 to 4, which forces a complete collection of it.
void GC_Collect(int32_t request);
// A complete collection of generation 4 with the collector thread's work finished, even
// while automatic collection is off. Does nothing in headless runs.
void GC_FullCollect();
// The collector core: starts a collection of generation, or continues the one in
// progress, and runs its phases (mark, dispose, sweep, compaction) within the step budget
// (to completion with force). A step always first does a quota's worth of work (three
// times the objects made per step) so that collecting keeps up with allocation, but
// never runs past 6 budgets (at least 500 microseconds).
void GC_MarkSweep(int32_t generation, int32_t frame, bool force);
// Removes object from the remembered sets of generations 0 to its own, before its owner
// releases it outside a collection.
void GC_ForgetObject(QBObjectBase* object);
// Inserts object in the remembered set of generation, where it stays a root of every
// collection of that generation (the global struct in generation 4).
void GC_RememberInGeneration(int32_t generation, QBObjectBase* object);

// ---- What the object table and the constructors need ----------------------------------

// True while the collector runs (the default); every operation does nothing while off.
bool GC_IsOn();
// The generation given to new objects: 4 while the data file loads, else 0.
int32_t GC_GetCreationGeneration();
// Sets the creation generation (clamped to 0 to 4).
void GC_SetCreationGeneration(int32_t generation);
// The collection counter, 1 at start and + 1 per collection started.
uint32_t GC_GetCollectionCounter();
// Gives a newly registered object the creation generation and creation counter, and
// widens its generation's index bounds with its table index; one registered inside the
// range of a collection in progress (but for its compaction) is queued for marking, or
// marked once marking is over. Nothing while off.
void GC_AdoptNewObject(QBObjectBase* object);
// Widens the index bounds of generation with index.
void GC_IncludeIndex(int32_t generation, int32_t index);
// The object-table indices [start, end) the collection in progress still reserves: what
// its compaction has still to pack; both 0 in every other phase and when idle. New
// objects must be placed outside them (one made inside the collected range in another
// phase is queued or marked when it is adopted).
void GC_GetCollectedRange(int32_t* start, int32_t* end);
// True while a collection has started and not finished.
bool GC_IsCollectionInProgress();
// True for an object the collection in progress found dead but has not freed yet (its
// sweep runs over several steps). Weak references read such a target as gone.
bool GC_IsCondemned(const QBObjectBase* object);

// ---- Switches ------------------------------------------------------------------------

// Turns the whole collector on or off (nothing in the runner turns it off; tests do).
void GC_SetCollectorOn(bool on);
// Automatic collection (script gc_enable / gc_is_enabled); off in headless runs.
void GC_SetAutomatic(bool on);
bool GC_IsAutomatic();
// Script gc_collect: the next step forces a complete collection of generation 3.
void GC_RequestCollection();
// The threaded-freeing wish ("MultithreadGCOn" / "MultithreadGCOff"); on at start. It
// takes effect at the next sweep.
void GC_SetThreadedFreeingWanted(bool on);
bool GC_IsThreadedFreeingWanted();
// Step budget in microseconds (gc_target_frame_time); negative becomes 0.
void GC_SetTargetFrameTime(int64_t micros);
int64_t GC_GetTargetFrameTime();
// "-headless": automatic collection off and GC_FullCollect does nothing.
void GC_SetHeadless(bool headless);
// The frames per second of the game's frame-period time source, which paces the
// collector thread. Called on the collector thread, so it must only read state that is
// safe to read there (an atomic, a constant). Null restores the default of 30.
using GCFrameRateFunction = double (*)();
void GC_SetFrameRateSource(GCFrameRateFunction source);

// ---- Collector thread ------------------------------------------------------------------

// Starts the "GC Thread" once (load does, when the collector is on). Without it a
// sweep with threaded freeing wanted frees on the main thread instead.
void GC_StartThread();
// Finishes everything handed to the collector thread, then stops and joins it;
// GC_StartThread may start it again. A process that exits with the thread still running
// has it stopped the same way at exit (without finishing its batches), never left
// waiting on a condition variable that is being destroyed.
void GC_StopThread();
// True while the collector thread runs.
bool GC_IsThreadRunning();
// Frees everything the collections have found dead so far: waits for the collector
// thread's batches, does the main thread's part of them, and frees (or hands over) what
// a sweep condemned and has not handed over yet.
void GC_WaitForThread();
// The main thread's part of a batch the collector thread has freed: parks released
// objects on their free lists, releases deferred strings and arrays, returns cells.
void GC_ProcessFreedBatch();

// ---- Life cycle ------------------------------------------------------------------------

// Finishes the thread's last batch and resets every generation record (restart loop).
void GC_Reset();
// Finishes the thread's last batch, stops and joins the collector thread, and drops
// the runtime's own roots (the global struct and what the shutdown hooks clear).
void GC_Shutdown();
// Registers a function that GC_Shutdown calls to clear a runtime pointer to a managed
// object (prototype caches, cached slot ids). Registering the same function twice adds
// it once.
using GCShutdownHook = void (*)();
void GC_AddShutdownHook(GCShutdownHook hook);

// ---- Statistics ---------------------------------------------------------------------

// What gc_get_stats reports.
struct GCStats {
    int32_t objectsTouched = 0;    // of generation_collected when the last call finished, else 0
    int32_t objectsCollected = 0;  // likewise
    int64_t traversalTime = 0;     // likewise, microseconds
    int32_t collectionTime = 0;    // the collector thread's last cycle, microseconds
    int32_t gcFrame = 0;           // completed collections since the last reset
    int32_t generationCollected = 0;
    int32_t numGenerations = GC_GENERATION_COUNT;
    int32_t numObjectsInGeneration[GC_GENERATION_COUNT] = {};  // table objects by generation
};
// Fills stats (walks the object table for the per-generation counts).
void GC_GetStats(GCStats* stats);
// True when the last GC_Collect call completed a collection.
bool GC_LastCallFinished();
// The generation the next automatic collection will take (0 to 3).
int32_t GC_GetNextGeneration();
// The generation of the last completed collection (no walk of the table, unlike GC_GetStats).
int32_t GC_GetGenerationCollected();
// Objects marked in the collection in progress or the last one.
int32_t GC_GetMarkedCount();
