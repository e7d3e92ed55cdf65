// Collections: what survives, what is freed, dispose methods, incremental steps and the
// switches that decide whether a collection runs.
#include <algorithm>
#include <vector>

#include "code/gc_generation.h"
#include "code/global_struct.h"
#include "code/ptr_hash_map.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/weak_ref.h"
#include "gc_test_support.h"

namespace gc_collect_test {

namespace {

using gctest::CollectNow;
using gctest::EngineList;
using gctest::GcTest;
using gctest::Link;
using gctest::TrackedObject;
using gctest::Tracker;
using gctest::Unlink;

// Records the selves that "@@Dispose@@" methods were called with.
std::vector<QBObjectBase*>& DisposeCalls() {
    static std::vector<QBObjectBase*> calls;
    return calls;
}

void RecordDispose(RValue* /*result*/, QBObjectBase* self, QBObjectBase* /*other*/, int /*argc*/,
                   RValue* /*args*/) {
    DisposeCalls().push_back(self);
}

// Gives object a "@@Dispose@@" method calling handler.
void GiveDispose(QBObjectBase* object, BuiltinHandler handler) {
    RValue method{};
    method.kind = VALUE_UNDEFINED;
    Method_Create(&method, handler, nullptr);
    object->AddValue("@@Dispose@@", &method, 0);
}

// A weak reference to target kept alive by the list, so a test can see whether the
// target was freed (GetTarget becomes null).
CWeakRef* Watch(EngineList& roots, QBObjectBase* target) {
    CWeakRef* ref = WeakRef_Create(target);
    roots.Add(ref);
    return ref;
}

class GcCollect : public GcTest {
protected:
    void SetUp() override {
        GcTest::SetUp();
        DisposeCalls().clear();
    }
};

TEST_F(GcCollect, UnreachableObjectsAreFreedAndReachableOnesKept) {
    EngineList roots;
    auto* kept = new TrackedObject(101);
    auto* child = new TrackedObject(102);
    auto* lost = new TrackedObject(103);
    auto* cycleA = new TrackedObject(104);
    auto* cycleB = new TrackedObject(105);
    roots.Add(kept);
    Link(kept, "child", child);
    Link(cycleA, "next", cycleB);
    Link(cycleB, "next", cycleA);
    (void)lost;

    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(101));
    EXPECT_TRUE(Tracker::IsAlive(102));
    EXPECT_FALSE(Tracker::IsAlive(103));
    EXPECT_FALSE(Tracker::IsAlive(104));
    EXPECT_FALSE(Tracker::IsAlive(105));
    EXPECT_TRUE(GC_LastCallFinished());

    Unlink(kept, "child");
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(101));
    EXPECT_FALSE(Tracker::IsAlive(102));
}

TEST_F(GcCollect, DisposeRunsOnceAndTheObjectIsFreedByALaterCollection) {
    EngineList roots;
    QBObjectBase* disposable = Struct_CreateObject();
    GiveDispose(disposable, RecordDispose);
    QBObjectBase* held = Struct_CreateObject();  // only the disposable struct refers to it
    Link(disposable, "held", held);
    auto* plainGarbage = new TrackedObject(201);
    (void)plainGarbage;
    CWeakRef* watchDisposable = Watch(roots, disposable);
    CWeakRef* watchHeld = Watch(roots, held);

    CollectNow(0);
    ASSERT_EQ(DisposeCalls().size(), 1u);
    EXPECT_EQ(DisposeCalls()[0], disposable);
    // The collection that called dispose keeps the object and what it refers to...
    EXPECT_EQ(watchDisposable->GetTarget(), disposable);
    EXPECT_EQ(watchHeld->GetTarget(), held);
    // ...but still frees the other garbage, so disposable garbage cannot starve freeing.
    EXPECT_FALSE(Tracker::IsAlive(201));

    CollectNow(0);
    EXPECT_EQ(DisposeCalls().size(), 1u);
    EXPECT_EQ(watchDisposable->GetTarget(), nullptr);
    EXPECT_EQ(watchHeld->GetTarget(), nullptr);
}

// A dispose method that stores its self in an engine list keeps it alive; the method is
// not called again when the object is dropped later.
EngineList* g_resurrectInto = nullptr;
void Resurrect(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    RecordDispose(result, self, other, argc, args);
    g_resurrectInto->Add(self);
}

TEST_F(GcCollect, ADisposeMethodThatKeepsItsSelfAliveRunsOnlyOnce) {
    EngineList roots;
    EngineList rescued;
    g_resurrectInto = &rescued;
    QBObjectBase* object = Struct_CreateObject();
    GiveDispose(object, Resurrect);
    auto* child = new TrackedObject(301);
    Link(object, "child", child);
    CWeakRef* watch = Watch(roots, object);

    CollectNow(0);
    CollectNow(0);
    EXPECT_EQ(watch->GetTarget(), object);
    EXPECT_TRUE(Tracker::IsAlive(301));
    EXPECT_EQ(DisposeCalls().size(), 1u);

    rescued.Clear();
    CollectNow(0);
    EXPECT_EQ(watch->GetTarget(), nullptr);
    EXPECT_FALSE(Tracker::IsAlive(301));
    EXPECT_EQ(DisposeCalls().size(), 1u);
    g_resurrectInto = nullptr;
}

// A dispose method that makes many objects grows the object table while the dispose pass
// walks it; each new object is linked from the disposed one and must survive it.
// The table never shrinks, so an earlier test may have left it large: the test sizes the
// chains so that together they need more than the free slots.
int g_chainLength = 2000;
void AllocateMany(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    RecordDispose(result, self, other, argc, args);
    QBObjectBase* previous = self;
    for (int i = 0; i < g_chainLength; ++i) {
        QBObjectBase* made = Struct_CreateObject();
        Link(previous, "next", made);
        previous = made;
    }
    g_resurrectInto->Add(self);
}

TEST_F(GcCollect, ADisposeMethodMayGrowTheObjectTable) {
    EngineList rescued;
    g_resurrectInto = &rescued;
    std::vector<QBObjectBase*> disposables;
    for (int i = 0; i < 20; ++i) {
        QBObjectBase* object = Struct_CreateObject();
        GiveDispose(object, AllocateMany);
        disposables.push_back(object);
    }
    const int32_t capacityBefore = GCObjectTable_Capacity();
    const int32_t freeSlots = capacityBefore - GCObjectTable_LiveCount();
    g_chainLength = std::max(2000, freeSlots / static_cast<int>(disposables.size()) + 1);
    CollectNow(0);
    EXPECT_EQ(DisposeCalls().size(), disposables.size());
    EXPECT_GT(GCObjectTable_Capacity(), capacityBefore);
    // Every chain is intact: walk it from each rescued struct.
    const int32_t next = Variable_GetSlotId("next");
    for (QBObjectBase* object : disposables) {
        int length = 0;
        for (QBObjectBase* o = object; o != nullptr; ++length) {
            const RValue* cell = o->FindOwnVar(next);
            o = cell != nullptr && Value_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
        }
        EXPECT_EQ(length, g_chainLength + 1);
    }
    CollectNow(0);
    rescued.Clear();
    g_resurrectInto = nullptr;
}

TEST_F(GcCollect, DisposableGarbageMadeEveryTickIsFreedAndMemoryStaysBounded) {
    int32_t highest = 0;
    int32_t afterWarmUp = 0;
    for (int tick = 0; tick < 300; ++tick) {
        for (int i = 0; i < 50; ++i) GiveDispose(Struct_CreateObject(), RecordDispose);
        GC_Collect(-1);
        GC_WaitForThread();
        if (tick == 20) afterWarmUp = GCObjectTable_LiveCount();
        if (tick > 20) highest = std::max(highest, GCObjectTable_LiveCount());
    }
    // Each struct and its method: 100 objects a tick; two ticks of them may be waiting.
    EXPECT_LE(highest, afterWarmUp + 400);
    // Every struct but the last ticks' had its dispose called exactly once.
    std::vector<QBObjectBase*> calls = DisposeCalls();
    EXPECT_GE(calls.size(), 290u * 50u);
}

TEST_F(GcCollect, AYoungStructInAGlobalStructMemberSurvivesAGenerationZeroCollection) {
    GC_SetCreationGeneration(4);
    QBObjectBase* global = GlobalStruct_Create(4, 0);
    GC_SetCreationGeneration(0);
    EngineList roots;
    QBObjectBase* young = Struct_CreateObject();
    global->AddObject("keep", young, 0);
    CWeakRef* watch = Watch(roots, young);
    EXPECT_TRUE(GC_GetGeneration(0)->remembered->Contains(young));

    CollectNow(0);
    EXPECT_EQ(watch->GetTarget(), young);

    // Dropped by the global struct: a generation-0 collection keeps it (it is still
    // remembered), an older one traces the global struct afresh and frees it.
    global->AddReal("keep", 0.0, 0);
    CollectNow(1);
    EXPECT_EQ(watch->GetTarget(), nullptr);
}

TEST_F(GcCollect, AStructHeldOnlyByAnEngineContainerSurvivesAGenerationZeroCollection) {
    // The container is old (made while loading); its proxy is a root of every step.
    GC_SetCreationGeneration(4);
    EngineList container;
    GC_SetCreationGeneration(0);
    EngineList roots;
    QBObjectBase* young = Struct_CreateObject();
    auto* grandchild = new TrackedObject(401);
    Link(young, "child", grandchild);
    container.Add(young);  // no barrier: engine tables store plain copies
    CWeakRef* watch = Watch(roots, young);
    EXPECT_FALSE(GC_GetGeneration(0)->remembered->Contains(young));

    for (int i = 0; i < 3; ++i) {
        CollectNow(0);
        EXPECT_EQ(watch->GetTarget(), young);
        EXPECT_TRUE(Tracker::IsAlive(401));
    }
    container.Clear();
    CollectNow(0);
    EXPECT_EQ(watch->GetTarget(), nullptr);
    EXPECT_FALSE(Tracker::IsAlive(401));
}

// A chain of n tracked objects from head, ids from firstId.
std::vector<TrackedObject*> MakeChain(QBObjectBase* head, int firstId, int n) {
    std::vector<TrackedObject*> chain;
    QBObjectBase* previous = head;
    for (int i = 0; i < n; ++i) {
        auto* object = new TrackedObject(firstId + i);
        Link(previous, "next", object);
        chain.push_back(object);
        previous = object;
    }
    return chain;
}

TEST_F(GcCollect, AnIncrementalCollectionContinuesAndKeepsWhatChangedBetweenSteps) {
    EngineList roots;
    EngineList container;
    auto* head = new TrackedObject(10000);
    roots.Add(head);
    std::vector<TrackedObject*> chain = MakeChain(head, 10001, 3000);
    auto* garbage = new TrackedObject(19999);
    (void)garbage;

    // Every reading of the clock takes 60 microseconds: a step marks a few hundred
    // objects at most.
    Host_UseSteppedClock(true, 60);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsCollectionInProgress());
    EXPECT_FALSE(GC_LastCallFinished());

    // Between steps: the tail moves into the engine container (no barrier) and is cut
    // from the chain; a new object is linked into the marked part of the chain.
    TrackedObject* tail = chain[2980];
    container.Add(tail);
    Unlink(chain[2979], "next");
    auto* made = new TrackedObject(20000);
    Link(chain[0], "extra", made);
    auto* madeChild = new TrackedObject(20001);
    Link(made, "child", madeChild);

    int steps = 1;
    while (GC_IsCollectionInProgress() && steps < 1000) {
        GC_Collect(-1);
        ++steps;
    }
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    EXPECT_GT(steps, 3);
    EXPECT_TRUE(GC_LastCallFinished());
    for (int id = 10000; id <= 13000; ++id) ASSERT_TRUE(Tracker::IsAlive(id)) << id;
    EXPECT_TRUE(Tracker::IsAlive(20000));
    EXPECT_TRUE(Tracker::IsAlive(20001));
    EXPECT_FALSE(Tracker::IsAlive(19999));

    // The next collection has the new objects in its range and keeps them too.
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(20000));
    EXPECT_TRUE(Tracker::IsAlive(20001));
    EXPECT_TRUE(Tracker::IsAlive(12981));
}

// An older holder inside the collected range is never marked by a young collection, so
// the barrier's incremental test (holder marked or outside the range) does not fire for
// it; the generational part must still queue what it stores.
TEST_F(GcCollect, AnOlderHolderInsideTheRangeKeepsWhatItGetsBetweenSteps) {
    EngineList roots;
    auto* head = new TrackedObject(3000);
    roots.Add(head);
    std::vector<TrackedObject*> chain = MakeChain(head, 3001, 1500);
    GC_SetCreationGeneration(1);
    auto* older = new TrackedObject(9500);  // inside the range of young objects
    GC_SetCreationGeneration(0);
    roots.Add(older);
    std::vector<TrackedObject*> more = MakeChain(chain.back(), 4501, 1500);
    ASSERT_GT(older->tableIndex, chain.front()->tableIndex);
    ASSERT_LT(older->tableIndex, more.back()->tableIndex);

    Host_UseSteppedClock(true, 60);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    ASSERT_EQ(GC_GetNextGeneration(), 0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsCollectionInProgress());
    TrackedObject* moved = more[1490];
    ASSERT_FALSE(moved->markCounter == GC_GetCollectionCounter());
    Link(older, "keep", moved);
    Unlink(more[1489], "next");
    while (GC_IsCollectionInProgress()) GC_Collect(-1);
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    for (int id = 5991; id <= 6000; ++id) EXPECT_TRUE(Tracker::IsAlive(id)) << id;
}

// A steady game whose collections each run over many ticks: the live count stays put
// while every tick makes garbage. New objects may take the slots the collections free
// wherever they lie (one made inside the collected range is marked at once), so the table
// grows only with the objects it holds. Had new objects to go past the collected range,
// every collection that spans ticks would grow the table by half.
TEST_F(GcCollect, SteadyChurnDuringCollectionsThatSpanTicksDoesNotGrowTheTable) {
    EngineList roots;
    auto* head = new TrackedObject(30000);
    roots.Add(head);
    const std::vector<TrackedObject*> chain = MakeChain(head, 30001, 3000);
    CollectNow(0);
    const int32_t startCapacity = GCObjectTable_Capacity();

    Host_UseSteppedClock(true, 60);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    constexpr int kTicks = 400;
    constexpr int kGarbagePerTick = 100;
    int spanningTicks = 0;
    int completed = 0;
    int32_t peakLive = 0;
    std::vector<TrackedObject*> kept;  // one object a tick, linked while a collection runs
    for (int tick = 0; tick < kTicks; ++tick) {
        for (int i = 0; i < kGarbagePerTick; ++i) new TrackedObject(40000 + tick * kGarbagePerTick + i);
        if (GC_IsCollectionInProgress()) {
            kept.push_back(new TrackedObject(200000 + tick));
            Link(chain[static_cast<size_t>(tick) % chain.size()], "kept", kept.back());
        }
        peakLive = std::max(peakLive, GCObjectTable_LiveCount());
        GC_Collect(-1);
        if (GC_IsCollectionInProgress()) ++spanningTicks;
        if (GC_LastCallFinished()) ++completed;
    }
    Host_UseSteppedClock(false);
    while (GC_IsCollectionInProgress()) GC_Collect(-1);
    GC_WaitForThread();

    EXPECT_GT(spanningTicks, kTicks / 2) << "collections ran over several ticks";
    // How many complete depends on what earlier tests left in the table; a few suffice
    // (each spanning one would have grown the table by half).
    EXPECT_GE(completed, 3);
    EXPECT_LE(GCObjectTable_Capacity(), std::max(startCapacity, peakLive + peakLive / 2 + 1))
        << "peak live " << peakLive;
    for (const TrackedObject* object : chain) ASSERT_TRUE(Tracker::IsAlive(object->id())) << object->id();
    // The last object each chain link was given is still held; older ones were replaced.
    for (size_t i = kept.size() >= chain.size() ? kept.size() - chain.size() : 0; i < kept.size(); ++i)
        ASSERT_TRUE(Tracker::IsAlive(kept[i]->id())) << kept[i]->id();
    // Garbage from before the last few collections is gone.
    for (int id = 40000; id < 40000 + kGarbagePerTick * (kTicks / 2); ++id)
        ASSERT_FALSE(Tracker::IsAlive(id)) << id;
}

// A big sweep runs over several steps; until it reaches a dead object, the object is
// condemned (a weak reference reads it as gone), and a live one never is.
TEST_F(GcCollect, ObjectsFoundDeadAreCondemnedUntilTheSweepFreesThem) {
    EngineList roots;
    auto* kept = new TrackedObject(4000);
    roots.Add(kept);
    std::vector<TrackedObject*> dead;
    for (int i = 0; i < 3000; ++i) dead.push_back(new TrackedObject(4001 + i));
    CWeakRef* toDead = Watch(roots, dead.back());
    // A young sweep runs until the step's hard limit (500 microseconds with this budget):
    // a reading of the clock every 32 objects, 100 microseconds each, ends it after about
    // 160 objects.
    Host_UseSteppedClock(true, 100);
    GC_SetTargetFrameTime(0);
    bool sawCondemned = false;
    while (GC_IsCollectionInProgress() || !sawCondemned) {
        GC_Collect(-1);
        if (!GC_IsCollectionInProgress()) break;
        EXPECT_FALSE(GC_IsCondemned(kept));
        if (GC_IsCondemned(dead.back())) {
            sawCondemned = true;
            EXPECT_TRUE(Tracker::IsAlive(4000 + 3000));  // condemned, not freed yet
            EXPECT_EQ(toDead->GetTarget(), nullptr);     // but no longer handed out
        }
    }
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    EXPECT_TRUE(sawCondemned);
    // Every dead object is freed, whichever step of the sweep found it.
    for (int id = 4001; id <= 7000; ++id) ASSERT_FALSE(Tracker::IsAlive(id)) << id;
    EXPECT_TRUE(Tracker::IsAlive(4000));
}

TEST_F(GcCollect, ACollectionRequestForcesACompleteCollectionOfGenerationThree) {
    GC_SetTargetFrameTime(0);
    EngineList roots;
    auto* head = new TrackedObject(600);
    roots.Add(head);
    MakeChain(head, 601, 300);
    auto* garbage = new TrackedObject(5650);
    (void)garbage;

    GC_RequestCollection();
    EXPECT_EQ(GC_GetNextGeneration(), 3);
    GC_Collect(-1);
    GC_WaitForThread();
    EXPECT_TRUE(GC_LastCallFinished());
    EXPECT_FALSE(GC_IsCollectionInProgress());
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.generationCollected, 3);
    EXPECT_FALSE(Tracker::IsAlive(5650));
    EXPECT_TRUE(Tracker::IsAlive(900));
}

TEST_F(GcCollect, WithAutomaticCollectionOffOnlyRequestsAndFullCollectionsCollect) {
    GC_SetAutomatic(false);
    new TrackedObject(701);
    GC_Collect(-1);
    GC_Collect(4);  // game end
    GC_WaitForThread();
    EXPECT_FALSE(GC_LastCallFinished());
    EXPECT_TRUE(Tracker::IsAlive(701));

    GC_RequestCollection();
    CollectNow(-1);
    EXPECT_TRUE(GC_LastCallFinished());
    EXPECT_FALSE(Tracker::IsAlive(701));

    new TrackedObject(702);
    GC_FullCollect();
    EXPECT_FALSE(Tracker::IsAlive(702));
    EXPECT_FALSE(GC_IsAutomatic());
}

TEST_F(GcCollect, HeadlessRunsNeverCollectOnTheirOwn) {
    GC_SetHeadless(true);
    EXPECT_FALSE(GC_IsAutomatic());
    new TrackedObject(801);
    GC_FullCollect();
    GC_Collect(-1);
    EXPECT_TRUE(Tracker::IsAlive(801));
    GC_RequestCollection();
    CollectNow(-1);
    EXPECT_FALSE(Tracker::IsAlive(801));
    GC_SetHeadless(false);
}

TEST_F(GcCollect, WithTheCollectorOffNothingIsCollectedOrRemembered) {
    GC_SetCollectorOn(false);
    auto* old = new TrackedObject(851);
    old->generation = 4;
    auto* young = new TrackedObject(852);
    Link(old, "child", young);
    EXPECT_FALSE(GC_GetGeneration(0)->remembered->Contains(young));
    GC_RequestCollection();
    GC_Collect(0);
    GC_FullCollect();
    EXPECT_TRUE(Tracker::IsAlive(851));
    EXPECT_TRUE(Tracker::IsAlive(852));
    GC_SetCollectorOn(true);
    old->generation = 0;
}

TEST_F(GcCollect, StatisticsDescribeTheLastCompletedCollection) {
    EngineList roots;
    auto* head = new TrackedObject(900);
    roots.Add(head);
    MakeChain(head, 901, 9);
    for (int i = 0; i < 5; ++i) new TrackedObject(950 + i);
    const int32_t before = GCObjectTable_LiveCount();
    CollectNow(0);
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.numGenerations, 5);
    EXPECT_EQ(stats.generationCollected, 0);
    EXPECT_GE(stats.objectsTouched, 11);  // the proxy, head and chain at least
    EXPECT_GE(stats.objectsCollected, 5);
    EXPECT_EQ(GCObjectTable_LiveCount(), before - stats.objectsCollected);
    int32_t total = 0;
    for (int32_t count : stats.numObjectsInGeneration) total += count;
    EXPECT_EQ(total, GCObjectTable_LiveCount());
    EXPECT_EQ(stats.gcFrame, 1);
}

}  // namespace

}  // namespace gc_collect_test
