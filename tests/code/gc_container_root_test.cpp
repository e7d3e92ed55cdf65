// The object container as a root of the collections younger than itself: what it holds
// survives them, what it lets go is freed by the next collection of its generation, and an
// object it takes while a collection is marking is kept by that collection.
#include <algorithm>
#include <deque>
#include <vector>

#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/global_struct.h"
#include "code/object_container.h"
#include "code/ptr_hash_map.h"
#include "gc_test_support.h"

namespace gc_container_root_test {

namespace {

using gctest::CollectNow;
using gctest::EngineList;
using gctest::GcTest;
using gctest::Link;
using gctest::TrackedObject;
using gctest::Tracker;
using gctest::Unlink;

// The container as the runner has it: in the global struct, both made while the data
// file loads (generation 4).
class GcContainerRoot : public GcTest {
protected:
    void SetUp() override {
        GcTest::SetUp();
        GC_SetCreationGeneration(4);
        GlobalStruct_Create(1, 1);
        GC_SetCreationGeneration(0);
        ASSERT_NE(GCContainer_Get(), nullptr);
        ASSERT_EQ(GCContainer_Get()->generation, 4);
    }
};

TEST_F(GcContainerRoot, WhatItLetsGoIsFreedByTheNextCollectionOfItsGeneration) {
    auto* released = new TrackedObject(501);
    auto* kept = new TrackedObject(502);
    GCContainer_Add(released);
    GCContainer_Add(kept);
    EXPECT_FALSE(GC_GetGeneration(0)->remembered->Contains(released));

    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(501));
    EXPECT_TRUE(Tracker::IsAlive(502));
    GCContainer_Remove(released);
    CollectNow(0);
    EXPECT_FALSE(Tracker::IsAlive(501)) << "a young collection frees what the container let go";
    EXPECT_TRUE(Tracker::IsAlive(502));

    // Promoted by a collection of generation 2, it is kept by the younger collections and
    // freed by one of its own generation once released.
    CollectNow(2);
    ASSERT_TRUE(Tracker::IsAlive(502));
    ASSERT_EQ(kept->generation, 1);
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(502));
    GCContainer_Remove(kept);
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(502)) << "generation 1 is not collected by a young collection";
    CollectNow(1);
    EXPECT_FALSE(Tracker::IsAlive(502));
}

// The container is traced first in a collection (it is queued before the step's roots);
// an object that reaches it only afterwards, from a part of a chain the collection has not
// marked yet, must still be kept, with what it holds.
TEST_F(GcContainerRoot, AnObjectItTakesAfterItWasTracedIsKept) {
    EngineList roots;
    auto* head = new TrackedObject(6000);
    roots.Add(head);
    std::vector<TrackedObject*> chain{head};
    for (int i = 1; i < 3000; ++i) {
        chain.push_back(new TrackedObject(6000 + i));
        Link(chain[i - 1], "next", chain[i]);
    }
    // Every reading of the clock takes 60 microseconds: a step marks a few hundred objects.
    Host_UseSteppedClock(true, 60);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    ASSERT_EQ(GC_GetNextGeneration(), 0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsCollectionInProgress());
    ASSERT_TRUE(GCMark_IsMarked(GCContainer_Get()));
    TrackedObject* tail = chain[2980];
    ASSERT_FALSE(GCMark_IsMarked(tail));
    GCContainer_Add(tail);
    Unlink(chain[2979], "next");
    while (GC_IsCollectionInProgress()) GC_Collect(-1);
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    for (int id = 6000; id < 9000; ++id) ASSERT_TRUE(Tracker::IsAlive(id)) << id;

    GCContainer_Remove(tail);
    CollectNow(0);
    EXPECT_FALSE(Tracker::IsAlive(8980));
    EXPECT_FALSE(Tracker::IsAlive(8999));
    EXPECT_TRUE(Tracker::IsAlive(8979));
}

// A room that makes objects every tick and lets each go some ticks later, as trail copies
// do, collected every tick under the default budget: once the first older collections have
// run, the live count stays within some ticks' objects of what the room holds. When each
// object the container took stayed in the young remembered set after its release, every
// young collection kept all of them, and the count rose to four times what the room held.
TEST_F(GcContainerRoot, ObjectsMadeAndReleasedEveryTickStayBounded) {
    constexpr int kTicks = 300, kPerTick = 100, kLifetime = 20;
    // Freeing on this thread makes the collections, and so the count, the same every run.
    GC_SetThreadedFreeingWanted(false);
    Host_UseSteppedClock(true, 20);
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    std::deque<std::vector<TrackedObject*>> held;
    const int32_t before = GCObjectTable_LiveCount();  // what earlier tests left alive
    int32_t highest = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        held.emplace_back();
        for (int i = 0; i < kPerTick; ++i) {
            held.back().push_back(new TrackedObject(100000 + tick * kPerTick + i));
            GCContainer_Add(held.back().back());
        }
        if (held.size() > kLifetime) {
            for (TrackedObject* object : held.front()) GCContainer_Remove(object);
            held.pop_front();
        }
        GC_Collect(-1);
        if (tick >= kTicks / 2) highest = std::max(highest, GCObjectTable_LiveCount());
    }
    Host_UseSteppedClock(false);
    while (GC_IsCollectionInProgress()) GC_Collect(-1);
    GC_WaitForThread();
    // What the room holds, and garbage of up to 70 ticks: what the collection in progress
    // has not reached and what was promoted before it was let go, which waits for an older
    // collection. How soon the older collections come depends on what earlier tests left in
    // the older generations: from 40 to 57 ticks' worth here, against 88 to 121 when
    // released objects stayed remembered.
    EXPECT_LE(highest - before, (kLifetime + 1 + 70) * kPerTick);
    for (const auto& tick : held)
        for (const TrackedObject* object : tick) ASSERT_TRUE(Tracker::IsAlive(object->id())) << object->id();
}

}  // namespace

}  // namespace gc_container_root_test
