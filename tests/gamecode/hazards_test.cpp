// Hazards: the presets of the base and its children, the debug box taken once at creation,
// the spikes painting their two rows of tiles into the room's shared "SPIKES" layer (sized in
// cells, turned over for upside-down spikes), and the waterfall's light contact that never
// sends the player back.
#include "autotile_support.h"
#include "game_assets.h"
#include "player_support.h"

namespace hazards_test {

namespace {

constexpr double kSpikes = game_asset::object_o_haz_spikes;
constexpr double kWaterfall = game_asset::object_o_haz_waterfall;
constexpr double kBase = game_asset::object_parent_Hazard;
constexpr double kFade = game_asset::object_o_transition_fade;

// The room is 25 cells of 16 pixels wide and 13.5 high, so the tests meet both an exact fit and a
// part cell that must round up.
class SpikesTest : public gametest::AutotileRoomTest {
protected:
    void SetUp() override {
        AutotileRoomTest::SetUp();
        // A fatal assertion only leaves the function it is in, so a failed base SetUp still
        // returns here; going on could use a room that was never made.
        if (HasFatalFailure()) return;
        room_->width = 400;
        room_->height = 216;
    }
    // Spikes at (x, y) over xs cells, upside down for a negative ys, after their alarm.
    static QBObjectBase* PaintedSpikes(double x, double y, double xs, double ys = 1) {
        // The alarm's handler is called directly instead of stepping the room, so both rows of
        // tiles are in place when this returns.
        QBObjectBase* s = Place(kSpikes, x, y, xs, ys);
        EXPECT_EQ(Get(s, "alarm", 0), 1) << "the spikes paint one frame after their creation";
        Local out;
        qvl_Object_o_haz_spikes_Alarm_0(s, s, &out.v, 0, nullptr);
        return s;
    }
    static double Get(QBObjectBase* o, const char* name, int32_t index = ARRAY_NO_INDEX) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), index, &v.v);
        return v.Real();
    }
    static bool Flipped(double tilemap, double x, double y) {
        // The flip is held in the tile's data beside its index, so the whole tile value is read
        // first and then asked; x and y count cells, not pixels.
        Local tile(TileAt(tilemap, x, y)), flip;
        CallBuiltin("tile_get_flip", flip, tile);
        return flip.Truthy();
    }
    static double LayerDepth(const char* name) {
        Local text, layer, depth;
        Value_SetString(&text.v, name);
        CallBuiltin("layer_get_id", layer, text);
        CallBuiltin("layer_get_depth", depth, layer);
        return depth.Real();
    }
};

TEST_F(SpikesTest, SpikesPaintPointsAboveTheirBaseInALayerSizedInCells) {
    EXPECT_EQ(TilemapNamed("SPIKES"), -1) << "no layer before the first spikes";
    PaintedSpikes(32, 160, 3);
    const double tilemap = TilemapNamed("SPIKES");
    ASSERT_NE(tilemap, -1);
    EXPECT_EQ(LayerDepth("SPIKES"), -45);
    Local w, h;
    CallBuiltin("tilemap_get_width", w, tilemap);
    CallBuiltin("tilemap_get_height", h, tilemap);
    EXPECT_EQ(w.Real(), 26) << "400 pixels are 25 cells, and one more";
    EXPECT_EQ(h.Real(), 15) << "216 pixels are 14 cells (13.5 up), and one more";
    // Pixel 32 is column 2 and pixel 160 is row 10, so three cells fill columns 2 to 4, points in
    // row 9 and base in row 10. Columns 1 and 5 are read too, to show that nothing spills over.
    EXPECT_EQ(Row(tilemap, 9, 1, 5), (std::vector<double>{0, 1, 1, 1, 0}));
    EXPECT_EQ(Row(tilemap, 10, 1, 5), (std::vector<double>{0, 3, 3, 3, 0}));
    EXPECT_EQ(Filled(tilemap), 6);
    EXPECT_FALSE(Flipped(tilemap, 2, 9));
}

TEST_F(SpikesTest, UpsideDownSpikesSwapTheRowsAndFlipTheTiles) {
    PaintedSpikes(32, 160, 3, -1);
    const double tilemap = TilemapNamed("SPIKES");
    // A negative ys leaves the strip in rows 9 and 10; only the tiles trade places.
    EXPECT_EQ(Row(tilemap, 9, 2, 4), (std::vector<double>{3, 3, 3}));
    EXPECT_EQ(Row(tilemap, 10, 2, 4), (std::vector<double>{1, 1, 1}));
    for (double x = 2; x <= 4; ++x) {
        EXPECT_TRUE(Flipped(tilemap, x, 9)) << x;
        EXPECT_TRUE(Flipped(tilemap, x, 10)) << x;
    }
}

TEST_F(SpikesTest, APartWidthCountsWholeAndLaterSpikesShareTheLayer) {
    PaintedSpikes(32, 160, 2.5);
    const double tilemap = TilemapNamed("SPIKES");
    // A width of 2.5 cells rounds up to 3, so column 4 is painted and column 5 stays empty.
    EXPECT_EQ(Row(tilemap, 9, 2, 5), (std::vector<double>{1, 1, 1, 0}));
    // A second strip elsewhere paints into the same tilemap; the room edge clips a strip.
    PaintedSpikes(368, 48, 4);
    EXPECT_EQ(TilemapNamed("SPIKES"), tilemap);
    // 368 / 16 is column 23, and four cells would reach column 26. The room ends after column 24,
    // so two are painted; column 25 is the layer's spare one and stays empty.
    EXPECT_EQ(Row(tilemap, 2, 23, 25), (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(Row(tilemap, 3, 23, 25), (std::vector<double>{3, 3, 0}));
    EXPECT_EQ(Filled(tilemap), 6 + 4);
}

TEST_F(SpikesTest, PresetsAndTheDebugBoxTakenOnceAtCreation) {
    struct Case {
        double object, atk;
        bool back;
    };
    for (const Case c : {Case{kBase, 0.25, true}, Case{kSpikes, 0.25, true}, Case{kWaterfall, 0.05, false}}) {
        QBObjectBase* h = Place(c.object, 64, 96);
        EXPECT_DOUBLE_EQ(Get(h, "ATK"), c.atk) << c.object;
        EXPECT_EQ(Get(h, "MOVE_BACK"), c.back ? 1 : 0) << c.object;
    }
    QBObjectBase* s = Place(kSpikes, 64, 96);
    Local box, edge;
    Object_GetVar(s, Variable_FindSlotId("hitbox"), ARRAY_NO_INDEX, &box.v);
    ASSERT_EQ(Value_Kind(&box.v), VALUE_ARRAY);
    ASSERT_EQ(box.v.arr->length, 5);
    // The edges are saved before the move below, so the stored box must match where the spikes
    // were created, not where they are now.
    const double expected[] = {Get(s, "bbox_left"), Get(s, "bbox_top"), Get(s, "bbox_right"), Get(s, "bbox_bottom"),
                               255};
    Local moved(200.0);
    Object_SetVar(s, Variable_FindSlotId("x"), ARRAY_NO_INDEX, &moved.v);
    // If the bounding box did not follow x, the comparison below would pass even for a box that
    // tracks the instance.
    EXPECT_NE(Get(s, "bbox_left"), expected[0]);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Value_AsReal(&box.v.arr->elements[i]), expected[i]) << i;
    EXPECT_EQ(expected[0], 64);
}

class WaterfallContactTest : public gametest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        StandingPlayer(200, 400);
        SetStat("BASE", "DEF", 0);
        SetStat("TOTAL", "DEF", 0);
        SetStat("BASE", "LCK", -5000);
        SetStat("TOTAL", "LCK", -5000);
        Set("iframes", 0);
    }
};

TEST_F(WaterfallContactTest, AWaterfallTakesFivePercentAndNeverSendsThePlayerBack) {
    struct Case {
        double totalHp, damage;
    };
    // 5% of 100 is 5, while 5% of 19 is 0.95, which drops to 0: the fraction is cut, not rounded.
    for (const Case c : {Case{100, 5}, Case{19, 0}}) {
        SetStat("TOTAL", "HP", c.totalHp);
        SetStat("BASE", "HP", c.totalHp);
        // The first case leaves iframes at 39.6; without this reset the second could pass on that
        // old value.
        Set("iframes", 0);
        Set("state", 3);
        QBObjectBase* fall = Solid(kWaterfall, Get("x") - 8, 0, 1, 4);
        // Puts the waterfall's top edge 8 pixels above the player's feet, whatever the sprite's
        // origin: with feet at 400 and a top 4 below y, y becomes 388 and the top 392.
        Set(fall, "y", Get("bbox_bottom") - 8 - (Get(fall, "bbox_top") - Get(fall, "y")));
        const double x = Get("x"), y = Get("y");
        Local out;
        qvl_Object_parent_Player_Collision_parent_Hazard(player_, fall, &out.v, 0, nullptr);
        EXPECT_EQ(Stat("BASE", "HP"), c.totalHp - c.damage) << c.totalHp;
        EXPECT_NEAR(Get("iframes"), 39.6, 1e-9) << "invulnerable even without damage";
        EXPECT_EQ(Count(kFade), 0) << "no return to the last safe position";
        EXPECT_EQ(Get("x"), x);
        EXPECT_EQ(Get("y"), y);
        Local gone;
        // Destroying only marks the instance; the removal below takes it out, so the next case
        // meets a single waterfall.
        CallBuiltin("instance_destroy", gone, Local(Get(fall, "id")));
        room_->RemoveMarkedInstances(false);
    }
}

}  // namespace

}  // namespace hazards_test
