// Building a running room from its stored definition: placed instances with their ids,
// values and codes, the created-ids order, persistent instances carried in, definitions
// added at run time, duplicated and assigned rooms, and the room order walks.
#include "room_test_support.h"

namespace room_build_test {

namespace {

using datafile::RoomEntry;
using roomtest::BuildRooms;
using roomtest::Ids;
using roomtest::Placed;
using roomtest::RoomTest;

// Loads rooms with objects 0 to 3 present.
void LoadRooms(const std::vector<std::optional<RoomEntry>>& rooms) {
    // The tests place or define instances of objects 1 to 3, so the objects are made before a room
    // is started.
    for (int32_t i = 0; i < 4; ++i) RoomTest_MakeObject(i);
    auto image = BuildRooms(rooms);
    std::string error;
    // A fatal assertion leaves this helper but not the test that called it, so after a failed load
    // the test still goes on.
    ASSERT_TRUE(image.Load(&error)) << error;
}

TEST_F(RoomTest, StartingARoomMakesItsPlacedInstancesInTableOrder) {
    RoomEntry r = roomtest::Room("rm_start");
    datafile::RoomInstance a = Placed(1, 10, 20, 100003);
    a.scaleX = 2.0f;
    a.scaleY = 0.5f;
    a.imageSpeed = 0.25f;
    a.imageIndex = 2;
    // The top byte is the alpha and the low three bytes the blend colour: 0x7F112233 gives alpha
    // 127 / 255 and blend 0x112233.
    a.colour = 0x7F112233;
    a.angle = 90.0f;
    a.creationCodeId = 5;
    a.preCreateCodeId = 6;
    // The ids are deliberately out of order, so creating in table order (100003, 100001, 100002)
    // can be told from creating in id order.
    r.instances = {a, Placed(-1, 0, 0, 100004), Placed(2, 30, 40, 100001), Placed(1, 50, 60, 100002)};
    LoadRooms({r});
    // The counter holds the last id given out, so a value of 100004 makes the next id 100005, as
    // checked at the end.
    Instance_SetIdCounter(100004);

    CRoom* room = Start(0);
    EXPECT_EQ(room->createdIds, (std::vector<int32_t>{100003, 100001, 100002}))
        << "the record with a negative object is skipped";
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{100003, 100001, 100002}));
    EXPECT_EQ(room->activeList.count, 3);
    EXPECT_EQ(Instance_FindById(100004), nullptr);

    CInstance* i = Instance_FindById(100003);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->x, 10.0f);
    EXPECT_EQ(i->y, 20.0f);
    EXPECT_EQ(i->objectIndex, 1);
    EXPECT_TRUE(RoomTest_ObjectListHolds(1, i));
    EXPECT_EQ(i->imageXScale, 2.0f);
    EXPECT_EQ(i->imageYScale, 0.5f);
    EXPECT_EQ(i->imageSpeed, 0.25f);
    EXPECT_EQ(i->imageIndex, 2.0f);
    EXPECT_EQ(i->imageBlend, 0x112233u);
    EXPECT_FLOAT_EQ(i->imageAlpha, 127.0f / 255.0f);
    EXPECT_EQ(i->imageAngle, 90.0f);
    // The flag is clear here, where scale, angle and colour were changed, and set on 100001, which
    // keeps the values Placed gives.
    EXPECT_EQ((i->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW), 0u);
    ASSERT_NE(i->creationCode, nullptr);
    EXPECT_EQ(i->creationCode->index, 5);
    ASSERT_NE(i->preCreateCode, nullptr);
    EXPECT_EQ(i->preCreateCode->index, 6);
    CInstance* plain = Instance_FindById(100001);
    EXPECT_EQ(plain->creationCode, nullptr);
    EXPECT_NE((plain->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW), 0u);

    EXPECT_EQ(Instance_NextId(), 100005) << "placed ids do not move the counter";
}

TEST_F(RoomTest, APlacedInstanceCarriedInAsPersistentIsNotMadeAgain) {
    RoomEntry r = roomtest::Room("rm_carry");
    r.instances = {Placed(1, 0, 0, 100001), Placed(1, 0, 0, 100002), Placed(1, 0, 0, 100003)};
    LoadRooms({r});
    // The instance that survived the previous room (not in any room list now).
    auto* carried = new CInstance(5, 5, 100002, 1, false);
    g_PersistentInstances.push_back(carried);
    g_PersistentCount = 1;

    CRoom* room = Start(0);
    EXPECT_EQ(room->createdIds, (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(Ids(room->activeList), (std::vector<int32_t>{100001, 100003}));
    // Neither the constructor nor Start enters the carried instance in the id map, so the lookup
    // finds nothing although the object is alive.
    EXPECT_EQ(Instance_FindById(100002), nullptr) << "the frame puts the carried instance back itself";
    // The list and its count are separate globals and are reset together, before the instance they
    // refer to is destroyed.
    g_PersistentInstances.clear();
    g_PersistentCount = 0;
    Instance_Destroy(carried);
}

TEST_F(RoomTest, InstancesAddedToADefinitionGetFreshIdsAndAppearAtTheNextStart) {
    RoomEntry r = roomtest::Room("rm_add");
    r.instances = {Placed(1, 0, 0, 100001)};
    LoadRooms({r});
    Instance_SetIdCounter(100001);
    CRoom* first = Start(0);
    ASSERT_EQ(first->activeList.count, 1);

    // Start returned a running room that is a different object from the stored one, so the
    // definitions are added to what Room_Find gives.
    CRoom* stored = Room_Find(0);
    // Positions are truncated toward zero: 12.9 becomes 12 and -3.7 becomes -3, where rounding
    // down would give -4.
    const int32_t a = stored->AddInstanceDefinition(12.9f, -3.7f, 2);
    const int32_t b = stored->AddInstanceDefinition(0, 0, 3);
    EXPECT_EQ(a, 100002);
    EXPECT_EQ(b, 100003);
    EXPECT_EQ(first->activeList.count, 1) << "nothing is made in the running room";
    EXPECT_EQ(first->storedInstances->size(), 1u) << "the running room keeps the table it was built from";
    // This refers into the stored table, so it is to be read before more definitions are added or
    // the table is cleared.
    const RoomInstanceRecord& rec = stored->storedInstances->back();
    EXPECT_EQ(rec.objectIndex, 3);
    EXPECT_EQ(Code_GetByIndex(rec.creationCode), nullptr);
    EXPECT_EQ(rec.colour, 0xFFFFFFFFu);
    EXPECT_EQ((*stored->storedInstances)[1].x, 12);
    EXPECT_EQ((*stored->storedInstances)[1].y, -3);

    CRoom* second = Start(0);
    EXPECT_EQ(second->createdIds, (std::vector<int32_t>{100001, 100002, 100003}));
    EXPECT_EQ(Instance_FindById(100002)->x, 12.0f);

    stored->ClearInstanceDefinitions();
    CRoom* third = Start(0);
    EXPECT_EQ(third->activeList.count, 0);
    // The two added definitions took 100002 and 100003; starting the room three times and clearing
    // the table took no ids.
    EXPECT_EQ(Instance_NextId(), 100004);
}

TEST_F(RoomTest, AddedAndDuplicatedRoomsAreAppendedWithGeneratedNames) {
    RoomEntry r = roomtest::Room("rm_src");
    r.width = 800;
    r.instances = {Placed(1, 1, 2, 100001)};
    LoadRooms({r, roomtest::Room("rm_other")});
    Instance_SetIdCounter(100001);

    // The loaded rooms hold indexes 0 and 1, so the first added room gets 2, and its generated
    // name ends in that index.
    EXPECT_EQ(Room_Add(), 2);
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    EXPECT_STREQ(Room_GetName(3), "__newroom3");
    const CRoom* added = Room_Find(3);
    ASSERT_NE(added->definition, nullptr);
    EXPECT_EQ(added->definition->speed, 30);
    EXPECT_TRUE(added->storedInstances->empty());

    // No room has index 9. The refused call appends nothing, which is why the next copy gets index
    // 4 and not 5.
    EXPECT_EQ(Room_Duplicate(9), -1);
    const int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 4);
    EXPECT_STREQ(Room_GetName(4), "__newroom4");
    CRoom* dup = Room_Find(copy);
    EXPECT_TRUE(dup->ownsDefinition);
    EXPECT_EQ(dup->width, 800);
    EXPECT_EQ(dup->activeList.count, 0) << "duplicating makes no instances";
    EXPECT_EQ(Instance_GetMapCount(), 0);
    // Its table is its own: adding to it leaves the source as it was.
    dup->AddInstanceDefinition(0, 0, 2);
    EXPECT_EQ(dup->storedInstances->size(), 2u);
    EXPECT_EQ(Room_Find(0)->storedInstances->size(), 1u);
    // The copied record keeps the source's id 100001, and the added one takes 100002 from the
    // counter.
    EXPECT_EQ(Start(copy)->createdIds, (std::vector<int32_t>{100001, 100002}));
}

TEST_F(RoomTest, AnAssignedRoomTakesTheSourceDefinitionAndMakesInstancesOnlyWhenStarted) {
    RoomEntry src = roomtest::Room("rm_src");
    src.height = 999;
    src.instances = {Placed(1, 0, 0, 100001), Placed(2, 0, 0, 100002)};
    LoadRooms({src, roomtest::Room("rm_target")});
    // The target comes first and the source second; an index with no room is refused in either
    // place.
    EXPECT_FALSE(Room_Assign(1, 7));
    EXPECT_FALSE(Room_Assign(7, 0));
    ASSERT_TRUE(Room_Assign(1, 0));
    const CRoom* target = Room_Find(1);
    EXPECT_EQ(target->height, 999);
    EXPECT_EQ(target->name, "rm_target");
    EXPECT_STREQ(Room_GetName(1), "rm_target");
    EXPECT_EQ(target->activeList.count, 0);
    EXPECT_EQ(Instance_GetMapCount(), 0) << "no live instance is registered for a stored room";
    EXPECT_EQ(Start(1)->createdIds, (std::vector<int32_t>{100001, 100002}));
}

TEST_F(RoomTest, TheRoomOrderWalksFindTheNeighbourOfAnIndex) {
    datafile::Gen8Chunk header = roomtest::Header();
    // These indexes have no rooms behind them, as the image holds a single room at 0: the walks go
    // by the header's order list alone.
    header.roomOrder = {4, 2, 7};
    auto image = BuildRooms({roomtest::Room("rm")}, header);
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    EXPECT_EQ(Room_First(), 4);
    EXPECT_EQ(Room_Last(), 7);
    // A result of -1 means there is no neighbour. It comes at either end of the list, and in both
    // directions for 5, which is not in the order.
    const struct {
        int32_t index, next, previous;
    } cases[] = {{4, 2, -1}, {2, 7, 4}, {7, -1, 2}, {5, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Room_Next(c.index), c.next);
        EXPECT_EQ(Room_Previous(c.index), c.previous);
    }
}

}  // namespace

}  // namespace room_build_test
