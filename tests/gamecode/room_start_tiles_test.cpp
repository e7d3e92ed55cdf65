// The room-start tile work, user event 1 of the main controller: the first run in a room
// paints it and writes its cache (scripted event 13, then 14's timing line), a later run
// loads the cache; the screen fill of the fifth slot; a cache the loader refuses is painted
// over instead of leaving the room bare.
#include <algorithm>

#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"
#include "room/room_state.h"

namespace room_start_tiles_test {

namespace {

using gametest::GameRoomTest;

constexpr double kSandbox = 4;  // the room whose name the cache file takes: rm_sandbox
constexpr const char* kCache = "DATA/ROOMS/rm_sandbox.rm";

class RoomStartTilesTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out, made, block;
        controller_ = MakeMainController();
        room_->width = 384;
        room_->height = 216;
        savedRoomIndex_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = static_cast<int32_t>(kSandbox);
        // A floor three cells wide: the painter has something to paint.
        for (double x : {96.0, 112.0, 128.0}) CallBuiltin("instance_create_depth", block, x, 160.0, 0.0, obj::o_Block);
        (void)LogLines();
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoomIndex_;
        GameRoomTest::TearDown();
    }
    void RunTileWork() {
        Local out;
        qvl_Object_o_Controller_main_Other_11(controller_, controller_, &out.v, 0, nullptr);
    }
    // The tile index of a cell of the named layer's tilemap.
    static double TileIndex(const char* layerName, double x, double y) {
        Local name, layer, tilemap, data, index;
        Value_SetString(&name.v, layerName);
        CallBuiltin("layer_get_id", layer, name);
        Call(qvl_Script_layer_tilemap_get_id_fixed, tilemap, layer);
        CallBuiltin("tilemap_get", data, tilemap, x, y);
        CallBuiltin("tile_get_index", index, data);
        return index.Real();
    }
    static void ClearMain() {
        Local name("TILES_MAIN"), layer, tilemap, out;
        CallBuiltin("layer_get_id", layer, name);
        Call(qvl_Script_layer_tilemap_get_id_fixed, tilemap, layer);
        CallBuiltin("tilemap_clear", out, tilemap, 0.0);
    }
    static double Real(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Value_AsReal(&v.v);
    }
    static int Holding(const std::vector<std::string>& lines, const std::string& text) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    QBObjectBase* controller_ = nullptr;
    int32_t savedRoomIndex_ = -1;
};

TEST_F(RoomStartTilesTest, FirstRunPaintsAndCachesLaterRunsLoad) {
    ASSERT_NE(controller_, nullptr);
    RunTileWork();
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Holding(lines, "Loading previously saved tiles..."), 0);
    EXPECT_EQ(Holding(lines, "Autotile finished on "), 1);
    EXPECT_EQ(Holding(lines, " ms."), 1);
    const double floorTile = TileIndex("TILES_MAIN", 7, 10);
    EXPECT_GT(floorTile, 0) << "the floor is painted";
    const std::optional<std::string> cache = SaveFile(kCache);
    ASSERT_TRUE(cache.has_value()) << "the first run writes the cache";
    EXPECT_NE(cache->find("\"TILES_BG_BACK\""), std::string::npos);

    // The next visit: the layers come back empty, and the cache fills them.
    ClearMain();
    RunTileWork();
    lines = LogLines();
    EXPECT_EQ(Holding(lines, "Loading previously saved tiles..."), 1);
    EXPECT_EQ(Holding(lines, "loaded from file!"), 5);
    EXPECT_EQ(Holding(lines, "Autotile finished on "), 1);
    EXPECT_EQ(TileIndex("TILES_MAIN", 7, 10), floorTile);
    EXPECT_EQ(SaveFile(kCache), cache) << "the loading road does not rewrite the cache";
}

// With the standard five slots one screen fill per run, created at the fifth slot's depth
// plus 5 (75 + 5) with alpha 0.05.
TEST_F(RoomStartTilesTest, TheFifthSlotGetsOneScreenFill) {
    ASSERT_NE(controller_, nullptr);
    RunTileWork();
    const double fill = static_cast<double>(game_asset::object_o_vfx_screen_fill);
    Local count, made;
    CallBuiltin("instance_number", count, fill);
    EXPECT_EQ(count.Real(), 1);
    CallBuiltin("instance_find", made, fill, 0.0);
    QBObjectBase* instance = Instance_Of(made.v);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Real(instance, "depth"), 80);
    EXPECT_DOUBLE_EQ(Real(instance, "alpha"), 0.05);
}

// A cache the loader refuses (here a grid of another room's size) leaves no tile: the room is
// painted as on a first visit, and the cache written again.
TEST_F(RoomStartTilesTest, ARefusedCacheIsPaintedOver) {
    ASSERT_NE(controller_, nullptr);
    RunTileWork();
    const double floorTile = TileIndex("TILES_MAIN", 7, 10);
    ClearMain();
    room_->width = 400;  // 25 columns now, the cache holds 24
    RunTileWork();
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Holding(lines, "Loading previously saved tiles..."), 1);
    EXPECT_EQ(Holding(lines, "refused:"), 1);
    EXPECT_EQ(TileIndex("TILES_MAIN", 7, 10), floorTile) << "painted again";
    const std::optional<std::string> cache = SaveFile(kCache);
    ASSERT_TRUE(cache.has_value());
    Local text, json, key("TILES_MAIN"), grid, member, out, w;
    Value_SetString(&text.v, cache->c_str());
    CallBuiltin("json_parse", json, text);
    CallBuiltin("variable_struct_get", member, json, key);
    CallBuiltin("ds_grid_create", grid, 1.0, 1.0);
    CallBuiltin("ds_grid_read", out, grid, member);
    CallBuiltin("ds_grid_width", w, grid);
    EXPECT_EQ(w.Real(), 25) << "the cache now fits the room";
}

}  // namespace

}  // namespace room_start_tiles_test
