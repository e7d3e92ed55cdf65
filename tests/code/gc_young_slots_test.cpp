// The young-slot bitmap and what rests on it: collections of generation 0 walk only the
// slots it names, so it must follow every object's generation through additions,
// promotion, compaction, moves and removal; a sweep must still judge each object by its
// own generation and mark; and a collection of generation 0 keeps up with a steady churn.
#include <algorithm>
#include <vector>

#include "code/gc_state.h"
#include "code/object_table_young.h"
#include "gc_test_support.h"

namespace gc_young_slots_test {

namespace {

using gctest::CollectNow;
using gctest::EngineList;
using gctest::GcTest;
using gctest::TrackedObject;
using gctest::Tracker;

class GcYoungSlots : public GcTest {};

// Every slot's bit says whether the slot holds an object of generation 0.
::testing::AssertionResult YoungBitsMatchGenerations() {
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
        const QBObjectBase* object = GCObjectTable_Get(i);
        const bool young = object != nullptr && object->generation == 0;
        if (GCObjectTable_IsYoung(i) != young)
            return ::testing::AssertionFailure()
                   << "slot " << i << ": bit " << GCObjectTable_IsYoung(i) << ", object "
                   << (object != nullptr ? object->generation : -1);
    }
    return ::testing::AssertionSuccess();
}

std::vector<TrackedObject*> MakeObjects(int firstId, int n, EngineList* roots) {
    std::vector<TrackedObject*> objects;
    for (int i = 0; i < n; ++i) {
        objects.push_back(new TrackedObject(firstId + i));
        if (roots != nullptr) roots->Add(objects.back());
    }
    return objects;
}

TEST_F(GcYoungSlots, TheBitFollowsTheGenerationThroughCreationRaisePromotionAndRemoval) {
    EngineList roots;
    const std::vector<TrackedObject*> young = MakeObjects(70000, 40, &roots);
    for (const TrackedObject* object : young) EXPECT_TRUE(GCObjectTable_IsYoung(object->tableIndex));

    GC_SetCreationGeneration(4);  // as while the data file loads
    const std::vector<TrackedObject*> loaded = MakeObjects(70100, 10, &roots);
    GC_SetCreationGeneration(0);
    for (const TrackedObject* object : loaded) EXPECT_FALSE(GCObjectTable_IsYoung(object->tableIndex));

    GC_RememberInGeneration(2, young[3]);  // raised: no longer young
    EXPECT_FALSE(GCObjectTable_IsYoung(young[3]->tableIndex));
    EXPECT_TRUE(YoungBitsMatchGenerations());

    // Garbage made first leaves holes below the survivors, so compaction moves them.
    const std::vector<TrackedObject*> garbage = MakeObjects(70200, 30, nullptr);
    const std::vector<TrackedObject*> late = MakeObjects(70300, 30, &roots);
    std::vector<int32_t> before;
    for (const TrackedObject* object : late) before.push_back(object->tableIndex);
    CollectNow(2);  // promotes generation 0 to 1 and packs the range
    EXPECT_TRUE(YoungBitsMatchGenerations());
    int moved = 0;
    for (size_t i = 0; i < late.size(); ++i) {
        EXPECT_EQ(late[i]->generation, 1);
        EXPECT_FALSE(GCObjectTable_IsYoung(late[i]->tableIndex));
        if (late[i]->tableIndex != before[i]) ++moved;
    }
    EXPECT_GT(moved, 0) << "compaction moved none of the survivors";
    // The freed garbage's slots are clear, and new objects taking them are young.
    const std::vector<TrackedObject*> next = MakeObjects(70400, 30, &roots);
    EXPECT_TRUE(YoungBitsMatchGenerations());
    for (const TrackedObject* object : next) EXPECT_TRUE(GCObjectTable_IsYoung(object->tableIndex));
    roots.Clear();
    CollectNow(4);
    EXPECT_TRUE(YoungBitsMatchGenerations());
}

TEST_F(GcYoungSlots, AMoveCarriesTheBitAndARemovalClearsIt) {
    EngineList roots;
    const std::vector<TrackedObject*> objects = MakeObjects(71000, 3, &roots);
    QBObjectBase* object = objects[1];
    const int32_t from = object->tableIndex;
    int32_t to = -1;
    for (int32_t i = 0; i < GCObjectTable_Capacity() && to < 0; ++i)
        if (GCObjectTable_Get(i) == nullptr) to = i;
    ASSERT_GE(to, 0);
    GCObjectTable_Move(from, to);
    ASSERT_EQ(object->tableIndex, to);
    EXPECT_TRUE(GCObjectTable_IsYoung(to));
    EXPECT_FALSE(GCObjectTable_IsYoung(from));
    // An old object's clear bit moves as well.
    GC_RememberInGeneration(1, objects[2]);
    const int32_t oldFrom = objects[2]->tableIndex;
    GCObjectTable_Move(oldFrom, from);
    EXPECT_FALSE(GCObjectTable_IsYoung(from));
    EXPECT_TRUE(YoungBitsMatchGenerations());
    // A refused move (target taken) changes no bit.
    GCObjectTable_Move(to, from);
    EXPECT_TRUE(GCObjectTable_IsYoung(to));
    EXPECT_FALSE(GCObjectTable_IsYoung(from));
}

// Old objects interleaved with young ones in the table: freed old objects leave holes that
// new objects take, so a collection of generation 0 has young garbage, young survivors,
// old survivors and old garbage side by side in its range.
TEST_F(GcYoungSlots, AGenerationZeroSweepFreesYoungGarbageAndLeavesEveryOlderObject) {
    EngineList roots;
    const std::vector<TrackedObject*> old = MakeObjects(72000, 300, &roots);
    CollectNow(2);  // generation 1 now
    for (size_t i = 0; i < old.size(); i += 3) roots.Set(i, nullptr);
    CollectNow(1);  // frees every third: holes between old objects (no compaction below 2)
    for (size_t i = 0; i < old.size(); i += 3) ASSERT_FALSE(Tracker::IsAlive(72000 + static_cast<int>(i)));
    for (size_t i = 1; i < old.size(); i += 3) roots.Set(i, nullptr);  // old garbage

    EngineList youngRoots;
    std::vector<TrackedObject*> youngLive;
    std::vector<int> youngDead;
    int inHoles = 0;
    int32_t highestOld = -1;
    for (size_t i = 1; i < old.size(); ++i)
        if (i % 3 != 0) highestOld = std::max(highestOld, old[i]->tableIndex);
    for (int i = 0; i < 200; ++i) {
        auto* object = new TrackedObject(73000 + i);
        if (object->tableIndex < highestOld) ++inHoles;
        if (i % 2 == 0) {
            youngRoots.Add(object);
            youngLive.push_back(object);
        } else {
            youngDead.push_back(73000 + i);
        }
    }
    ASSERT_GT(inHoles, 50) << "new objects should take the holes among the old ones";
    // A stale bit on an old dead object: the sweep must judge it by its own generation.
    TrackedObject* staleBit = old[4];
    ASSERT_EQ(staleBit->generation, 1);
    GCObjectTable_SetYoung(staleBit->tableIndex, true);

    CollectNow(0);
    for (int id : youngDead) EXPECT_FALSE(Tracker::IsAlive(id)) << id;
    for (const TrackedObject* object : youngLive) EXPECT_TRUE(Tracker::IsAlive(object->id()));
    for (size_t i = 1; i < old.size(); i += 3) {
        EXPECT_TRUE(Tracker::IsAlive(72000 + static_cast<int>(i))) << "old garbage is for older collections";
        EXPECT_TRUE(Tracker::IsAlive(72000 + static_cast<int>(i) + 1)) << "old object still held";
    }
    EXPECT_TRUE(YoungBitsMatchGenerations()) << "the sweep drops a stale bit it meets";

    CollectNow(1);
    for (size_t i = 1; i < old.size(); i += 3) EXPECT_FALSE(Tracker::IsAlive(72000 + static_cast<int>(i)));
    for (size_t i = 2; i < old.size(); i += 3) EXPECT_TRUE(Tracker::IsAlive(72000 + static_cast<int>(i)));
    for (const TrackedObject* object : youngLive) EXPECT_TRUE(Tracker::IsAlive(object->id()));
}

// A sweep over several steps: objects made between its steps (ahead of its cursor or
// behind it) survive it and are freed by the next collection when dropped.
TEST_F(GcYoungSlots, ObjectsMadeWhileAYoungSweepRunsOverStepsSurviveIt) {
    EngineList roots;
    for (int i = 0; i < 2000; ++i) new TrackedObject(74000 + i);  // garbage
    Host_UseSteppedClock(true, 200);  // a step ends after a few clock readings
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    std::vector<TrackedObject*> madeDuring;
    int steps = 0;
    GC_Collect(-1);
    while (GC_IsCollectionInProgress() && steps < 10000) {
        auto* object = new TrackedObject(76000 + steps);
        roots.Add(object);
        madeDuring.push_back(object);
        new TrackedObject(80000 + steps);  // dropped at once
        GC_Collect(-1);
        ++steps;
    }
    Host_UseSteppedClock(false);
    ASSERT_GT(steps, 1) << "the sweep should take several steps";
    GC_WaitForThread();
    for (int i = 0; i < 2000; ++i) ASSERT_FALSE(Tracker::IsAlive(74000 + i)) << 74000 + i;
    for (const TrackedObject* object : madeDuring) EXPECT_TRUE(Tracker::IsAlive(object->id()));
    EXPECT_TRUE(YoungBitsMatchGenerations());
    CollectNow(0);
    for (int i = 0; i < steps; ++i) EXPECT_FALSE(Tracker::IsAlive(80000 + i)) << 80000 + i;
    for (const TrackedObject* object : madeDuring) EXPECT_TRUE(Tracker::IsAlive(object->id()));
}

// A full table while a compaction runs: the only empty slots are the dead objects' slots
// inside the range the compaction reserves. New objects take them instead of growing the
// table, stay young and survive; the older survivors are still promoted.
TEST_F(GcYoungSlots, ObjectsMadeDuringACompactionOfAFullTableTakeReservedSlots) {
    EngineList roots;
    std::vector<TrackedObject*> kept;
    for (int i = 0; i < 2000; ++i) {
        kept.push_back(new TrackedObject(110000 + i));
        roots.Add(kept.back());
        new TrackedObject(112000 + i);  // garbage between the survivors
    }
    int filler = 0;
    while (GCObjectTable_LiveCount() < GCObjectTable_Capacity()) roots.Add(new TrackedObject(120000 + filler++));
    const int32_t capacity = GCObjectTable_Capacity();

    Host_UseSteppedClock(true, 200);  // a few clock readings end each step
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    GC_MarkSweep(2, 0, false);
    int steps = 0;
    while (GC_IsCollectionInProgress() && GC_State().phase != GCPhase::Compact && ++steps < 10000)
        GC_MarkSweep(2, 0, false);
    ASSERT_EQ(GC_State().phase, GCPhase::Compact)
        << "the compaction should span several steps; table of " << capacity << " slots";
    // Fewer new objects than the garbage left slots: the table never needs to grow.
    std::vector<TrackedObject*> madeDuring;
    while (GC_IsCollectionInProgress() && ++steps < 10000) {
        for (int i = 0; i < 20 && madeDuring.size() < 1500; ++i) {
            madeDuring.push_back(new TrackedObject(140000 + static_cast<int>(madeDuring.size())));
            roots.Add(madeDuring.back());
        }
        GC_MarkSweep(2, 0, false);
    }
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    ASSERT_FALSE(GC_IsCollectionInProgress());
    EXPECT_GT(madeDuring.size(), 20u);
    EXPECT_EQ(GCObjectTable_Capacity(), capacity) << "the table grew while the compaction left slots empty";
    for (int i = 0; i < 2000; ++i) ASSERT_FALSE(Tracker::IsAlive(112000 + i)) << 112000 + i;
    for (const TrackedObject* object : kept) {
        ASSERT_TRUE(Tracker::IsAlive(object->id()));
        EXPECT_EQ(object->generation, 1);
    }
    for (const TrackedObject* object : madeDuring) {
        ASSERT_TRUE(Tracker::IsAlive(object->id()));
        EXPECT_EQ(object->generation, 0) << "made during the collection: survived nothing yet";
        EXPECT_EQ(GCObjectTable_Get(object->tableIndex), object);
    }
    EXPECT_TRUE(YoungBitsMatchGenerations());
}

// Steady churn with many old objects alive: each tick's garbage is collected by about the
// next tick, so the live count stays within a couple of ticks' garbage of what is held.
TEST_F(GcYoungSlots, SteadyChurnKeepsTheLiveCountNearWhatIsHeld) {
    EngineList roots;
    MakeObjects(90000, 3000, &roots);
    CollectNow(2);  // the held objects are old
    const int32_t held = GCObjectTable_LiveCount();
    Host_UseSteppedClock(true, 5);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    constexpr int kTicks = 300;
    constexpr int kGarbagePerTick = 1500;
    int32_t peak = 0;
    int completed = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        for (int i = 0; i < kGarbagePerTick; ++i) new TrackedObject(100000 + tick * kGarbagePerTick + i);
        peak = std::max(peak, GCObjectTable_LiveCount());
        // Young collections only: when an older one is chosen depends on the figures that
        // earlier cases left in the generation records.
        if (!GC_IsCollectionInProgress()) GC_State().nextGeneration = 0;
        GC_Collect(-1);
        if (GC_LastCallFinished()) ++completed;
    }
    Host_UseSteppedClock(false);
    EXPECT_LE(peak, held + 2 * kGarbagePerTick) << "collections fell behind the churn";
    EXPECT_GE(completed, kTicks / 2);
    // Nothing older than a few ticks is left.
    for (int id = 100000; id < 100000 + kGarbagePerTick * (kTicks - 4); ++id)
        ASSERT_FALSE(Tracker::IsAlive(id)) << id;
}

}  // namespace

}  // namespace gc_young_slots_test
