// The rooms of the built data file: rooms 0 to 37 by name in the room order the game's
// presets count with; every room shows view 0 through one camera id whichever room runs,
// has its background tile layer, its room-setup object and solid blocks on the 16-pixel
// grid; the sandbox (room 4) and the first tutorial room (room 30) hold what checks rely on.
// The names and numbers are written here by hand, not read from the project.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../run/room_flow_reset.h"
#include "background/background.h"
#include "game_files_support.h"
#include "object/event_lists.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_flow.h"

namespace world_rooms_index_test {

namespace {

using gametest::GameFilesTest;

const char* const kRooms[] = {
    "rm_init",                   // 0: the start-up room (ours)
    "r_Intro_00",                // 1
    "r_Intro_01",                // 2
    "r_Area_Transitions",        // 3
    "rm_sandbox",                // 4: the checks' sandbox (ours)
    "r_Rodezere_HQ_00",          // 5
    "r_Rodezere_HQ_01",          // 6
    "r_Rodezere_HQ_02",          // 7
    "r_Rodezere_HQ_03",          // 8
    "r_Rodezere_A_00",           // 9
    "r_Rodezere_A_01",           // 10
    "r_Rodezere_A_02",           // 11
    "r_Rodezere_A_02_00",        // 12
    "r_Rodezere_A_03",           // 13
    "r_Rodezere_Transition_00",  // 14
    "r_TD_Rodezere_A_00",        // 15
    "r_TD_Rodezere_A_01",        // 16
    "r_TD_Rodezere_A_02",        // 17
    "r_TD_Rodezere_A_03",        // 18
    "r_TD_Rodezere_A_04",        // 19
    "r_TD_Rodezere_A_05",        // 20
    "r_TD_Rodezere_A_06",        // 21
    "r_TD_Rodezere_A_07",        // 22
    "r_TD_Rodezere_B_00",        // 23
    "r_TD_Rodezere_B_01",        // 24
    "r_TD_Rodezere_B_02",        // 25
    "r_TD_Rodezere_B_03",        // 26
    "r_TestArea_01",             // 27
    "r_TestArea_02",             // 28
    "r_TestArea_04",             // 29
    "r_Rodezere_C_00",           // 30
    "r_Rodezere_C_01",           // 31
    "r_Rodezere_C_02",           // 32
    "r_Rodezere_C_03",           // 33
    "r_Rodezere_C_03_00",        // 34
    "r_Rodezere_HQ_00_00",       // 35
    "r_Rodezere_HQ_00_01",       // 36
    "r_Limbo_Intro_00",          // 37
};
constexpr int32_t kRoomCount = 38;

struct Rect {
    int32_t left, top, right, bottom;
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class WorldRoomsTest : public GameFilesTest {
protected:
    void TearDown() override {
        EventLists_Free();
        RoomFlow_ResetState();
        GameFilesTest::TearDown();
    }
    static int32_t ObjectIndex(const char* name) {
        const int32_t index = Object_FindByName(name);
        EXPECT_GE(index, 0) << name;
        return index;
    }
    static std::vector<RoomInstanceRecord> Placed(int32_t room, const char* object) {
        std::vector<RoomInstanceRecord> out;
        const int32_t index = Object_FindByName(object);
        for (const RoomInstanceRecord& r : *Room_Find(room)->storedInstances)
            if (r.objectIndex == index) out.push_back(r);
        return out;
    }
    // The area a placed block fills: its scales count 16-pixel cells.
    static Rect Area(const RoomInstanceRecord& r) {
        return {r.x, r.y, r.x + static_cast<int32_t>(std::lround(r.xscale * 16)),
                r.y + static_cast<int32_t>(std::lround(r.yscale * 16))};
    }
    // Whether a block's top lies within a cell below (x, y): something to stand on there.
    static bool FloorUnder(int32_t room, int32_t x, int32_t y) {
        for (const RoomInstanceRecord& b : Placed(room, "o_Block")) {
            const Rect a = Area(b);
            if (x >= a.left && x < a.right && a.top > y && a.top <= y + 16) return true;
        }
        return false;
    }
};

TEST_F(WorldRoomsTest, RoomsByNameInTheRoomOrder) {
    ASSERT_EQ(Room_GetCount(), kRoomCount);
    for (int32_t i = 0; i < kRoomCount; ++i) {
        EXPECT_STREQ(Room_GetName(i), kRooms[i]) << "room " << i;
        EXPECT_EQ(Room_FindIndexByName(kRooms[i]), i);
    }
    const std::vector<uint32_t>& order = RoomOrder_Get();
    ASSERT_EQ(order.size(), size_t{kRoomCount});
    for (int32_t i = 0; i < kRoomCount; ++i) EXPECT_EQ(order[i], uint32_t(i)) << "the game starts in room 0";
}

// What the game's controllers and painters expect of every room.
TEST_F(WorldRoomsTest, EveryRoomIsSetUpAlike) {
    const int32_t tileSet = Background_Find("ts_bg");
    ASSERT_GE(tileSet, 0) << "the tile set of the background layer";
    const int32_t setup = ObjectIndex("o_rm_init");
    const int32_t block = ObjectIndex("o_Block");
    for (int32_t i = 0; i < kRoomCount; ++i) {
        SCOPED_TRACE(kRooms[i]);
        CRoom* room = Room_Find(i);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->width % 16, 0);
        EXPECT_EQ(room->height % 8, 0);
        EXPECT_TRUE(room->viewsEnabled);
        const RoomView& view = room->views[0];
        EXPECT_TRUE(view.enabled);
        EXPECT_EQ(view.viewWidth, 384.0f);
        EXPECT_EQ(view.viewHeight, 216.0f);
        // The application surface is the view's size, as the camera controller restores it.
        EXPECT_EQ(view.portWidth, 384);
        EXPECT_EQ(view.portHeight, 216);
        for (int32_t v = 1; v < ROOM_VIEW_COUNT; ++v) EXPECT_FALSE(room->views[v].enabled) << "view " << v;

        // The background tile layer: a tilemap over the whole room in 16-pixel cells.
        CLayer* layer = Layer_GetFromName(room, "TILES_BG");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->depth, 50);
        const CLayerElement* map = layer->elements.first;
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->kind, uint32_t{LAYER_ELEMENT_TILEMAP});
        EXPECT_EQ(map->tileSet, tileSet);
        EXPECT_EQ(map->width, room->width / 16);
        EXPECT_EQ(map->height, (room->height + 15) / 16);

        ASSERT_NE(room->storedInstances, nullptr);
        int32_t setups = 0, blocks = 0;
        for (const RoomInstanceRecord& r : *room->storedInstances) {
            EXPECT_TRUE(Object_Exists(r.objectIndex)) << r.objectIndex;
            EXPECT_TRUE(r.x >= 0 && r.x < room->width && r.y >= 0 && r.y < room->height)
                << Object_GetName(r.objectIndex) << " at " << r.x << ", " << r.y;
            if (r.objectIndex == setup) ++setups;
            if (r.objectIndex != block) continue;
            ++blocks;
            // Solids on the grid, whole cells, inside the room's columns.
            const Rect a = Area(r);
            EXPECT_EQ(r.x % 16, 0);
            EXPECT_EQ(r.y % 16, 0);
            EXPECT_EQ(r.xscale, std::floor(r.xscale));
            EXPECT_EQ(r.yscale, std::floor(r.yscale));
            EXPECT_LE(a.right, room->width);
        }
        EXPECT_EQ(setups, 1);
        EXPECT_GT(blocks, 0);
        // The top left corner stays open, so the room's colour shows there.
        for (const RoomInstanceRecord& b : Placed(i, "o_Block")) EXPECT_FALSE(Area(b).Contains(4, 4));
    }
}

// The camera controller keeps the camera id it read at its creation: view 0 of every room
// must show through that same camera, whichever room the game came from.
TEST_F(WorldRoomsTest, ViewZeroShowsThroughOneCameraInEveryRoom) {
    // The game's own start: the start-up room's Game Start unpacks the content (a small file
    // here) and creates the persistent controllers every room's set-up object talks to.
    WriteContent(ContentPayload({}));
    Object_BuildEventLists();
    StartRoom(0, true);
    ASSERT_NE(g_CurrentRoom, nullptr);
    const int32_t camera = g_CurrentRoom->views[0].cameraId;
    ASSERT_GE(camera, 0);
    // Every room after the first, then one again, coming from another room.
    std::vector<int32_t> rooms;
    for (int32_t i = 1; i < kRoomCount; ++i) rooms.push_back(i);
    rooms.push_back(30);
    for (int32_t i : rooms) {
        SwitchRoom(i);
        ASSERT_EQ(g_CurrentRoomIndex, i);
        EXPECT_EQ(g_CurrentRoom->views[0].cameraId, camera) << kRooms[i];
        const CCamera* c = CameraManager().GetCamera(camera);
        ASSERT_NE(c, nullptr) << kRooms[i];
        EXPECT_EQ(c->GetViewWidth(), 384.0f);
        EXPECT_EQ(c->GetViewHeight(), 216.0f);
    }
    EndRoom(true);
}

TEST_F(WorldRoomsTest, TheSandboxHasRoomToMoveAndAPlayerStart) {
    const CRoom* room = Room_Find(4);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->width, 1152);
    EXPECT_EQ(room->height, 432);
    const std::vector<RoomInstanceRecord> starts = Placed(4, "o_Player_Start");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ObjectIndex("o_Player_Start"), 54);
    EXPECT_TRUE(FloorUnder(4, starts[0].x, starts[0].y)) << "the player starts on the floor";
    // A floor along the whole room.
    for (int32_t x = 0; x < room->width; x += 16) EXPECT_TRUE(FloorUnder(4, x, 390)) << x;
}

// The first tutorial room: its coded instances in the order their codes number them (the
// order their presets are applied in), then what it holds without code.
TEST_F(WorldRoomsTest, TheFirstTutorialRoomIsLaidOutForItsCodes) {
    const CRoom* room = Room_Find(30);
    ASSERT_NE(room, nullptr);
    const std::vector<RoomInstanceRecord>& placed = *room->storedInstances;
    const char* const coded[] = {
        "o_rm_background",
        "o_rm_init",
        "o_rm_background",
        "o_rm_background",
        "o_tgr_transition",
        "o_tgr_rmchange_hor",
        "o_rm_light_volumetric",
        "o_rm_light_volumetric",
        "o_rm_light_volumetric",
        nullptr,  // code 9 works on any object
        "parent_NPC",
    };
    ASSERT_GE(placed.size(), std::size(coded));
    for (size_t i = 0; i < std::size(coded); ++i) {
        if (coded[i] == nullptr) continue;
        const int32_t expected = ObjectIndex(coded[i]);
        const int32_t got = placed[i].objectIndex;
        EXPECT_TRUE(got == expected || Object_IsAncestor(Object_FindRecord(got), expected))
            << "instance " << i << " is " << Object_GetName(got) << ", not " << coded[i];
    }
    // The NPC standing in for the player is the player's own figure.
    EXPECT_EQ(Object_GetName(placed[10].objectIndex), std::string("o_NPC_Vaviv"));
    // first_camera 0 names a camera region with the default number.
    EXPECT_EQ(Placed(30, "o_rm_camera_view").size(), 1u);
    // The exit to room 31 and its zone switch stand inside the room at its right edge.
    const RoomInstanceRecord exit = placed[4];
    EXPECT_GE(exit.x, room->width - 32);
    EXPECT_LT(placed[5].x, exit.x) << "the zone switch is passed before the exit";
    // Room 31's exit arrives at (372, 148): there is ground there, and under the figure.
    EXPECT_TRUE(FloorUnder(30, 372, 148));
    EXPECT_TRUE(FloorUnder(30, placed[10].x, placed[10].y));
    EXPECT_FALSE(Placed(30, "o_Block").empty());
}

}  // namespace

}  // namespace world_rooms_index_test
