// Parallax backgrounds, mushroom caps and the mushroom glow generator: the layers a background
// builds and how they follow the camera, the cap's mask arming and wobble, and the tile
// conversion with its kept tiles, facings, lights and colour.
#include <cmath>

#include "scenery_support.h"

namespace scenery_backgrounds_mushrooms_test {

namespace {

using gametest::SceneryTest;

constexpr double kBackground = 2, kMushroom = 41, kLightpoint = 124, kOverlay = 57, kGenerator = 208;
constexpr double kMushroomTiles = 13;

// Fixture for the parallax backgrounds. It runs their events by hand, so a test can set a
// background's variables between PreCreate and Create and decide when each Step happens.
class BackgroundTest : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a half-made room.
        if (HasFatalFailure()) return;
        camera_ = Nth(obj::o_Controller_camera, 0);
        ASSERT_NE(camera_, nullptr);
        View(0, 0);
    }
    // Moves the view that the backgrounds follow. No layer moves until Step is run on its
    // background.
    void View(double x, double y) {
        Set(main_, "VW_X", x);
        Set(main_, "VW_Y", y);
    }
    // Builds a background on a plain instance, which runs none of the background's events by
    // itself. xoff is used for both the horizontal and the vertical offset.
    QBObjectBase* Layer(double layer, double xoff, bool lock, bool foreground = false) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, static_cast<double>(kCallerObject));
        QBObjectBase* b = Instance_Of(made.v);
        // PreCreate has to come first and Create last: PreCreate sets the defaults, the lines
        // below replace them, and Create builds the layer from the result.
        Run(qvl_Object_o_rm_background_PreCreate_0, b);
        Set(b, "bg_name", 80);
        Set(b, "bg_layer", layer);
        Set(b, "pos_x_offset", xoff);
        Set(b, "pos_y_offset", xoff);
        SetFlag(b, "camera_lock", lock);
        SetFlag(b, "is_foreground", foreground);
        Run(qvl_Object_o_rm_background_Create_0, b);
        return b;
    }
    static std::string LayerName(double layer) {
        Local name;
        CallBuiltin("layer_get_name", name, layer);
        return Text(name.v);
    }
    static double LayerGet(const char* fn, double layer) {
        Local out;
        CallBuiltin(fn, out, layer);
        return out.Real();
    }
    void Step(QBObjectBase* b) { Run(qvl_Object_o_rm_background_Step_0, b); }

    QBObjectBase* camera_ = nullptr;
};

// The layer depth is 100 plus twice the place, or -550 plus twice the place in the foreground:
// place 3 gives 106, foreground place 2 gives -546. The instance sits one lower, at 105 and -547,
// and a lower depth is drawn in front.
TEST_F(BackgroundTest, EachPlaceInTheStackGetsItsOwnNamedLayerWithTheInstanceJustInFront) {
    const struct {
        double place;
        bool foreground;
        double layerDepth;
        const char* name;
    } kCases[] = {
        {0, false, 100, "BG_LAYER_100"}, {1, false, 102, "BG_LAYER_102"}, {3, false, 106, "BG_LAYER_106"},
        {0, true, -550, "BG_LAYER_-550"}, {2, true, -546, "BG_LAYER_-546"},
    };
    for (const auto& c : kCases) {
        QBObjectBase* b = Layer(c.place, 0, true, c.foreground);
        // Before Create bg_layer held the place in the stack; after it, it holds the id of the
        // layer made, which is what the layer functions need.
        const double layer = Get(b, "bg_layer");
        EXPECT_EQ(LayerName(layer), c.name);
        EXPECT_EQ(LayerGet("layer_get_depth", layer), c.layerDepth) << c.name;
        EXPECT_EQ(Get(b, "depth"), c.layerDepth - 1) << c.name;
    }
}

// A locked layer at place 0 moves with the view plus bx and by: view 96 gives 96 + 10 = 106. An
// unlocked one stays at 0 in the room. The parallax layer lags by 0.225 of the view: 96 - 21.6 =
// 74.4.
TEST_F(BackgroundTest, TheLayerFollowsTheViewByItsFactorAndHoldsStillWhileZoomed) {
    QBObjectBase* fixedOnScreen = Layer(0, 0, true);
    QBObjectBase* fixedInRoom = Layer(1, 0, false);
    QBObjectBase* parallax = Layer(2, -0.075, true);
    Set(fixedOnScreen, "bx", 10);
    Set(fixedOnScreen, "by", 20);
    const struct {
        double vx, vy, zoom;
        double screenX, screenY, roomX, parallaxX;
    } kSteps[] = {
        {0, 0, 1, 10, 20, 0, 0},
        {96, 40, 1, 106, 60, 0, 96 - 96 * 0.225},
        {200, 40, 1.5, 106, 60, 0, 96 - 96 * 0.225},  // zoomed: every layer keeps its place
        {200, 40, 1, 210, 60, 0, 200 - 200 * 0.225},
    };
    // The rows run in order on the same three layers. The zoomed row expects the places left by
    // the row before it, and the last row shows the layers catching up with view 200 once the zoom
    // is back to 1.
    for (const auto& s : kSteps) {
        View(s.vx, s.vy);
        Set(camera_, "screen_ratio", s.zoom);
        for (QBObjectBase* b : {fixedOnScreen, fixedInRoom, parallax}) Step(b);
        EXPECT_EQ(LayerGet("layer_get_x", Get(fixedOnScreen, "bg_layer")), s.screenX);
        EXPECT_EQ(LayerGet("layer_get_y", Get(fixedOnScreen, "bg_layer")), s.screenY);
        EXPECT_EQ(LayerGet("layer_get_x", Get(fixedInRoom, "bg_layer")), s.roomX);
        EXPECT_NEAR(LayerGet("layer_get_x", Get(parallax, "bg_layer")), s.parallaxX, 1e-4);  // a layer keeps floats
    }
}

// The view at (500, 100) lies outside both ranges, so a clamp shows at once: x 500 becomes 50 and
// y 100 becomes 30, but only after y_min is given too.
TEST_F(BackgroundTest, BoundsApplyOnlyWhenBothMinimaAreGiven) {
    QBObjectBase* b = Layer(0, 0, true);
    View(500, 100);
    Set(b, "x_min", 0);
    Set(b, "x_max", 50);
    Step(b);
    EXPECT_EQ(Get(b, "x"), 500) << "y_min left at -1: no bounds";
    Set(b, "y_min", 0);
    Set(b, "y_max", 30);
    Step(b);
    EXPECT_EQ(Get(b, "x"), 50);
    EXPECT_EQ(Get(b, "y"), 30);
}

TEST_F(BackgroundTest, OnlyABackgroundMadeWhileTheOverlayExistsHasATint) {
    QBObjectBase* early = Layer(0, 0, true);
    Local none;
    // Passes when the variable does not exist and also when it exists but is undefined; either way
    // no tint was taken.
    EXPECT_FALSE(Object_GetVar(early, Variable_FindSlotId("_col_top"), ARRAY_NO_INDEX, &none.v) &&
                 !IsUndefined(none.v));
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kOverlay);
    QBObjectBase* late = Layer(1, 0, true);
    // Colours keep red in the low byte, then green, then blue, so this is red 50, green 15, blue
    // 50.
    EXPECT_EQ(Get(late, "_col_top"), 50 + 15 * 256 + 50 * 65536);
    // The early one draws no tint now that the overlay exists, rather than reading a colour it
    // never took (the Draw would stop on an unset variable).
    Run(qvl_Object_o_rm_background_Draw_0, early);
    EXPECT_FALSE(Exception_IsPending());
}

// Here Create runs as part of making the instance, with no chance to set bg_name first.
TEST_F(BackgroundTest, ABackgroundWithoutASpriteLeavesItsEmptyLayerAndGoes) {
    const int32_t before = Count(kBackground);
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kBackground);
    // Destroying an instance only marks it; the count drops when the marked ones are removed.
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kBackground), before);
    Local layer, name;
    Value_SetString(&name.v, "BG_LAYER_100");
    CallBuiltin("layer_get_id", layer, name);
    // layer_get_id gives -1 for a name that no layer has, so any other value means the layer
    // outlived its background.
    EXPECT_NE(layer.Real(), -1);
}

class MushroomTest : public SceneryTest {
protected:
    // The frame and the facing are set after Create has run. The facing goes in xscale, a variable
    // apart from the built-in image_xscale, which Step works out from it.
    QBObjectBase* Cap(double x, double y, double frame = 2, double facing = 1) {
        QBObjectBase* m = Make(kMushroom, x, y);
        Set(m, "image_index", frame);
        Set(m, "xscale", facing);
        return m;
    }
};

// Alarm 1 starts at 1. With the player at y 290, above the base at 300, the event leaves the mask
// alone and sets the alarm to 6 to try again.
TEST_F(MushroomTest, TheShapesMaskWaitsUntilNoPlayerIsAboveTheBase) {
    QBObjectBase* m = Cap(400, 300, 5);
    const double own = Get(m, "mask_index");
    EXPECT_EQ(Alarm(m, 1), 1);
    MakePlayer(400, 290);
    Run(qvl_Object_o_Mushroom_Alarm_1, m);
    EXPECT_EQ(Get(m, "mask_index"), own);
    EXPECT_EQ(Alarm(m, 1), 6);
    // Only x changes here, so a player at the same height but far to the side does not hold the
    // mask back.
    Set(player_, "x", 1000);
    Run(qvl_Object_o_Mushroom_Alarm_1, m);
    EXPECT_EQ(Get(m, "mask_index"), 90);
    // Each shape's own mask; a frame outside the table leaves the mask as it is.
    const double kMasks[] = {89, 92, 88, 89, 88, 90, 91, 92};
    for (int frame = 0; frame < 8; ++frame) {
        Set(m, "image_index", frame);
        Run(qvl_Object_o_Mushroom_Alarm_1, m);
        EXPECT_EQ(Get(m, "mask_index"), kMasks[frame]) << frame;
    }
    // The loop ended on frame 7 with mask 92, so still reading 92 shows that frame 8 changed
    // nothing.
    Set(m, "image_index", 8);
    Run(qvl_Object_o_Mushroom_Alarm_1, m);
    EXPECT_EQ(Get(m, "mask_index"), 92);
}

TEST_F(MushroomTest, AJumpOffStartsADampedWobbleThatEndsAtRest) {
    QBObjectBase* m = Cap(400, 300, 2, -1);
    Run(qvl_Object_o_Mushroom_Step_0, m);
    EXPECT_EQ(Get(m, "image_xscale"), -1);
    EXPECT_EQ(Get(m, "image_yscale"), 1);
    // The offset is dsin(8 * squish_t) * squish_f. At 45 the angle is a full 360 degrees, so the
    // first offset is 0; the same step takes 1 off squish_t and multiplies squish_f by 0.975,
    // giving 0.32175.
    Set(m, "squish_t", 45);
    Set(m, "squish_f", 0.33);
    Run(qvl_Object_o_Mushroom_Step_0, m);
    EXPECT_NEAR(Get(m, "scale_dif"), 0, 1e-12);
    EXPECT_EQ(Get(m, "squish_t"), 44);
    EXPECT_NEAR(Get(m, "squish_f"), 0.32175, 1e-12);
    int steps = 1;
    // The wobble lasts until the strength has faded to about 0.01 and squish_t is below 0. The
    // small margin keeps rounding from adding a step.
    while (std::abs(Get(m, "squish_f")) > 0.01 + 0.00001 || Get(m, "squish_t") >= 0) {
        Run(qvl_Object_o_Mushroom_Step_0, m);
        // Stops a wobble that never fades from hanging the test; the count below then fails
        // instead.
        if (++steps > 1000) break;
        if (steps == 10) {
            // Squashed: facing left, the width shrinks toward 0 and the height grows.
            const double dif = Get(m, "scale_dif");
            EXPECT_NEAR(Get(m, "image_xscale"), -1 + dif, 1e-6);
            EXPECT_NEAR(Get(m, "image_yscale"), 1 + dif, 1e-6);
        }
    }
    // The strength decides the length: 0.33 * 0.975^n first falls to 0.01001 at n = 139, long
    // after squish_t has passed 0.
    EXPECT_EQ(steps, 139);
    // One more step after the fade puts the scales back to exactly 1 in size, so these checks need
    // no tolerance.
    Run(qvl_Object_o_Mushroom_Step_0, m);
    EXPECT_EQ(Get(m, "image_xscale"), -1);
    EXPECT_EQ(Get(m, "image_yscale"), 1);
}

TEST_F(MushroomTest, AFacingLeftCapShrinksItsWidthTowardZero) {
    QBObjectBase* m = Cap(400, 300, 2, -1);
    // squish_t 1: dsin(8) * f gives the offset; f chosen so that the offset is 0.05.
    Set(m, "squish_t", 1);
    Local s;
    CallBuiltin("dsin", s, 8.0);
    // dsin(8) is about 0.139, so the strength is set to about 0.359. The offset uses it before
    // that step's damping.
    Set(m, "squish_f", 0.05 / s.Real());
    Run(qvl_Object_o_Mushroom_Step_0, m);
    // The same offset is added to both scales: -1 + 0.05 = -0.95 is narrower, while 1 + 0.05 =
    // 1.05 is taller.
    EXPECT_NEAR(Get(m, "image_xscale"), -0.95, 1e-6);
    EXPECT_NEAR(Get(m, "image_yscale"), 1.05, 1e-6);
}

class GlowGeneratorTest : public SceneryTest {
protected:
    // The generator as placed (its Create converts the tiles through its user event 1), or,
    // with glow off as a room's code sets it, its events run by hand on a plain instance.
    QBObjectBase* Generator(bool glow) {
        if (glow) return Make(kGenerator, 0, 0);
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, static_cast<double>(kCallerObject));
        QBObjectBase* g = Instance_Of(made.v);
        Run(qvl_Object_o_rm_generator_mushroom_glow_PreCreate_0, g);
        // Has to stand between PreCreate and Create, so that it replaces the default before Create
        // uses it.
        SetFlag(g, "glow", false);
        Run(qvl_Object_o_rm_generator_mushroom_glow_Create_0, g);
        // The plain instance is not a generator, so the user event is run directly to get the
        // tiles converted.
        Run(qvl_Object_o_rm_generator_mushroom_glow_Other_11, g);
        return g;
    }
    // The cap made at the cell (its bottom centre), or null.
    static QBObjectBase* CapAt(double cx, double cy) {
        // Cells are 16 pixels wide and high: cell (3, 2) has its cap at x 56, y 48.
        for (int32_t i = 0; i < Count(kMushroom); ++i) {
            QBObjectBase* m = Nth(kMushroom, i);
            if (Get(m, "x") == cx * 16 + 8 && Get(m, "y") == cy * 16 + 16) return m;
        }
        return nullptr;
    }
};

// The tile alone picks the frame, and the mirror bit only flips the facing: tile 27 faces -1 plain
// and 1 mirrored, with frame 0 both times.
TEST_F(GlowGeneratorTest, CapTilesBecomeMushroomsFacingByTileAndMirror) {
    const double map = TileLayer("TILES_FG_MUSHROOMS", -25, 20, 10, kMushroomTiles);
    const struct {
        double tile;
        bool mirror;
        double frame, xscale;
    } kCaps[] = {
        {14, false, 0, 1}, {27, false, 0, -1}, {27, true, 0, 1}, {17, true, 1, -1}, {43, false, 1, -1},
        {20, false, 2, 1}, {46, false, 2, -1}, {24, false, 3, 1},  {50, false, 4, -1}, {50, true, 4, 1},
        {63, false, 5, 1}, {59, false, 6, 1},  {102, false, 7, 1},
    };
    double cx = 0;
    // Each case gets its own column in row 2; the checking loop walks the table in the same order
    // to find its cap again.
    for (const auto& c : kCaps) SetTile(map, cx++, 2, c.tile, c.mirror);
    Generator(true);
    ASSERT_EQ(Count(kMushroom), static_cast<int32_t>(std::size(kCaps)));
    cx = 0;
    for (const auto& c : kCaps) {
        QBObjectBase* m = CapAt(cx, 2);
        ASSERT_NE(m, nullptr) << c.tile;
        EXPECT_EQ(Get(m, "image_index"), c.frame) << c.tile;
        EXPECT_EQ(Get(m, "xscale"), c.xscale) << c.tile << (c.mirror ? " mirrored" : "");
        EXPECT_EQ(Get(m, "depth"), -25) << c.tile;
        EXPECT_TRUE(Flag(m, "is_glowing"));
        EXPECT_EQ(TileIndex(map, cx, 2), 0) << "a converted cell is cleared";
        ++cx;
    }
    ASSERT_EQ(Count(kLightpoint), static_cast<int32_t>(std::size(kCaps)));
    QBObjectBase* light = Nth(kLightpoint, 0);
    // The light stands at the middle of its cell's height: row 2 begins at 32, so y is 40.
    EXPECT_EQ(Get(light, "y") - 8, 2 * 16);
    EXPECT_EQ(Get(light, "image_alpha"), 0.75);
    EXPECT_EQ(Get(light, "light_col"), 4292148992.0);
    EXPECT_GE(Get(light, "light_rad"), 48);
    EXPECT_LE(Get(light, "light_rad"), 80);
}

// The cleared tiles include close neighbours of the kept ones, such as 38 and 42 around 39 and 41,
// or 47 and 49 around 48, so a range that is off by one fails.
TEST_F(GlowGeneratorTest, KeptTilesStayAndEveryOtherTileIsCleared) {
    const double map = TileLayer("TILES_BG_MUSHROOMS", 25, 20, 10, kMushroomTiles);
    const double kKept[] = {39, 41, 48, 52, 57, 65, 69, 73, 77, 82, 91, 96};
    const double kCleared[] = {1, 38, 42, 47, 49, 58, 64, 72, 76, 83, 90, 97, 104};
    double cx = 0;
    for (double t : kKept) SetTile(map, cx++, 0, t, true);
    cx = 0;
    for (double t : kCleared) SetTile(map, cx++, 1, t, true);
    SetTile(map, 0, 3, 14);
    Generator(false);
    cx = 0;
    for (double t : kKept) EXPECT_EQ(TileIndex(map, cx++, 0), t);
    cx = 0;
    for (double t : kCleared) {
        Local cell, mirror;
        // Reads the whole cell, because a mirror bit left behind would make it nonzero even with
        // index 0.
        CallBuiltin("tilemap_get", cell, map, cx, 1.0);
        EXPECT_EQ(cell.Real(), 0) << t << ": index and mirror bit cleared";
        ++cx;
    }
    ASSERT_EQ(Count(kMushroom), 1);
    QBObjectBase* m = Nth(kMushroom, 0);
    EXPECT_EQ(Get(m, "depth"), 25);
    EXPECT_FALSE(Flag(m, "is_glowing")) << "glow off: no glow";
    EXPECT_EQ(Count(kLightpoint), 0) << "glow off: no light";
}

TEST_F(GlowGeneratorTest, ThePresetColourAsShaderComponentsAndAPartialLastColumn) {
    // 1000 / 16 is 62.5, so a column count rounded down would stop at column 61 and miss the tile
    // below. The width must be set before the generator is made, as its Create does the
    // conversion.
    room_->width = 1000;  // columns 0 to 62, the last one partial
    // 63 columns, the last one partial; rows past the tilemap's 10 read as nothing.
    const double map = TileLayer("TILES_FG_MUSHROOMS", -25, 63, 10, kMushroomTiles);
    SetTile(map, 62, 4, 14);
    QBObjectBase* g = Generator(true);
    EXPECT_EQ(Element(g, "blend_colour", 0), 0);
    EXPECT_EQ(Element(g, "blend_colour", 1), 1);
    // This is 212 / 255: the components run from 0 to 1, in the order red, green, blue.
    EXPECT_EQ(Element(g, "blend_colour", 2), 0.8313725490196078);
    EXPECT_EQ(Get(g, "depth"), -550);
    ASSERT_EQ(Count(kMushroom), 1);
    QBObjectBase* m = Nth(kMushroom, 0);
    // The cap carries the same colour as its generator.
    EXPECT_EQ(Element(m, "glow_col", 2), 0.8313725490196078);
    EXPECT_EQ(Get(m, "x"), 62 * 16 + 8);
    EXPECT_EQ(TileIndex(map, 62, 4), 0);
}

// With neither mushroom tile layer in the room, the generator must still get through its Create
// and make no caps or lights.
TEST_F(GlowGeneratorTest, ARoomWithoutMushroomLayersGetsNothing) {
    Generator(true);
    EXPECT_EQ(Count(kMushroom), 0);
    EXPECT_EQ(Count(kLightpoint), 0);
}

}  // namespace

}  // namespace scenery_backgrounds_mushrooms_test
