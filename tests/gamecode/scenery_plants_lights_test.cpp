// The living scenery: grass tufts and their generator, vines, the breakable lamp's chain,
// glowing mushroom clusters, fireflies, drips, mist bands and waterfalls.
#include <cmath>
#include <set>

#include "scenery_support.h"

namespace scenery_plants_lights_test {

namespace {

using gametest::SceneryTest;

// Make, Count and Nth take these numbers as object indices, so they have to follow the game's own
// numbering if objects are ever renumbered.
constexpr double kGrass = 25, kVines = 28, kLamp = 7, kChain = 90, kGenerator = 207;
constexpr double kFirefly = 183, kCluster = 184, kDrops = 186, kBackFall = 187, kFrontFall = 188;
constexpr double kMist = 197;

// A test here lays its tiles and floor first, hands the tilemaps to the main controller with
// Decoration, and calls Generate last, because the generator scans only once and would miss a tile
// set afterwards.
class GrassTest : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code would go on to write settings into a half-built room.
        if (HasFatalFailure()) return;
        // Grass conversion depends on this setting. It is switched on for each test of the
        // fixture, and a test that needs it off turns it off before Generate.
        SetFancyGrass(true);
    }
    static void SetFancyGrass(bool on) {
        Local v;
        Value_SetBool(&v.v, on);
        SetSetting("VISUAL", "ENVIRONMENT", "fancy_grass", v.v);
    }
    // The main controller's decoration tilemaps (slots 1 and 2 of its autotile layers).
    void Decoration(double foreground, double background) {
        // The layers array is reached through the main controller's room_autotile struct, and the
        // two ids are written into the existing elements 1 and 2. An id of -1 stands for a layer
        // that is missing.
        Local table, layers;
        Object_GetVar(main_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &table.v);
        Object_GetVar(table.v.obj, Variable_FindSlotId("layers"), ARRAY_NO_INDEX, &layers.v);
        Local fg(foreground), bg(background);
        Object_SetVar(layers.v.obj, Variable_FindSlotId("tilemap_layer_id"), 1, &fg.v);
        Object_SetVar(layers.v.obj, Variable_FindSlotId("tilemap_layer_id"), 2, &bg.v);
    }
    // The generator made, then its alarm run as the room would two steps later.
    void Generate() {
        QBObjectBase* g = Make(kGenerator, 0, 0);
        // The sweep frees instances marked for destruction, so g may be dangling after it. The
        // count decides whether g can still be used, which holds only if no generator was left
        // over from an earlier call.
        room_->RemoveMarkedInstances(false);
        if (Count(kGenerator) == 0) return;
        // No room steps pass in these tests, so the alarm's value is checked and its event is then
        // run by hand.
        EXPECT_EQ(Alarm(g, 0), 2);
        Run(qvl_Object_o_rm_generator_grass_Alarm_0, g);
        room_->RemoveMarkedInstances(false);
    }
    static std::set<double> TuftFrames() {
        // Being a set, this folds tufts with the same frame into one. Tests that care about the
        // number of tufts have to check Count as well.
        std::set<double> frames;
        for (int32_t i = 0; i < Count(kGrass); ++i) frames.insert(Get(Nth(kGrass, i), "image_index"));
        return frames;
    }
};

TEST_F(GrassTest, GrassTilesOnAFloorBecomeTuftsShowingTheirTile) {
    // The two layers get different depths so that the tufts can be told apart later: each one
    // should take the depth of the layer its tile came from.
    const double fg = TileLayer("TILES_FG_DECORATION", -100, 40, 20);
    const double bg = TileLayer("TILES_BG_DECORATION", 0, 40, 20);
    Decoration(fg, bg);
    Solid(obj::o_Block, 0, 160, 20, 1);  // the floor under row 9, columns 0 to 19
    // Column c holds tile c, so each of the seven grass tiles appears once in the foreground. Only
    // column 3 is mirrored, for the check on the mirror bit.
    for (double c = 1; c <= 7; ++c) SetTile(fg, c, 9, c, c == 3);
    SetTile(bg, 10, 9, 5);
    SetTile(fg, 12, 9, 0);   // empty
    SetTile(fg, 13, 9, 8);   // not grass
    SetTile(fg, 14, 9, 20);  // not grass
    SetTile(fg, 30, 9, 2);   // over open air: cleared, its tuft gone
    SetTile(fg, 2, 10, 4);   // inside the floor: cleared, its tuft gone (a floor above it)
    Generate();
    EXPECT_EQ(Count(kGenerator), 0) << "done with its one scan";
    // Seven foreground tiles and one background tile leave eight tufts. The background tile
    // repeats frame 5, so the set of frames still has seven entries.
    EXPECT_EQ(Count(kGrass), 8);
    EXPECT_EQ(TuftFrames(), (std::set<double>{1, 2, 3, 4, 5, 6, 7}));
    for (double c = 1; c <= 7; ++c) EXPECT_EQ(TileIndex(fg, c, 9), 0) << c;
    Local cell;
    // Column 3 was the mirrored tile. Its index is now 0 but the flag must survive, so a
    // conversion that wrote a plain 0 over the whole cell would fail here.
    CallBuiltin("tilemap_get", cell, fg, 3.0, 9.0);
    CallBuiltin("tile_get_mirror", cell, cell);
    EXPECT_TRUE(cell.Truthy()) << "clearing keeps the mirror bit";
    EXPECT_EQ(TileIndex(bg, 10, 9), 0);
    EXPECT_EQ(TileIndex(fg, 13, 9), 8);
    EXPECT_EQ(TileIndex(fg, 14, 9), 20);
    EXPECT_EQ(TileIndex(fg, 30, 9), 0);
    EXPECT_EQ(TileIndex(fg, 2, 10), 0);
    for (int32_t i = 0; i < Count(kGrass); ++i) {
        QBObjectBase* t = Nth(kGrass, i);
        // The column is recovered from x, since the order of the instances is not relied on. A
        // tuft stands within one pixel of its cell's middle: column 10 gives x from 167 to 169, y
        // 152, and depth 0 because only the background has a tile there.
        const double column = std::floor(Get(t, "x") / 16);
        EXPECT_GE(Get(t, "x") - column * 16, 7);
        EXPECT_LE(Get(t, "x") - column * 16, 9);
        EXPECT_EQ(Get(t, "y"), 9 * 16 + 8);
        EXPECT_EQ(Get(t, "depth"), column == 10 ? 0 : -100);
    }
}

TEST_F(GrassTest, FancyGrassOffLeavesTheTilesAndAMissingLayerIsSkipped) {
    const double fg = TileLayer("TILES_FG_DECORATION", -100, 10, 10);
    Solid(obj::o_Block, 0, 160, 10, 1);
    SetTile(fg, 1, 9, 3);
    SetFancyGrass(false);
    Decoration(fg, -1);
    Generate();
    EXPECT_EQ(Count(kGenerator), 0);
    EXPECT_EQ(Count(kGrass), 0);
    EXPECT_EQ(TileIndex(fg, 1, 9), 3);
    // On, with the background layer missing: the foreground one is converted all the same.
    SetFancyGrass(true);
    // This second pass works on the same tile, which is still there only because the first pass,
    // with the setting off, left it alone.
    Generate();
    EXPECT_EQ(Count(kGrass), 1);
    EXPECT_EQ(TileIndex(fg, 1, 9), 0);
    // Both missing: the generator stays, idle.
    Decoration(-1, -1);
    Generate();
    EXPECT_EQ(Count(kGenerator), 1);
}

TEST_F(GrassTest, APartialLastColumnIsVisitedAndNothingIsWrittenPastTheTilemap) {
    // 1000 / 16 is 62.5, so the room ends halfway through column 62, and 200 / 16 is 12.5, which
    // makes 13 rows. The tilemap is exactly 63 x 13, with no spare column or row to hide a scan
    // that runs too far.
    room_->width = 1000;  // columns 0 to 62
    room_->height = 200;
    const double fg = TileLayer("TILES_FG_DECORATION", -100, 63, 13);
    Decoration(fg, -1);
    Solid(obj::o_Block, 0, 160, 63, 1);
    SetTile(fg, 62, 9, 6);
    Generate();
    ASSERT_EQ(Count(kGrass), 1);
    EXPECT_EQ(Get(Nth(kGrass, 0), "image_index"), 6);
    EXPECT_EQ(TileIndex(fg, 62, 9), 0);
}

TEST_F(GrassTest, ACutTuftHidesAtOnceAndEndsTwoSecondsLater) {
    QBObjectBase* t = Make(kGrass, 100, 100);
    EXPECT_GE(Get(t, "image_index"), 0);
    EXPECT_LE(Get(t, "image_index"), Get(t, "image_number"));
    EXPECT_EQ(Alarm(t, 0), 5);
    EXPECT_EQ(Get(t, "die_t"), 120);
    const double wave = Get(t, "wave_t");
    // This step runs before the cut and must leave the countdown alone. Had it counted, the 119
    // steps below would already bring die_t from 120 to 0 and the tuft would be gone too early.
    Run(qvl_Object_o_env_Grass_Step_0, t);
    EXPECT_EQ(Get(t, "wave_t"), wave + 1);
    SetFlag(t, "die", true);
    for (int i = 0; i < 119; ++i) Run(qvl_Object_o_env_Grass_Step_0, t);
    room_->RemoveMarkedInstances(false);
    ASSERT_EQ(Count(kGrass), 1);
    EXPECT_FALSE(Flag(t, "visible"));
    EXPECT_EQ(Get(t, "wave_t"), wave + 1) << "a cut tuft no longer sways";
    Run(qvl_Object_o_env_Grass_Step_0, t);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kGrass), 0);
}

TEST_F(GrassTest, TheRustleIsReArmedOnlyAtAHalfSecondCheckThatFindsThePlayerGone) {
    QBObjectBase* t = Make(kGrass, 300, 300);
    MakePlayer(300, 300);
    SetFlag(t, "can_sound", false);
    // Thirty steps bring check_t round to 0, so one check has just run and found the player in the
    // tuft. The next check is then a full 30 steps away, which is why 29 steps change nothing and
    // the 30th re-arms the sound.
    for (int i = 0; i < 30; ++i) Run(qvl_Object_o_env_Grass_Step_0, t);
    EXPECT_FALSE(Flag(t, "can_sound")) << "the player is still in it";
    EXPECT_EQ(Get(t, "check_t"), 0);
    Set(player_, "x", 900);
    for (int i = 0; i < 29; ++i) Run(qvl_Object_o_env_Grass_Step_0, t);
    EXPECT_FALSE(Flag(t, "can_sound"));
    Run(qvl_Object_o_env_Grass_Step_0, t);
    EXPECT_TRUE(Flag(t, "can_sound"));
}

TEST_F(GrassTest, PlantsTakeTheColourMapVariantOnlyWhenTheTilePassAndTheSpriteExist) {
    QBObjectBase* tuft = Make(kGrass, 100, 100);
    QBObjectBase* vine = Make(kVines, 140, 100);
    const double tuftSprite = Get(tuft, "sprite_index"), vineSprite = Get(vine, "sprite_index");
    EXPECT_EQ(Alarm(vine, 0), 10);
    // Both alarms run before any tile pass exists, which must leave the sprites as they were.
    Run(qvl_Object_o_env_Grass_Alarm_0, tuft);
    Run(qvl_Object_o_env_Vines_Alarm_0, vine);
    EXPECT_EQ(Get(tuft, "sprite_index"), tuftSprite) << "no tile pass";
    // A row with variant sprites switches both; a row without any changes nothing.
    const struct {
        // The sprite names are built from a 0 followed by the row number: row 2 gives _02 and row
        // 63 gives _063, not a fixed number of digits.
        double row, tuft, vine;
    } kRows[] = {
        {2, game_asset::sprite_s_env_Grass_02, game_asset::sprite_s_env_vines_02},
        {63, game_asset::sprite_s_env_Grass_063, game_asset::sprite_s_env_vines_063},
    };
    Local tiles;
    CallBuiltin("instance_create_depth", tiles, 0.0, 0.0, 0.0, 58.0);
    QBObjectBase* tilePass = Instance_Of(tiles.v);
    // Row 9 has to come before the loop, while the tuft still shows its first sprite. After a
    // successful switch, an unchanged sprite would no longer equal tuftSprite.
    Set(tilePass, "cmap_row_index", 9);
    Run(qvl_Object_o_env_Grass_Alarm_0, tuft);
    EXPECT_EQ(Get(tuft, "sprite_index"), tuftSprite) << "no s_env_Grass_09";
    for (const auto& r : kRows) {
        Set(tilePass, "cmap_row_index", r.row);
        Run(qvl_Object_o_env_Grass_Alarm_0, tuft);
        Run(qvl_Object_o_env_Vines_Alarm_0, vine);
        EXPECT_EQ(Get(tuft, "sprite_index"), r.tuft) << r.row;
        EXPECT_EQ(Get(vine, "sprite_index"), r.vine) << r.row;
    }
    // If a vine started out with the row 2 sprite, the check in the loop would pass without any
    // switch, so the two are shown to differ.
    EXPECT_NE(vineSprite, game_asset::sprite_s_env_vines_02);
}

TEST_F(GrassTest, AVineIsMirroredAtRandomAndACutOneEndsTwoSecondsLater) {
    std::set<double> facings;
    // Forty vines make it practically certain that both facings turn up; with even odds, the
    // chance of seeing only one is about 2 in 10^12.
    for (int i = 0; i < 40; ++i) facings.insert(Get(Make(kVines, 100 + i, 100), "image_xscale"));
    EXPECT_EQ(facings, (std::set<double>{-1, 1}));
    QBObjectBase* v = Nth(kVines, 0);
    SetFlag(v, "die", true);
    // Marked instances are freed only by the sweep after the loop, so v stays valid through all
    // 120 steps, including the one that ends it.
    for (int i = 0; i < 120; ++i) Run(qvl_Object_o_env_Vines_Step_0, v);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kVines), 39);
}

class LightsTest : public SceneryTest {};

// The column above lists how far over the lamp each link appears. It starts at the hang distance
// and drops by 5 while still above the lamp: 12, 7, 2 for -12, and 6, 1 for -6. A lamp that does
// not hang leaves none.
TEST_F(LightsTest, ABrokenHangingLampLeavesALinkEveryFivePixelsUpToTheCeiling) {
    const struct {
        bool hanging;
        double hang;
        std::vector<double> above;
    } kCases[] = {
        {true, -12, {12, 7, 2}},
        {true, -6, {6, 1}},
        {false, -12, {}},
    };
    for (const auto& c : kCases) {
        QBObjectBase* lamp = Make(kLamp, 500, 300);
        SetFlag(lamp, "is_hanging", c.hanging);
        Set(lamp, "hang_distance", c.hang);
        // Links from earlier cases stay in the room, so each case counts and indexes only those
        // made after this point.
        const int32_t before = Count(kChain);
        Local id, out;
        Object_GetVar(lamp, Variable_FindSlotId("id"), ARRAY_NO_INDEX, &id.v);
        CallBuiltin("instance_destroy", out, id);
        room_->RemoveMarkedInstances(false);
        ASSERT_EQ(Count(kChain) - before, static_cast<int32_t>(c.above.size())) << c.hang;
        for (size_t i = 0; i < c.above.size(); ++i) {
            QBObjectBase* link = Nth(kChain, before + static_cast<int32_t>(i));
            EXPECT_EQ(Get(link, "y"), 300 - c.above[i]);
            EXPECT_EQ(Get(link, "yspd"), -1);
            EXPECT_LE(std::abs(Get(link, "xspd")), 0.5);
        }
    }
}

TEST_F(LightsTest, AClusterBreathesItsLightAndTintsTowardItsColour) {
    QBObjectBase* c = Make(kCluster, 200, 200);
    // The colour is stored as fractions of 255: 50 / 255, 187 / 255 and 255 / 255.
    EXPECT_NEAR(Element(c, "blend_colour", 0), 0.19607843137254902, 1e-15);
    EXPECT_NEAR(Element(c, "blend_colour", 1), 0.7333333333333333, 1e-15);
    EXPECT_EQ(Element(c, "blend_colour", 2), 1.0);
    const double frame = Get(c, "image_index");
    // The light's height depends on the frame picked at creation, 24 pixels above the cluster for
    // frames 0 to 3 and 14 for later ones. It is measured from y after the cluster's own shift of
    // 0 to 3 pixels.
    EXPECT_EQ(Get(c, "light_y"), Get(c, "y") - (frame < 4 ? 24 : 14));
    EXPECT_GE(Get(c, "y") - 200, 0);
    EXPECT_LE(Get(c, "y") - 200, 3);
    const struct {
        double t, radius;
    } kTimes[] = {{0, 16}, {180, 20}, {360, 16}, {90, 16 + 4 * std::sin(M_PI / 4)}};
    for (const auto& k : kTimes) {
        Set(c, "light_t", k.t);
        Run(qvl_Object_o_env_Mushrooms_Step_0, c);
        EXPECT_NEAR(Get(c, "light_rad"), k.radius, 1e-9) << k.t;
        EXPECT_EQ(Get(c, "light_t"), k.t + 1);
    }
    Set(c, "move_spd", 1);
    Set(c, "light_t", 90);
    Run(qvl_Object_o_env_Mushrooms_Step_0, c);
    EXPECT_NEAR(Get(c, "image_angle"), 6, 1e-4);
}

TEST_F(LightsTest, AFireflyStaysOnItsPathAroundWhereItWasPlaced) {
    // Each firefly draws its own amplitude and speed, so several are tried and the limits are
    // computed from the amplitude each one got. With an amplitude of 12 it may stray 8 pixels
    // sideways and 12 up or down.
    for (int n = 0; n < 4; ++n) {
        QBObjectBase* fly = Make(kFirefly, 400, 300);
        const double amp = Get(fly, "move_amp");
        EXPECT_GE(amp, 8);
        EXPECT_LE(amp, 16);
        EXPECT_GE(std::abs(Get(fly, "move_spd")), 1.5);
        EXPECT_LE(std::abs(Get(fly, "move_spd")), 2.5);
        double farX = 0, farY = 0;
        std::set<double> radii;
        // The run must be long enough for the slowest firefly, at speed 1.5, to come within a
        // tenth of its furthest point on both axes.
        for (int i = 0; i < 400; ++i) {
            Run(qvl_Object_o_env_Firefly_00_Step_0, fly);
            farX = std::max(farX, std::abs(Get(fly, "x") - 400));
            farY = std::max(farY, std::abs(Get(fly, "y") - 300));
            radii.insert(Get(fly, "light_rad"));
            ASSERT_GE(Get(fly, "image_alpha"), 0.7 - 1e-6);
            ASSERT_LE(Get(fly, "image_alpha"), 1 + 1e-6);
        }
        EXPECT_LE(farX, amp / 1.5 + 1e-3);  // positions are kept as floats
        EXPECT_GT(farX, amp / 1.5 * 0.9) << "it does swing that far";
        EXPECT_LE(farY, amp + 1e-3);
        EXPECT_GT(farY, amp * 0.9);
        // The set is sorted, so its first and last elements are the smallest and largest radius
        // seen.
        EXPECT_GE(*radii.begin(), 36);
        EXPECT_LE(*radii.rbegin(), 44);
        EXPECT_GT(radii.size(), 3u) << "the radius flickers";
    }
}

class WaterAndMistTest : public SceneryTest {
protected:
    static void SetParticles(double amount) {
        Local settings, visual, v(amount);
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("particles"), ARRAY_NO_INDEX, &v.v);
    }
    // Counts the live particles in the instance's own system, so drops from other emitters cannot
    // affect the result.
    static double Particles(QBObjectBase* o) {
        Local system, n;
        Object_GetVar(o, Variable_FindSlotId("part_system"), ARRAY_NO_INDEX, &system.v);
        CallBuiltin("part_particles_count", n, system);
        return n.Real();
    }
};

TEST_F(WaterAndMistTest, ADropFallsWhenTheCountdownRunsOutAsTheParticleSettingAllows) {
    QBObjectBase* drops = Make(kDrops, 300, 100);
    EXPECT_GE(Get(drops, "drop_t"), 30);
    EXPECT_LE(Get(drops, "drop_t"), 90);
    const struct {
        // A setting of 0.5 still gives one whole drop and 0 gives none, though the countdown
        // restarts in each case.
        double setting, drops;
    } kCases[] = {{0, 0}, {0.5, 1}, {1, 1}};
    for (const auto& c : kCases) {
        SetParticles(c.setting);
        Local out, system;
        Object_GetVar(drops, Variable_FindSlotId("part_system"), ARRAY_NO_INDEX, &system.v);
        // Drops from the previous case would still be alive and counted, so the system is emptied
        // first.
        CallBuiltin("part_particles_clear", out, system);
        Set(drops, "drop_t", 0.5);
        Run(qvl_Object_o_env_Waterdrops_Step_0, drops);
        EXPECT_EQ(Particles(drops), c.drops) << c.setting;
        EXPECT_GE(Get(drops, "drop_t"), 15) << "a fresh countdown, the remainder dropped";
        EXPECT_LE(Get(drops, "drop_t"), 75);
    }
}

TEST_F(WaterAndMistTest, AMistBandWrapsWithinOneWidthAndOneWithoutAWidthDrawsNothing) {
    QBObjectBase* mist = Make(kMist, 0, 100);
    EXPECT_EQ(Get(mist, "depth"), -450);
    const double w = Get(mist, "sprite_width");
    ASSERT_GT(w, 0);
    // The Draw event also moves the band, by 0.33 here: w - 0.1 + 0.33 passes the width by 0.23,
    // and that remainder is kept. Going left, 0.1 - 0.33 gives -0.23.
    Set(mist, "x", w - 0.1);
    Run(qvl_Object_o_evn_Mist_Draw_0, mist);
    EXPECT_NEAR(Get(mist, "x"), 0.23, 1e-4);
    Set(mist, "spd", -0.33);
    Set(mist, "x", 0.1);
    Run(qvl_Object_o_evn_Mist_Draw_0, mist);
    EXPECT_NEAR(Get(mist, "x"), -0.23, 1e-4) << "a leftward band stays left of 0";
    // Without a sprite there is no width to wrap by. The band must then keep its place and raise
    // no exception, also when drawn again.
    Set(mist, "sprite_index", -1);
    Run(qvl_Object_o_evn_Mist_Draw_0, mist);
    Run(qvl_Object_o_evn_Mist_Draw_0, mist);
    EXPECT_FALSE(Exception_IsPending());
    EXPECT_NEAR(Get(mist, "x"), -0.23, 1e-4) << "nothing drawn, nothing moved";
}

TEST_F(WaterAndMistTest, WaterfallsSizeThemselvesByTheRoomAndScrollTheirWater) {
    QBObjectBase* back = Make(kBackFall, 100, 0);
    // One random scale sets the whole look of the fall. For k = 0.5 the depth is 79.5, the alpha
    // 0.5 and the colour halfway from teal to white; for k = 0.33 the alpha stops at its floor of
    // 0.45.
    const double k = Get(back, "image_xscale");
    EXPECT_GE(k, 0.33);
    EXPECT_LE(k, 1);
    // The room is 800 high, so 50 lengths of 16 fill it and one more is added, 51 in all.
    EXPECT_EQ(Get(back, "image_yscale"), 800.0 / 16 + 1);
    EXPECT_NEAR(Get(back, "depth"), 72 + k * 15, 1e-4);
    EXPECT_NEAR(Get(back, "image_alpha"), std::max(k, 0.45), 1e-6);
    Local teal;
    CallBuiltin("merge_colour", teal, 8421376.0, 16777215.0, k);
    EXPECT_EQ(Get(back, "color"), teal.Real());
    Set(back, "image_yscale", 3);
    Run(qvl_Object_o_env_Waterfall_back_Create_0, back);
    EXPECT_EQ(Get(back, "image_yscale"), 3) << "a placed length is kept";
    // The scroll offset goes up by 1 and wraps at 16: 14, 15, 0.
    Set(back, "yoff", 14);
    Set(main_, "VW_X", 200);
    Run(qvl_Object_o_env_Waterfall_back_Step_0, back);
    EXPECT_EQ(Get(back, "yoff"), 15);
    Run(qvl_Object_o_env_Waterfall_back_Step_0, back);
    EXPECT_EQ(Get(back, "yoff"), 0);
    // Two steps ran with the view at 200, yet the shift appears once: x is worked out from the
    // placed position each time, not added to the last x.
    EXPECT_NEAR(Get(back, "x"), 100 + Get(back, "xoff") * 200, 1e-3);

    QBObjectBase* front = Make(kFrontFall, 100, 0);
    EXPECT_EQ(Get(front, "yscale"), 800.0 / 32 + 1);
    EXPECT_EQ(Get(front, "image_yscale"), Get(front, "yscale"));
    EXPECT_EQ(Get(front, "depth"), -490);
    // The front water moves 2 a step and wraps at 32. Starting from -3 it passes through the
    // negative values unwrapped, -1, 1, 3, while 30 + 2 reaches 32 and returns to 0.
    Set(front, "yoff", -3);
    const double expected[] = {-1, 1, 3};
    for (double e : expected) {
        Run(qvl_Object_o_env_Waterfall_front_Step_0, front);
        EXPECT_EQ(Get(front, "yoff"), e);
    }
    Set(front, "yoff", 30);
    Run(qvl_Object_o_env_Waterfall_front_Step_0, front);
    EXPECT_EQ(Get(front, "yoff"), 0);
}

}  // namespace

}  // namespace scenery_plants_lights_test
