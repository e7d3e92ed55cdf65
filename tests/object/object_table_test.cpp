// The event and child maps, deleting and adding records, and the collision-query marks.
#include <map>
#include <random>

#include "instance_test_support.h"
#include "object/event_map.h"
#include "object/object_event.h"

namespace object_table_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeObject;

// Runs the same random steps on the map and on a std::map and expects equal answers throughout.
// The fixed seed 7 makes a failure repeatable.
TEST(EventMapTest, AgreesWithAnOrderedMapThroughInsertsReplacementsAndRemovals) {
    EventMap map;
    std::map<uint64_t, CEvent*> reference;
    // The vector owns the events. Both maps hold raw pointers, so one event may sit under many
    // keys.
    std::vector<std::unique_ptr<CEvent>> handlers;
    for (int32_t i = 0; i < 64; ++i) handlers.push_back(std::make_unique<CEvent>(i));
    std::mt19937_64 random(7);
    // At most 16 * 64 = 1024 distinct keys meet 20000 steps. The second number of the key runs
    // from -8 to 55, so negative values pass through Event_MakeKey too.
    for (int step = 0; step < 20000; ++step) {
        // Few distinct keys, so replacements and removals of present keys are common.
        const uint64_t key =
            Event_MakeKey(static_cast<int32_t>(random() % 16), static_cast<int32_t>(random() % 64) - 8);
        CEvent* value = handlers[random() % handlers.size()].get();
        if (random() % 3 == 0) {
            EXPECT_EQ(map.Remove(key), reference.erase(key) == 1);
        } else {
            map.Insert(key, value);
            reference[key] = value;
        }
    }
    EXPECT_EQ(map.Count(), reference.size());
    for (const auto& [key, value] : reference) EXPECT_EQ(map.Find(key), value);
    uint32_t seen = 0;
    // The reference's at() throws on a key the map should not hold, and the tally of visits shows
    // a skipped or repeated one.
    map.ForEach([&](uint64_t key, CEvent* value) {
        EXPECT_EQ(reference.at(key), value);
        ++seen;
    });
    EXPECT_EQ(seen, map.Count());
    // Rearranged, this is count <= 0.6 * capacity + 1, which allows one entry over the limit: 1024
    // slots may hold 615.
    EXPECT_GE(map.Capacity() * 6, map.Count() * 10 - 10) << "grows past 60 %";
}

TEST(EventMapTest, HashesAreNeverZeroAndStartAtEightSlots) {
    EXPECT_EQ(EventMap().Capacity(), 8u);
    // Zero marks an empty slot, so a stored key with hash 0 would look absent. The samples include
    // a key with a zero low word and one with all bits set.
    for (uint64_t key : {0ull, 1ull, 0x400000000ull, ~0ull}) EXPECT_NE(EventMap_HashOf(key), 0u);
    for (int32_t index : {0, 1, -1, 99999}) EXPECT_NE(ChildMap_HashOf(index), 0u);
    // A key whose product's upper half is 0x7FFFFFFF would hash to 0 (an empty slot).
    EXPECT_EQ(EventMap_HashOf(0), 1u);
}

TEST_F(InstanceTest, DeletingAnObjectLeavesNoHandlerOrLinkPointingAtIt) {
    CObjectKW* parent = MakeObject(0);
    // The parent owns this event. The child only gets to see it through Object_ResolveInheritance,
    // so deleting the parent has to take it out of the child's map as well.
    parent->AddOwnEvent(3, 0, std::make_unique<CEvent>(0));
    CObjectKW* child = MakeObject(1);
    child->parentIndex = 0;
    CObjectKW* other = MakeObject(2);
    // The second number, 0, equals the index of the object deleted below. Purging by key instead
    // of by owner would wrongly drop this handler.
    other->AddOwnEvent(4, 0, std::make_unique<CEvent>(2));
    Object_ResolveInheritance();
    ASSERT_EQ(child->parent, parent);
    ASSERT_TRUE(child->HasEvent(3, 0));

    EXPECT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_FALSE(child->HasEvent(3, 0)) << "the inherited handler died with its owner";
    EXPECT_TRUE(other->HasEvent(4, 0)) << "a collision key naming the deleted object keeps its own handler";

    Object_Delete(2);
    Object_Delete(1);
    EXPECT_EQ(Object_GetRecordCount(), 0);
    EXPECT_EQ(Object_GetCount(), 3) << "the count never shrinks";
}

// Object 0 has children 1 and 3, 2 is under 1, and 4 is under 3. Object 3 already has the
// collision-events flag, so the walk from 0 marks 0, 1 and 2 and leaves the branch at 3 alone.
TEST_F(InstanceTest, CollisionQueryMarksSpreadDownAndStopAtMarkedObjects) {
    CObjectKW* top = MakeObject(0);
    CObjectKW* mid = MakeObject(1);
    mid->parentIndex = 0;
    CObjectKW* low = MakeObject(2);
    low->parentIndex = 1;
    CObjectKW* side = MakeObject(3);
    side->parentIndex = 0;
    CObjectKW* below = MakeObject(4);
    below->parentIndex = 3;
    Object_ResolveInheritance();
    side->flags |= OBJECT_DEF_COLLISION_EVENTS;

    top->MarkCollisionQueried();
    for (CObjectKW* o : {top, mid, low}) EXPECT_NE(o->flags & OBJECT_DEF_COLLISION_QUERIED, 0u) << o->index;
    EXPECT_EQ(side->flags & OBJECT_DEF_COLLISION_QUERIED, 0u);
    EXPECT_EQ(below->flags & OBJECT_DEF_COLLISION_QUERIED, 0u) << "not reached past a stop";
}

TEST_F(InstanceTest, LookupsWithoutATableAnswerNothing) {
    // With the table itself gone, the lookups still have to give their "not found" answers.
    // Object_InitTable puts a table back at the end.
    Object_FreeTable();
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_STREQ(Object_GetName(0), "<undefined>");
    EXPECT_EQ(Object_FindByName("x"), -1);
    EXPECT_EQ(Object_GetCount(), 0);
    Object_InitTable();
}

}  // namespace

}  // namespace object_table_test
