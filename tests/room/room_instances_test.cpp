// The room's instances while the game runs: instances created at run time, the
// end-of-phase removal (with the collision tree rebuilt for mass deletion), moves between
// the active and deactivated lists, and releasing whole lists.
#include "code/object_container.h"
#include "room_test_support.h"

namespace room_instances_test {

namespace {

using datafile::RoomEntry;
using roomtest::BuildRooms;
using roomtest::Ids;
using roomtest::Placed;
using roomtest::RoomTest;

// Runs tests on a room that StartWith builds from stored room 0. The stored room stays reachable
// through Room_Find(0) and is a separate object from the running one. The tests set instance flags
// by hand and then call the room's update or removal pass, because changing a flag does not by
// itself move an instance between lists.
class RoomInstancesTest : public RoomTest {
protected:
    // A running room (stored room 0 has the given placed instances, the id counter at
    // lastId) with objects 0 to 3: 1 is solid, so its instances live in the collision
    // tree; 3 is a child of 2.
    CRoom* StartWith(std::vector<datafile::RoomInstance> placed, int32_t lastId) {
        RoomTest_MakeObject(0);
        // The sprite has to exist before object 1, which takes its index. Its box runs from 0 to
        // 7, covering the full 8 pixels.
        CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
        sprite->width = sprite->height = 8;
        sprite->bbox = SpriteRect{0, 0, 7, 7};
        sprite->frameCount = 1;
        RoomTest_MakeObject(1, -1, 0x1, sprite->index);  // solid
        RoomTest_MakeObject(2);
        RoomTest_MakeObject(3, 2);
        RoomEntry r = roomtest::Room("rm_run");
        r.instances = std::move(placed);
        auto image = BuildRooms({r});
        std::string error;
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer, so a failed load is recorded and the code goes on.
        EXPECT_TRUE(image.Load(&error)) << error;
        // The counter is set after the load and before the start, so the value the test chose is
        // the one in force when run-time ids are taken.
        Instance_SetIdCounter(lastId);
        return Start(0);
    }
    // Marks instance destroyed as the destroy path does (flag, count).
    static void MarkDeleted(CInstance* instance) {
        // The flag picks out the instance, and the counter has to rise with it because the removal
        // pass brings it back to 0.
        instance->instanceFlags |= INSTANCE_FLAG_DELETED;
        ++g_InstanceDeletedCount;
    }
};

TEST_F(RoomInstancesTest, RunTimeInstancesTakeIdsAboveEveryPlacedOne) {
    CRoom* room = StartWith({Placed(0, 0, 0, 100007), Placed(0, 0, 0, 100003)}, 100007);
    CInstance* a = room->CreateInstanceAtDepth(3, 4, -50, 2);
    CInstance* b = room->CreateInstance(0, 0, 2);
    EXPECT_EQ(a->id, 100008);
    EXPECT_EQ(b->id, 100009);
    EXPECT_EQ(a->depth, -50.0f);
    // Placed instances stand in table order, even with the highest id first, and the two made at
    // run time follow at the tail.
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{100007, 100003, 100008, 100009}));
    EXPECT_EQ(Instance_FindById(100008), a);
    EXPECT_TRUE(RoomTest_ObjectListHolds(2, a));
    EXPECT_EQ(room->CreateInstanceOnLayer(0, 0, nullptr, 2), nullptr) << "no layer, no instance";
    EXPECT_EQ(Instance_NextId(), 100010) << "a refused creation takes no id";
}

TEST_F(RoomInstancesTest, ANewInstanceOfAnObjectWhoseAncestorIsInTheTreeJoinsIt) {
    CRoom* room = StartWith({}, 100000);
    // Bit 0x20 marks an object as being in the collision tree. The parent's bit is consulted when
    // an instance is created: the first creation leaves object 3 unmarked, and the second, after
    // object 2 has been given the bit, marks it.
    EXPECT_EQ(RoomTest_ObjectFlags(3) & 0x20u, 0u);
    room->CreateInstance(0, 0, 3);
    EXPECT_EQ(RoomTest_ObjectFlags(3) & 0x20u, 0u) << "no ancestor in the tree yet";
    // The parent (object 2) is queried by a collision function.
    RoomTest_SetObjectFlags(2, RoomTest_ObjectFlags(2) | 0x20u);
    room->CreateInstance(0, 0, 3);
    EXPECT_NE(RoomTest_ObjectFlags(3) & 0x20u, 0u);
}

// Destroys n of the room's 300 solid instances in one phase and removes them.
void RemoveMarked(CRoom* room, int32_t n) {
    // The walk only marks, and unlinking is left to the pass afterwards, so i->next stays valid.
    // Marking starts at the head, which is why instance 100001 is gone in each case, even when a
    // single one is removed.
    int32_t marked = 0;
    for (CInstance* i = room->activeList.first; i != nullptr && marked < n; i = i->next, ++marked) {
        i->instanceFlags |= INSTANCE_FLAG_DELETED;
        ++g_InstanceDeletedCount;
    }
    room->RemoveMarkedInstances(false);
}

TEST_F(RoomInstancesTest, MoreThan250RemovalsRebuildTheTreeOnceAndFewerLeaveItOneByOne) {
    // The limit lies between 250 and 251: 250 removals cause no rebuild, 251 cause one, and
    // removing all 300 still causes just one.
    const struct {
        int32_t removed;
        int64_t rebuilds;
    } cases[] = {{250, 0}, {251, 1}, {300, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        std::vector<datafile::RoomInstance> placed;
        // The instances stand 8 pixels apart, the width of the sprite, from x = 0 to x = 2392,
        // with ids 100001 to 100300.
        for (int32_t i = 0; i < 300; ++i) placed.push_back(Placed(1, i * 8, 0, 100001 + i));
        // StartWith makes objects 0 to 3 again, so both the rooms and the object table of the
        // previous case have to go first.
        ResetRoomState();
        Object_ResetTable();
        CRoom* room = StartWith(placed, 100300);
        // Tree changes wait until the dirty instances are processed, so this call comes before the
        // tree is counted.
        Collision_UpdateDirty();
        ASSERT_EQ(Collision_TreeCount(), 300);
        // The rebuild counter is compared as a difference, so rebuilds from earlier cases do not
        // matter.
        const int64_t before = Collision_RebuildCount();
        RemoveMarked(room, c.removed);
        // This is read before the next Collision_UpdateDirty, so the rebuild is shown to happen
        // within the removal pass itself.
        EXPECT_EQ(Collision_RebuildCount() - before, c.rebuilds);
        EXPECT_EQ(g_InstanceDeletedCount, 0);
        EXPECT_EQ(room->activeList.count, 300 - c.removed);
        EXPECT_EQ(Instance_GetMapCount(), 300 - c.removed);
        EXPECT_EQ(Instance_FindById(100001), nullptr);
        Collision_UpdateDirty();
        EXPECT_EQ(Collision_TreeCount(), 300 - c.removed);
        std::string error;
        // A right count does not prove the links between nodes are right, so the structure is
        // checked as well.
        EXPECT_TRUE(Collision_CheckTree(&error)) << error;
    }
}

TEST_F(RoomInstancesTest, ActivationChangesMoveInstancesToTheOtherListsTail) {
    CRoom* room =
        StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2), Placed(2, 0, 0, 3), Placed(2, 0, 0, 4)}, 10);
    CInstance* one = Instance_FindById(1);
    CInstance* two = Instance_FindById(2);
    CInstance* four = Instance_FindById(4);
    // Four is flagged before two, yet the deactivated list comes out as 2, 4: the order follows
    // the active list, not the order in which flags were set.
    four->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    two->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    room->UpdateActiveLists();
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Ids(room->deactivatedList), (std::vector<int32_t>{2, 4})) << "list order kept";
    EXPECT_EQ(room->deactivatedList.count, 2);
    EXPECT_NE(two->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    // A deactivated instance also leaves its object's own instance list, and is back in it once
    // reactivated.
    EXPECT_FALSE(RoomTest_ObjectListHolds(2, two));

    // Reactivated in a later phase: back at the active list's tail. One deactivated in
    // the same pass goes the other way.
    four->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_DEACTIVATED);
    one->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    // Before this call the lists are 1, 3 and 2, 4. Four leaves its list for the active tail,
    // giving 3, 4, and one goes to the deactivated tail, giving 2, 1.
    room->UpdateActiveLists();
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Ids(room->deactivatedList), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(four->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    EXPECT_TRUE(RoomTest_ObjectListHolds(2, four));
    EXPECT_EQ(room->activeList.count + room->deactivatedList.count, 4);
}

TEST_F(RoomInstancesTest, AnInstanceDeactivatedAndDestroyedInOnePhaseLeavesTheListThatHoldsIt) {
    CRoom* room = StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2), Placed(2, 0, 0, 3)}, 10);
    CInstance* two = Instance_FindById(2);
    // Deactivated (bit set) but still in the active list until the lists are updated.
    two->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    MarkDeleted(two);
    // The deactivated bit is a request, while INSTANCE_FLAG_IN_DEACTIVATED_LIST tells where the
    // instance is linked. Removal has to follow the link: going by the request here would take the
    // instance off the count of a list that does not hold it.
    room->RemoveMarkedInstances(false);
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(room->activeList.count, 2);
    EXPECT_EQ(room->deactivatedList.count, 0);
    EXPECT_EQ(room->deactivatedList.first, nullptr);
}

TEST_F(RoomInstancesTest, RemovingADeactivatedInstanceTakesItFromTheDeactivatedList) {
    CRoom* room = StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2)}, 10);
    CInstance* one = Instance_FindById(1);
    one->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    // The update has to run before the instance is marked. Without it the instance would still be
    // in the active list, and this would repeat the case of the test before.
    room->UpdateActiveLists();
    MarkDeleted(one);
    room->RemoveMarkedInstances(false);
    EXPECT_EQ(room->deactivatedList.count, 0);
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{2}));
    EXPECT_EQ(Instance_FindById(1), nullptr);
}

TEST_F(RoomInstancesTest, FreeingTheListsEmptiesThemAndThePendingLists) {
    CRoom* room = StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2), Placed(2, 0, 0, 3)}, 10);
    CInstance* two = Instance_FindById(2);
    two->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    room->UpdateActiveLists();
    CInstance* one = Instance_FindById(1);
    DepthChangeList.Add(one);
    PendingObjectChangeList.Add(one);
    // The pending lists refer to instances, so an entry left for instance 1 would outlast its
    // release. Both lists have to be emptied along with the active one.
    room->FreeActiveInstances();
    EXPECT_EQ(room->activeList.count, 0);
    EXPECT_EQ(room->activeList.first, nullptr);
    EXPECT_EQ(DepthChangeList.Count(), 0);
    EXPECT_EQ(PendingObjectChangeList.Count(), 0);
    // Instances 1 and 3 were active and are gone; the one left in the map is the deactivated 2.
    EXPECT_EQ(Instance_GetMapCount(), 1);
    room->FreeDeactivatedInstances();
    EXPECT_EQ(room->deactivatedList.count, 0);
    EXPECT_EQ(Instance_GetMapCount(), 0);
}

TEST_F(RoomInstancesTest, ManagedInstancesAreFreedAloneAndLoseTheirPersistence) {
    CRoom* room = StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2)}, 10);
    CInstance* one = Instance_FindById(1);
    // The persistent bit does not keep a managed instance alive. Instance 2 has neither bit and
    // stays.
    one->instanceFlags |= INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_PERSISTENT;
    room->FreeManagedInstances();
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{2}));
    EXPECT_EQ(Instance_FindById(1), nullptr);
}

TEST_F(RoomInstancesTest, ClearingTheRunningRoomEmptiesTheTreeButClearingAStoredRoomLeavesIt) {
    CRoom* room = StartWith({Placed(1, 0, 0, 1), Placed(1, 40, 0, 2)}, 10);
    Collision_UpdateDirty();
    ASSERT_EQ(Collision_TreeCount(), 2);
    Room_Find(0)->Clear();
    // The update runs again so that a removal wrongly queued by the stored room's clear would show
    // in the count.
    Collision_UpdateDirty();
    EXPECT_EQ(Collision_TreeCount(), 2) << "the stored room's clear does not touch the running room's tree";
    EXPECT_EQ(room->activeList.count, 2);
    room->Clear();
    Collision_UpdateDirty();
    EXPECT_EQ(Collision_TreeCount(), 0);
    EXPECT_EQ(room->activeList.count, 0);
    EXPECT_EQ(Instance_GetMapCount(), 0);
}

TEST_F(RoomInstancesTest, FreeingARoomDetachesCarriedInstancesAndMarksTheRestCleanedUp) {
    CRoom* room =
        StartWith({Placed(2, 0, 0, 1), Placed(2, 0, 0, 2), Placed(2, 0, 0, 3), Placed(2, 0, 0, 4)}, 10);
    // The outcome below is stated for the newer runtime, so the test stops here if the default
    // header no longer selects it.
    ASSERT_TRUE(Header_IsNewerRuntime());
    CInstance* plain = Instance_FindById(1);
    CInstance* carried = Instance_FindById(2);
    CInstance* deactivated = Instance_FindById(3);
    CInstance* deleted = Instance_FindById(4);
    // A carried instance has the persistent bit and is in the global list, and the count matches;
    // the test sets up all three by hand.
    carried->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    g_PersistentInstances.push_back(carried);
    g_PersistentCount = 1;
    deactivated->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    room->UpdateActiveLists();
    // This is set after the lists were updated and with no removal pass following, so the instance
    // is still linked in the active list when Free reaches it.
    deleted->instanceFlags |= INSTANCE_FLAG_DELETED;

    room->Free();
    EXPECT_EQ(g_CurrentRoom, room) << "the running room is put back";
    EXPECT_EQ(room->activeList.count, 0);
    EXPECT_EQ(room->deactivatedList.count, 0);
    // The carried instance leaves the id map too, although it is not released.
    EXPECT_EQ(Instance_GetMapCount(), 0);
    // Released instances stay readable until the collector frees them.
    EXPECT_NE(plain->instanceFlags & INSTANCE_FLAG_DESTROYED, 0u) << "Clean Up ran";
    EXPECT_NE(deactivated->instanceFlags & INSTANCE_FLAG_DESTROYED, 0u);
    EXPECT_EQ(deleted->instanceFlags & INSTANCE_FLAG_DESTROYED, 0u)
        << "already destroyed: no second Clean Up";
    EXPECT_EQ(carried->instanceFlags & INSTANCE_FLAG_DESTROYED, 0u);
    // The links are cleared because the instance can be put into another room's list; a stale one
    // would lead back into the list just emptied.
    EXPECT_EQ(carried->next, nullptr);
    EXPECT_EQ(carried->previous, nullptr);
    EXPECT_TRUE(RoomTest_ObjectListHolds(2, carried)) << "a carried instance keeps its object link";
    g_PersistentInstances.clear();
    g_PersistentCount = 0;
    // The instance is taken out of the collector's container before it is destroyed by hand, so
    // the container keeps no pointer to it.
    GCContainer_Remove(carried);
    Instance_Destroy(carried);
}

// Between games nothing of the last one may remain: the running room and its pending
// change, carried instances, the pending lists, the table, and the cameras.
TEST_F(RoomInstancesTest, ResettingTheRoomFlowLeavesNothingOfTheGameBehind) {
    CRoom* room = StartWith({Placed(0, 0, 0, 100001)}, 100001);
    CInstance* first = room->activeList.first;
    ASSERT_NE(first, nullptr);
    // One instance is in the room, in the three pending lists and among the carried ones at the
    // same time, so the reset meets it by several routes.
    for (PendingInstanceList* list : {&ActivationChangeList, &PendingObjectChangeList, &DepthChangeList})
        list->Add(first);
    g_PersistentInstances.push_back(first);
    g_PersistentLayerNames.push_back(std::make_unique<std::string>("Instances"));
    g_PersistentCount = 1;
    ++g_InstanceDeletedCount;
    RoomChangeCode = 0;
    // The id is kept instead of the pointer, so the test can ask for the camera after the reset
    // without touching a freed object.
    const int32_t camera = CameraManager().CreateCamera()->GetID();
    ASSERT_GT(Room_GetCount(), 0);

    Room_ResetAll();

    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoomIndex, -1);
    EXPECT_FALSE(Room_ChangePending());
    EXPECT_EQ(Room_GetCount(), 0);
    EXPECT_TRUE(g_PersistentInstances.empty());
    EXPECT_TRUE(g_PersistentLayerNames.empty());
    EXPECT_EQ(g_PersistentCount, 0);
    EXPECT_EQ(g_InstanceDeletedCount, 0);
    for (PendingInstanceList* list : {&ActivationChangeList, &PendingObjectChangeList, &DepthChangeList})
        EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(CameraManager().GetCamera(camera), nullptr);
}

}  // namespace

}  // namespace room_instances_test
