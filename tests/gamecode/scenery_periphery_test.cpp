// The periphery scenery's behaviour: the waterfall column's weight on the player, the front
// waterfall's scroll, parallax and splashes into its pool, the water tube's grow and shrink and
// its creature's float, the light shaft's shape, breath and motes, the foreground grass's palette
// row and the dark aura's pulse. What they draw is checked on the GL device
// (scenery_periphery_draw_gl_test.cpp).
#include <cmath>
#include <vector>

#include "io/input_state.h"
#include "option/header.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "scenery_support.h"

namespace scenery_periphery_test {

namespace {

using gametest::SceneryTest;

// The object indexes are held as doubles because they also go through Local into builtins such as
// instance_destroy, which take script numbers.
constexpr double kColumn = game_asset::object_o_Water_Fall;
constexpr double kCurtain = game_asset::object_o_env_Waterfall_front_water;
constexpr double kTube = game_asset::object_o_env_watertube;
constexpr double kCreature = game_asset::object_o_env_watertube_creature;
constexpr double kShaft = game_asset::object_o_rm_light_volumetric;
constexpr double kGrass = 160;
constexpr double kAura = game_asset::object_o_env_DarkAura;
constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;

// Shared ground for the fixtures below: one helper sets the particle setting that the events read,
// one looks into an emitter's live particle list, and one empties a system. A burst test calls
// them in that order around a step: set the amount, clear, run the event, then count.
class PeripheryTest : public SceneryTest {
protected:
    // Follows the global Settings to its VISUAL member and writes the amount into that nested
    // object itself, so events run afterwards see it. The kinds of the two values are not checked,
    // so both objects must already exist. The tests use 1 for bursts with droplets or motes and 0
    // for none.
    static void SetParticles(double amount) {
        Local settings, visual, v(amount);
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("particles"), ARRAY_NO_INDEX, &v.v);
    }
    // The particles of the emitter held by o.emitters (an array member when i >= 0).
    static const std::vector<CParticle>& Emitted(QBObjectBase* o, const char* system, const char* emitter,
                                                 int32_t i = -1) {
        // Static because the function returns a reference: the empty list has to outlive the call.
        // A missing emitter therefore reads like an emitter without particles, and a test that
        // expects 0 particles needs another check if the emitter's existence matters.
        static const std::vector<CParticle> kNone;
        const double s = Get(o, system);
        const double e = i < 0 ? Get(o, emitter) : Element(o, emitter, i);
        // The ids are script numbers, hence the casts. The list returned is the emitter's own, not
        // a copy, so a reference kept by a test changes with the next burst or clear; read it
        // before running another step.
        const CParticleEmitter* found =
            ParticleEmitter_Get(static_cast<int32_t>(s), static_cast<int32_t>(e));
        return found != nullptr ? found->particles : kNone;
    }
    // Empties the whole system, all its emitters included, so that the counts taken after a step
    // belong to that step's burst.
    static void ClearParticles(QBObjectBase* o, const char* system) {
        Local out, s(Get(o, system));
        CallBuiltin("part_particles_clear", out, s);
    }
};

// ---- Waterfall column ----------------------------------------------------------------------

class ColumnTest : public PeripheryTest {
protected:
    // A column 16 x 160 at (100, 100) and a player whose box is the 16-pixel block at (px, py).
    void Place(double px, double py) {
        // Each call makes a new column and a new player and removes nothing. A test that places
        // more than once has to destroy the earlier pair itself, or they would still be in the
        // room for the next case.
        column_ = Make(kColumn, 100, 100);
        Set(column_, "image_yscale", 10);
        MakePlayer(px, py);
        Set(player_, "mask_index", kBlockSprite);
    }
    QBObjectBase* column_ = nullptr;
};

// The player's box is 16 pixels wide, which decides the edge cases: at x 85 it covers 85-100 and
// misses the inner box, at 86 it covers 86-101 and reaches its first column. Likewise y 100 covers
// 100-115, just above 116, and y 244 starts just below 243.
TEST_F(ColumnTest, OnlyAPlayerMovingThroughTheInnerBoxIsWeighedDown) {
    // The column covers x 100-115 and y 100-259; its inner box x 101-114, y 116-243.
    const struct {
        // Where the column acts, after is speed plus 0.2 whatever the direction: -3 becomes -2.8
        // and 2 becomes 2.2. In the other rows the two are equal.
        double px, py, speed, after;
        const char* what;
    } kCases[] = {
        {100, 150, 0, 0, "standing inside: left alone"},
        {100, 150, -3, -2.8, "rising: slowed"},
        {100, 150, 2, 2.2, "falling: sped up"},
        {100, 100, 2, 2, "within the top 16 pixels"},
        {100, 244, 2, 2, "within the bottom 16 pixels"},
        {85, 150, 2, 2, "touching only the leftmost pixel column"},
        {115, 150, 2, 2, "touching only the rightmost pixel column"},
        {86, 150, 2, 2.2, "one pixel further in from the left"},
    };
    for (const auto& c : kCases) {
        Place(c.px, c.py);
        Set(player_, "yspd", c.speed);
        Run(qvl_Object_o_Water_Fall_Step_0, column_);
        EXPECT_NEAR(Get(player_, "yspd"), c.after, 1e-9) << c.what;
        Local out;
        // Both instances are destroyed and then taken out of the room, so the next case meets
        // nothing but the pair it places.
        CallBuiltin("instance_destroy", out, Local(obj::o_Player_Rora));
        CallBuiltin("instance_destroy", out, Local(kColumn));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(ColumnTest, EveryStepInsideAddsAgainAndTheColumnBobs) {
    Place(100, 150);
    EXPECT_EQ(Get(column_, "depth"), -45);
    EXPECT_EQ(Element(column_, "colors", 0), 8421376);
    EXPECT_EQ(Element(column_, "colors", 1), 16711680);
    // Starting at -1.1, steps of 0.2 go from -0.1 to 0.1 and miss 0. A speed that landed on 0
    // would stop being changed, and the sum of ten steps would not come out.
    Set(player_, "yspd", -1.1);
    for (int i = 0; i < 10; ++i) Run(qvl_Object_o_Water_Fall_Step_0, column_);
    EXPECT_NEAR(Get(player_, "yspd"), 0.9, 1e-9) << "ten steps of 0.2";
    // A player whose speed comes to 0 at the top of its jump is standing, as far as the
    // column can tell: it is left there.
    Set(player_, "yspd", -0.2);
    // The first step brings -0.2 to 0, the second finds a speed of 0 and adds nothing. Had it
    // added again, the result would be 0.2.
    Run(qvl_Object_o_Water_Fall_Step_0, column_);
    Run(qvl_Object_o_Water_Fall_Step_0, column_);
    EXPECT_NEAR(Get(player_, "yspd"), 0, 1e-9);
    // The step counts y_time up to 180 before it takes the offset, so the crest is read after a
    // single step.
    Set(column_, "y_time", 179);
    Run(qvl_Object_o_Water_Fall_Step_0, column_);
    EXPECT_DOUBLE_EQ(Get(column_, "y_off"), 2) << "the top of the bob at step 180";
}

// ---- Front waterfall ending in water -----------------------------------------------------------

class CurtainTest : public PeripheryTest {
protected:
    // A pool from (0, 136), 320 x 64, then a curtain (16 x 32) at (100, 100): its foot's row
    // (131) plus 9 lies in the pool.
    void Place(bool withPool = true) {
        // The pool has to exist before the curtain, since the curtain looks for its water while it
        // is being created. Scales 20 and 4 on a 16-pixel block give the 320 x 64 pool.
        if (withPool) {
            pool_ = Make(obj::o_Block_Water, 0, 136);
            Set(pool_, "image_xscale", 20);
            Set(pool_, "image_yscale", 4);
        }
        curtain_ = Make(kCurtain, 100, 100);
    }
    void StepCurtain(int n = 1) {
        for (int i = 0; i < n; ++i) Run(qvl_Object_o_env_Waterfall_front_water_Step_0, curtain_);
    }
    // The pool's surface line, where the splashes land.
    double Line() const { return Get(pool_, "y") + Get(pool_, "y_off"); }
    QBObjectBase* pool_ = nullptr;
    QBObjectBase* curtain_ = nullptr;
};

// Several starting values are random, so they are checked by range; yoff must be a whole number as
// well, which the comparison with its floor shows.
TEST_F(CurtainTest, CreateLinksThePoolBelowTheFootAndStartsAtRandom) {
    Place();
    EXPECT_EQ(Get(curtain_, "water_linked"), Get(pool_, "id"));
    EXPECT_EQ(Get(curtain_, "depth"), -490);
    EXPECT_EQ(Get(curtain_, "yoff_water"), 6);
    EXPECT_GE(Get(curtain_, "xoff"), 0.075);
    EXPECT_LE(Get(curtain_, "xoff"), 0.15);
    EXPECT_GE(Get(curtain_, "yoff"), -32);
    EXPECT_LE(Get(curtain_, "yoff"), 0);
    EXPECT_EQ(Get(curtain_, "yoff"), std::floor(Get(curtain_, "yoff")));
    EXPECT_GE(Get(curtain_, "t_particles"), 0);
    EXPECT_LE(Get(curtain_, "t_particles"), 4);
    EXPECT_TRUE(Flag(curtain_, "end_in_water"));
}

TEST_F(CurtainTest, TheScrollKeepsItsSignUntilItWrapsAndTheCurtainMovesAgainstTheCamera) {
    Place();
    // A fixed odd start replaces the random one. At 2 a step, 31 steps lead from -31 to 31 and the
    // 32nd gives 33, whose remainder by 32 is 1. Negative values keep their sign, so -29 is not
    // turned into 3.
    Set(curtain_, "yoff", -31);
    std::vector<double> seen;
    for (int i = 0; i < 32; ++i) {
        StepCurtain();
        seen.push_back(Get(curtain_, "yoff"));
    }
    std::vector<double> expected;
    for (double v = -29; v <= 31; v += 2) expected.push_back(v);
    expected.push_back(1);
    EXPECT_EQ(seen, expected) << "-29 ... -1, 1 ... 31, then 33 wraps to 1";

    // The camera's position times xoff is taken off the place the curtain was given: 100 - 2000 *
    // 0.1 = -100. xoff is random at creation, so it is fixed first.
    Set(main_, "VW_X", 2000);
    Set(curtain_, "xoff", 0.1);
    StepCurtain();
    EXPECT_NEAR(Get(curtain_, "x"), 100 - 200, 1e-9) << "200 pixels left of where it was placed";
}

TEST_F(CurtainTest, BurstsLandWhereTheWaterMeetsThePoolAndEveryThirdSounds) {
    Place();
    SetParticles(1);
    ClearParticles(pool_, "part_system");
    // At 3 the very next step bursts. Without this the random start of the count would decide when
    // the burst comes.
    Set(curtain_, "t_particles", 3);
    Set(curtain_, "sfx_t", 0);
    StepCurtain();
    const double line = Line();
    // Emitter 0 holds the droplets and emitter 1 the spray. Both are centred on x 116: the
    // droplets within 8 pixels of it, the spray within 24.
    const auto& droplets = Emitted(pool_, "part_system", "part_emitter", 0);
    const auto& spray = Emitted(pool_, "part_system", "part_emitter", 1);
    ASSERT_GE(droplets.size(), 4u);
    EXPECT_LE(droplets.size(), 8u);
    for (const CParticle& p : droplets) {
        EXPECT_GE(p.x, 108);
        EXPECT_LE(p.x, 124);
        EXPECT_GE(p.y, line + 4 - 1e-3);
        EXPECT_LE(p.y, line + 6 + 1e-3);
    }
    ASSERT_EQ(spray.size(), 1u);
    EXPECT_GE(spray[0].x, 92);
    EXPECT_LE(spray[0].x, 140);
    EXPECT_NEAR(spray[0].y, line + 5, 1e-3);
    EXPECT_EQ(Get(curtain_, "sfx_t"), 1);
    EXPECT_LE(Get(curtain_, "t_particles"), 4) << "the next burst 1 to 4 steps later";

    // The third burst sounds and starts the count again.
    Set(curtain_, "sfx_t", 2);
    // The burst before this one set the count to a new random value, so it has to be put back to 3
    // for this step to burst too.
    Set(curtain_, "t_particles", 3);
    StepCurtain();
    EXPECT_EQ(Get(curtain_, "sfx_t"), 0);

    // With the particle setting at 0 the droplets are none, the one spray particle still comes.
    SetParticles(0);
    // The particles of the earlier bursts are still in the emitters, because nothing here ages
    // them. Without the clear, neither the 0 nor the 1 below would hold.
    ClearParticles(pool_, "part_system");
    Set(curtain_, "t_particles", 3);
    StepCurtain();
    EXPECT_EQ(Emitted(pool_, "part_system", "part_emitter", 0).size(), 0u);
    EXPECT_EQ(Emitted(pool_, "part_system", "part_emitter", 1).size(), 1u);
}

TEST_F(CurtainTest, AnInvisibleCurtainStillSplashesButNeitherScrollsNorFollowsTheCamera) {
    Place();
    SetParticles(1);
    SetFlag(curtain_, "visible", false);
    Set(main_, "VW_X", 500);
    // Taken after the camera has moved but before the step. With xoff between 0.075 and 0.15, a
    // curtain that followed the camera would shift by 37.5 to 75 pixels, so a wrong move could not
    // pass unnoticed.
    const double x = Get(curtain_, "x"), yoff = Get(curtain_, "yoff"), t = Get(curtain_, "t");
    ClearParticles(pool_, "part_system");
    Set(curtain_, "t_particles", 3);
    StepCurtain();
    EXPECT_EQ(Get(curtain_, "x"), x);
    EXPECT_EQ(Get(curtain_, "yoff"), yoff);
    EXPECT_EQ(Get(curtain_, "t"), t);
    // The foot's bob has its own counter, t_water, apart from t, which stands still while the
    // curtain is invisible.
    EXPECT_EQ(Get(curtain_, "t_water"), 1) << "the foot still bobs";
    EXPECT_EQ(Emitted(pool_, "part_system", "part_emitter", 1).size(), 1u);
    EXPECT_EQ(Get(curtain_, "sfx_t"), 1);
}

TEST_F(CurtainTest, WithoutAPoolTheBurstsAreSkippedAndTheRhythmGoesOn) {
    Place(false);
    // -4 is the script language's "noone", the value of a link to no instance.
    EXPECT_EQ(Get(curtain_, "water_linked"), -4);
    Set(curtain_, "t_particles", 3);
    StepCurtain();
    EXPECT_EQ(Get(curtain_, "sfx_t"), 1);
    // One step moves the bob by half a degree: 6 + 2 * sin(0.5 degrees), about 6.017.
    EXPECT_DOUBLE_EQ(Get(curtain_, "yoff_water"), 6 + 2 * std::sin(0.5 * M_PI / 180));
}

// ---- Water tube and its creature ---------------------------------------------------------------

class TubeTest : public PeripheryTest {
protected:
    // The world's data file is a released game's (debug_mode false); the resize keys act only
    // in a debug run, so these tests run as one unless they say otherwise.
    static void DebugRun(bool on) { const_cast<GameHeader&>(Header_Get()).debuggerOff = on ? 0 : 1; }
    void SetUp() override {
        PeripheryTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the tube is made in a world that may not be ready.
        if (HasFatalFailure()) return;
        savedDebuggerOff_ = Header_Get().debuggerOff;
        DebugRun(true);
        tube_ = Make(kTube, 200, 300);
        Set(tube_, "image_yscale", 40);
        // Make has already run Create once, before the height was set. The second run takes the
        // size from the scale of 40.
        Run(qvl_Object_o_env_watertube_Create_0, tube_);
    }
    void TearDown() override {
        const_cast<GameHeader&>(Header_Get()).debuggerOff = savedDebuggerOff_;
        // Drops key presses that a test left behind, so they do not reach the next one.
        IO_Clear();
        PeripheryTest::TearDown();
    }
    void StepTube() {
        Run(qvl_Object_o_env_watertube_Step_0, tube_);
        // A press lasts for one step, as in a frame of the game. If it stayed, a tube that had
        // finished growing and gone idle would read the same key again and start over.
        IO_State().keys.pressed.fill(0);
    }
    QBObjectBase* tube_ = nullptr;
    // Starts at 1, the released game's value, because TearDown writes it back even when SetUp
    // stopped before saving the real one.
    uint8_t savedDebuggerOff_ = 1;
};

TEST_F(TubeTest, CreateTakesItsSizeFromItsHeight) {
    EXPECT_EQ(Get(tube_, "size"), 40);
    EXPECT_EQ(Get(tube_, "size_to"), 40);
    EXPECT_EQ(Get(tube_, "state"), 3);
    EXPECT_EQ(Get(tube_, "depth"), 13);
    EXPECT_EQ(Get(tube_, "image_alpha"), 0.5);
    EXPECT_EQ(Get(tube_, "image_blend"), 0xFFFF00) << "cyan: green and blue full";
    EXPECT_EQ(Get(tube_, "surf_tex"), -1);
}

// The step that reads the key changes the state and the target but not the size. After it the size
// rises by 0.5 a step: 10 + 107 * 0.5 = 63.5, and the 108th step reaches 64 and goes idle at once.
// Halves are exact in binary, so EXPECT_EQ is sound here.
TEST_F(TubeTest, AGrowFromTenReaches64OnTheStep108) {
    Set(tube_, "size", 10);
    PlayerTest::Press(97);
    StepTube();
    EXPECT_EQ(Get(tube_, "state"), 27);
    EXPECT_EQ(Get(tube_, "size_to"), 64);
    for (int i = 1; i <= 107; ++i) StepTube();
    EXPECT_EQ(Get(tube_, "state"), 27);
    EXPECT_EQ(Get(tube_, "size"), 63.5);
    StepTube();
    EXPECT_EQ(Get(tube_, "size"), 64);
    EXPECT_EQ(Get(tube_, "image_yscale"), 64);
    EXPECT_EQ(Get(tube_, "state"), 3);
}

// The size falls by 0.16 a step: 1 - 7 * 0.16 = -0.12. That value below 0 lasts for one step, with
// the state still 28; the eighth step sets the size to exactly 0 and goes idle.
TEST_F(TubeTest, AShrinkFromOneOvershootsOnceAndEndsOnItsEighthStep) {
    Set(tube_, "size", 1);
    PlayerTest::Press(96);
    StepTube();
    ASSERT_EQ(Get(tube_, "state"), 28);
    const double expected[] = {0.84, 0.68, 0.52, 0.36, 0.2, 0.04, -0.12, 0};
    for (int i = 0; i < 8; ++i) {
        StepTube();
        EXPECT_NEAR(Get(tube_, "size"), expected[i], 1e-9) << "step " << i + 1;
        EXPECT_EQ(Get(tube_, "state"), i < 7 ? 28 : 3) << "step " << i + 1;
    }
    EXPECT_EQ(Get(tube_, "image_yscale"), 0);
}

TEST_F(TubeTest, KeysAreReadOnlyWhenIdleAndTheGrowWinsATie) {
    PlayerTest::Press(97);
    StepTube();
    ASSERT_EQ(Get(tube_, "state"), 27);
    PlayerTest::Press(96);
    StepTube();
    EXPECT_EQ(Get(tube_, "state"), 27) << "a shrink key during a grow does nothing";
    EXPECT_EQ(Get(tube_, "size_to"), 64);

    // The state is put back to idle by hand instead of stepping through the whole grow, so that
    // both keys are read in the same step.
    Set(tube_, "state", 3);
    PlayerTest::Press(96);
    PlayerTest::Press(97);
    StepTube();
    EXPECT_EQ(Get(tube_, "state"), 27);
    EXPECT_EQ(Get(tube_, "size_to"), 64);
}

TEST_F(TubeTest, InAReleasedGameTheKeysDoNothing) {
    DebugRun(false);
    for (const int key : {96, 97}) {
        PlayerTest::Press(key);
        StepTube();
        EXPECT_EQ(Get(tube_, "state"), 3) << key;
        EXPECT_EQ(Get(tube_, "size_to"), 40) << key;
    }
}

// The step that passes 32 leaves the value above it: 31.95 + 0.12 = 32.07. The next one sets 0,
// neither carrying over the 0.07 nor adding yspd.
TEST_F(TubeTest, TheHighlightScrollRestartsAfterPassing32) {
    Set(tube_, "yoff", 31.95);
    Set(tube_, "yspd", 0.12);
    StepTube();
    EXPECT_NEAR(Get(tube_, "yoff"), 32.07, 1e-9);
    StepTube();
    EXPECT_EQ(Get(tube_, "yoff"), 0);
}

TEST_F(TubeTest, TheCreatureFloatsFourPixelsByItsOwnWave) {
    QBObjectBase* c = Make(kCreature, 50, 80);
    EXPECT_EQ(Get(c, "depth"), 12);
    const double f = Get(c, "f");
    // f holds the id of a builtin function, dsin or dcos, and which one a creature gets differs
    // between creatures. The test accepts either here and then sets each in turn.
    const double kDsin = bi::dsin.id, kDcos = bi::dcos.id;
    EXPECT_TRUE(f == kDsin || f == kDcos) << f;
    const struct {
        double wave, y;
    } kCases[] = {{kDcos, 84}, {kDsin, 80}};
    for (const auto& k : kCases) {
        Set(c, "f", k.wave);
        // The step counts t to 360 without wrapping it. There the cosine is 1 and gives 80 + 4 =
        // 84, while the sine is 0 and leaves the creature at 80.
        Set(c, "t", 359);
        Run(qvl_Object_o_env_watertube_creature_Step_0, c);
        EXPECT_EQ(Get(c, "t"), 360);
        EXPECT_NEAR(Get(c, "y"), k.y, 1e-9);
    }
    Set(c, "f", kDsin);
    Set(c, "t", 89);
    Run(qvl_Object_o_env_watertube_creature_Step_0, c);
    EXPECT_NEAR(Get(c, "y"), 84, 1e-9) << "the wave's crest";
}

// ---- Volumetric light shaft ----------------------------------------------------------------------

class ShaftTest : public PeripheryTest {
protected:
    static std::vector<double> Numbers(QBObjectBase* o, const char* name, int32_t n) {
        std::vector<double> out;
        for (int32_t i = 0; i < n; ++i) out.push_back(Element(o, name, i));
        return out;
    }
};

// Both edges are centred on x 200: the top 8 pixels to each side (192, 208), the foot 24 (176,
// 224). The foot lies at 100 + 216 = 316. xx and qb list the two top corners first, then the two
// at the foot.
TEST_F(ShaftTest, ThePresetsMakeA16To48PixelTrapezoid216High) {
    QBObjectBase* s = Make(kShaft, 200, 100);
    EXPECT_EQ(Numbers(s, "xx", 4), (std::vector<double>{192, 208, 176, 224}));
    EXPECT_EQ(Numbers(s, "qb", 4), (std::vector<double>{100, 100, 316, 316}));
    EXPECT_EQ(Numbers(s, "color", 2), (std::vector<double>{4278234367.0, 0}));
    EXPECT_EQ(Get(s, "depth"), -500);
    EXPECT_EQ(Get(s, "alpha"), 0.25);
    EXPECT_EQ(Alarm(s, 0), 1);
    EXPECT_GE(Get(s, "alpha_t"), 0);
    EXPECT_LT(Get(s, "alpha_t"), 360);
    // The opacity it draws at, alpha + alpha_offset / 3, stays within 0.15 to 0.35.
    double low = 1, high = 0;
    // The offset swings by 0.3, a third of which is 0.1, so the opacity runs from 0.15 to 0.35.
    // The phase starts at a random point, and the steps need not land exactly on the crest, hence
    // the wider tolerance on the two extremes.
    for (int i = 0; i < 360; ++i) {
        Run(qvl_Object_o_rm_light_volumetric_Step_0, s);
        const double breath = Get(s, "alpha_offset");
        EXPECT_NEAR(breath, 0.3 * std::sin(Get(s, "alpha_t") * M_PI / 180), 1e-9);
        low = std::min(low, 0.25 + breath / 3);
        high = std::max(high, 0.25 + breath / 3);
    }
    EXPECT_NEAR(low, 0.15, 1e-3);
    EXPECT_NEAR(high, 0.35, 1e-3);
}

TEST_F(ShaftTest, RoomPresetsShapeItAndASlantMovesTheFootAndItsMotes) {
    SetParticles(1);
    // The presets as a room's instance code sets them, then Create again.
    QBObjectBase* s = Make(kShaft, 300, 50);
    Set(s, "top_width", 40);
    Set(s, "bottom_width", 80);
    Set(s, "light_length", 128);
    Set(s, "bottom_xoff", 10);
    SetFlag(s, "is_foreground", false);
    // Make has already run Create, and the second run stores new ids over the old ones. Without
    // the clean-up first, nothing would hold the earlier emitter and type any more.
    Run(qvl_Object_o_rm_light_volumetric_CleanUp_0, s);  // the first Create's emitter and type
    Run(qvl_Object_o_rm_light_volumetric_Create_0, s);
    // The top is 300 plus and minus 20. The foot is 80 wide and moved by 10, so it runs from 310 -
    // 40 = 270 to 310 + 40 = 350, at 50 + 128 = 178.
    EXPECT_EQ(Numbers(s, "xx", 4), (std::vector<double>{280, 320, 270, 350}));
    EXPECT_EQ(Numbers(s, "qb", 4), (std::vector<double>{50, 50, 178, 178}));
    EXPECT_EQ(Get(s, "depth"), -1);
    // The alarm moves the emitter onto the slanted foot, in a strip 4 pixels high, and then bursts
    // two motes.
    Run(qvl_Object_o_rm_light_volumetric_Alarm_0, s);
    const CParticleEmitter* e =
        ParticleEmitter_Get(static_cast<int32_t>(Get(s, "light_ps")), static_cast<int32_t>(Get(s, "light_e")));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->xMin, 270);
    EXPECT_EQ(e->xMax, 350);
    EXPECT_EQ(e->yMin, 178);
    EXPECT_EQ(e->yMax, 182);
    EXPECT_EQ(e->particles.size(), 2u);
}

TEST_F(ShaftTest, AParticleSettingOf0BurstsNoMotesAndStillReArms) {
    QBObjectBase* s = Make(kShaft, 200, 100);
    SetParticles(0);
    Run(qvl_Object_o_rm_light_volumetric_Alarm_0, s);
    EXPECT_EQ(Emitted(s, "light_ps", "light_e").size(), 0u);
    EXPECT_GE(Alarm(s, 0), 15) << "a quarter to three quarters of a second at 60";
    EXPECT_LE(Alarm(s, 0), 45);
    const CParticleEmitter* e =
        ParticleEmitter_Get(static_cast<int32_t>(Get(s, "light_ps")), static_cast<int32_t>(Get(s, "light_e")));
    // Emitted also reports 0 for a missing emitter, so this is the check that the emitter is
    // there.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->yMin, 316) << "the emitter is still moved to the foot";
}

TEST_F(ShaftTest, EndingTheShaftFreesItsEmitterAndItsMoteType) {
    QBObjectBase* s = Make(kShaft, 200, 100);
    // The ids are read while the shaft still exists; they are needed after it is gone. The mote
    // type is looked up by its id alone, apart from any system, so freeing the emitter would not
    // free it.
    const auto system = static_cast<int32_t>(Get(s, "light_ps"));
    const auto emitter = static_cast<int32_t>(Get(s, "light_e"));
    const auto type = static_cast<int32_t>(Get(s, "light_p"));
    ASSERT_TRUE(ParticleEmitter_Exists(system, emitter));
    ASSERT_NE(ParticleType_Get(type), nullptr);
    Local out;
    CallBuiltin("instance_destroy", out, Local(kShaft));
    room_->RemoveMarkedInstances(false);
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    EXPECT_EQ(ParticleType_Get(type), nullptr) << "one type per shaft would pile up with every room visit";
}

// ---- Foreground grass and dark aura ------------------------------------------------------------

class GrassAndAuraTest : public PeripheryTest {};

TEST_F(GrassAndAuraTest, ATuftStartsNearWherePlacedWithoutAPalette) {
    // Twenty tufts are made because place, frame, angle and mirroring are random; a single one
    // could fall within the ranges by luck.
    for (int i = 0; i < 20; ++i) {
        QBObjectBase* g = Make(kGrass, 100, 200);
        EXPECT_LE(std::fabs(Get(g, "x") - 100), 4);
        EXPECT_LE(std::fabs(Get(g, "y") - 200), 2);
        EXPECT_EQ(Get(g, "xstart"), 100);
        EXPECT_EQ(Get(g, "ystart"), 200);
        const double frame = Get(g, "image_index");
        EXPECT_TRUE(frame >= 0 && frame <= 11 && frame == std::floor(frame)) << frame;
        // The widest starting angle is 12.5 * sin(22 degrees), about 4.68 degrees to either side.
        EXPECT_LE(std::fabs(Get(g, "base_angle")), 12.5 * std::sin(22 * M_PI / 180) + 1e-9);
        EXPECT_EQ(std::fabs(Get(g, "image_xscale")), 1);
        EXPECT_EQ(Get(g, "depth"), -102);
        EXPECT_EQ(Get(g, "SAMPLER"), -1);
        EXPECT_EQ(Get(g, "TEX"), -1);
        EXPECT_EQ(Get(g, "cmap_colours"), 64);
    }
}

// The remainder keeps the sign of the row: 70 gives 6, -70 gives -6 and not 58. u_normal is the
// wrapped row over the 64 rows, so 6 becomes 0.09375.
TEST_F(GrassAndAuraTest, PaletteRowsWrapAfter64AndANegativeRowKeepsItsSign) {
    const struct {
        double row, wrapped;
    } kCases[] = {{70, 6}, {64, 0}, {5, 5}, {-70, -6}};
    for (const auto& c : kCases) {
        QBObjectBase* g = Make(kGrass, 0, 0);
        Set(g, "cmap_row_index", c.row);
        Run(qvl_Object_o_env_fg_grass_Alarm_0, g);
        EXPECT_EQ(Get(g, "cmap_row_index"), c.wrapped) << c.row;
        EXPECT_DOUBLE_EQ(Get(g, "u_normal"), c.wrapped / 64) << c.row;
    }
}

TEST_F(GrassAndAuraTest, TheOverlayHandsTheRowOnlyInARoomWithTheMainTileLayer) {
    Local made, rows;
    QBObjectBase* g = Make(kGrass, 0, 0);
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kOverlay);
    QBObjectBase* overlay = Instance_Of(made.v);
    ASSERT_NE(overlay, nullptr);
    // The row handed over is the first entry; the zeros after it would show if another one were
    // taken.
    MakeArray(rows, {7, 0, 0, 0, 0});
    Object_SetVar(overlay, Variable_FindSlotId("tile_cmap_index"), ARRAY_NO_INDEX, &rows.v);
    Run(qvl_Object_o_PostProcess_Overlay_Alarm_0, overlay);
    EXPECT_EQ(Alarm(g, 0), -1) << "no \"TILES_MAIN\": the tuft is never given a palette";
    TileLayer("TILES_MAIN", 100, 10, 10);
    Run(qvl_Object_o_PostProcess_Overlay_Alarm_0, overlay);
    // The overlay stores the row and sets the tuft's alarm to 1, leaving the palette set-up to the
    // tuft's own alarm event.
    EXPECT_EQ(Alarm(g, 0), 1);
    EXPECT_EQ(Get(g, "cmap_row_index"), 7);
}

TEST_F(GrassAndAuraTest, TuftsSwayAndAurasCountTheirPhase) {
    QBObjectBase* g = Make(kGrass, 0, 0);
    Set(g, "base_angle", 2);
    // A step adds 0.25 to t, so this one lands on 90, where the sine is 1: 2 + 12.5 = 14.5.
    Set(g, "t", 89.75);
    Run(qvl_Object_o_env_fg_grass_Step_0, g);
    EXPECT_EQ(Get(g, "t"), 90);
    EXPECT_NEAR(Get(g, "image_angle"), 14.5, 1e-9);
    QBObjectBase* a = Make(kAura, 100, 200);
    EXPECT_EQ(Get(a, "depth"), -46);
    const double t = Get(a, "t");
    EXPECT_TRUE(t >= 0 && t <= 360 && t == std::floor(t)) << t;
    Run(qvl_Object_o_env_DarkAura_Step_0, a);
    EXPECT_EQ(Get(a, "t"), t + 1);
}

}  // namespace

}  // namespace scenery_periphery_test
