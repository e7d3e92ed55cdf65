// The small effects of the data file: the save point's sparks (their trail particle rate at
// any setting, the vanishing and the wait before they go, the emitter freed), the dust puffs
// (settling onto a surface, pushed out of it at most 16 times a step), the background debris
// (rising, bouncing and its sound's rules, resting and fading) and the souls-realm threshold
// (its timing, the falling figure and the event it starts, with or without a player).
#include <string>

#include "effects_support.h"
#include "objects.h"

namespace periphery_effects_test {

namespace {

constexpr double kSaveParticle = game_asset::object_o_vfx_save_particle;
constexpr double kLandPuff = game_asset::object_o_vfx_smoke_land;
constexpr double kRoofPuff = game_asset::object_o_vfx_smoke_roof;
constexpr double kDebris = game_asset::object_o_vfx_debris_back;
constexpr double kThreshold = game_asset::object_o_vfx_threshold_souls_realm;
constexpr double kFigure = 164;  // the NPC figure that stands in for the player

class PeripheryEffectsTest : public gametest::EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        if (HasFatalFailure()) return;
        room_->width = 640;
        room_->height = 360;
    }
    QBObjectBase* Make(double object, double x, double y, double depth = 0) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, depth, object);
        return Instance_Of(made.v);
    }
    static void SetParticles(double factor) { Set(GlobalStruct("Settings", {"VISUAL"}), "particles", factor); }
    static bool Exists(QBObjectBase* o) {
        Local yes;
        CallBuiltin("instance_exists", yes, IdOf(o));
        return yes.Truthy();
    }
    static bool StateIs(QBObjectBase* o, double state) { return Var(o, "state") == state; }
};

// --- Save-point sparks --------------------------------------------------------------------

class SaveParticleTest : public PeripheryEffectsTest {
protected:
    void SetUp() override {
        PeripheryEffectsTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMainController();
    }
    static int32_t ParticlesIn(QBObjectBase* spark) {
        Local system, n;
        Get(spark, "part_system", system);
        CallBuiltin("part_particles_count", n, system);
        return static_cast<int32_t>(n.Real());
    }
};

// The rate is the particle setting a step, but never below one particle every 100 steps.
TEST_F(SaveParticleTest, TheTrailParticleRateFollowsTheSettingWithOneEveryHundredStepsAtLeast) {
    struct Case {
        double setting;
        int firstEmission;
    } cases[] = {{0, 100}, {0.005, 100}, {0.25, 4}, {1, 1}, {2, 1}};
    for (const Case& k : cases) {
        SetParticles(k.setting);
        QBObjectBase* spark = Make(kSaveParticle, 100, 100);
        const int32_t before = ParticlesIn(spark);
        int step = 0;
        while (ParticlesIn(spark) == before && step < 200) {
            FullStep();
            ++step;
        }
        EXPECT_EQ(step, k.firstEmission) << "setting " << k.setting;
        Local out;
        CallBuiltin("instance_destroy", out, IdOf(spark));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(SaveParticleTest, ItSpiralsOutFadingInThenOrbitsAtFullOpacity) {
    QBObjectBase* spark = Make(kSaveParticle, 100, 100);
    Set(spark, "dir", 90);  // straight up from the book, as the book sets it
    EXPECT_EQ(Var(spark, "image_alpha"), 0);
    EXPECT_TRUE(StateIs(spark, 27));
    int steps = 0;
    while (StateIs(spark, 27) && steps < 100) {
        FullStep();
        ++steps;
    }
    EXPECT_GE(steps, 40) << "0.025 a step";
    EXPECT_LE(steps, 41);
    EXPECT_TRUE(StateIs(spark, 3));
    EXPECT_EQ(Var(spark, "image_alpha"), 1);
    EXPECT_EQ(Var(spark, "dir"), 90 + steps) << "a degree a step";
    EXPECT_GE(Var(spark, "len"), 29) << "a half to two pixels a step, more while faint";
    EXPECT_LE(Var(spark, "len"), 61);
    const double len = Var(spark, "len");
    FullStep();
    EXPECT_NEAR(Var(spark, "len"), len + 0.175, 1e-9) << "orbiting drifts out slowly";
}

// Event 4 sets state 28 (a real, as the event writes it) at any time. Whichever of scale or
// opacity is spent first ends the vanishing; the spark then emits nothing and goes 2.5
// seconds later, its emitter with it.
TEST_F(SaveParticleTest, AVanishingSparkEndsWhenScaleOrOpacityIsSpentAndGoesTwoAndAHalfSecondsLater) {
    struct Case {
        double scale, alpha;
        int vanishSteps;
    } cases[] = {{0.005, 1, 1}, {1, 0.02, 2}};
    for (const Case& k : cases) {
        QBObjectBase* spark = Make(kSaveParticle, 100, 100);
        Set(spark, "state", 28.0);
        Set(spark, "scale", k.scale);
        Set(spark, "image_alpha", k.alpha);
        int steps = 0;
        while (StateIs(spark, 28) && steps < 400) {
            FullStep();
            ++steps;
        }
        EXPECT_EQ(steps, k.vanishSteps) << k.scale << " " << k.alpha;
        EXPECT_TRUE(StateIs(spark, 22));
        EXPECT_GT(Var(spark, "yoff"), 0) << "it sank a little";
        Local system, emitter, exists;
        Get(spark, "part_system", system);
        Get(spark, "part_emitter", emitter);
        const int32_t particles = ParticlesIn(spark);
        for (int i = 0; i < 149; ++i) FullStep();
        EXPECT_TRUE(Exists(spark)) << "149 steps of the 150";
        EXPECT_EQ(ParticlesIn(spark), particles) << "nothing emitted while ending";
        FullStep();
        EXPECT_EQ(Count(kSaveParticle), 0);
        CallBuiltin("part_emitter_exists", exists, system, emitter);
        EXPECT_FALSE(exists.Truthy()) << "the emitter goes with the spark";
    }
}

// --- Dust puffs ---------------------------------------------------------------------------

// A puff made above a floor settles onto it; with none within 9 pixels it stops 9 below. A
// roof puff does the same upwards under a block; a land puff also settles on a platform.
TEST_F(PeripheryEffectsTest, APuffSettlesOntoASurfaceWithinNinePixelsElseStopsNineAway) {
    struct Case {
        double object, surface, surfaceTop, surfaceBottom, expectedY;
        const char* what;
    } cases[] = {
        {kLandPuff, obj::o_Block, 105, 121, 105, "land puff on a block 5 below"},
        {kLandPuff, obj::o_Platform, 108, 124, 108, "land puff on a platform 8 below"},
        {kLandPuff, -1, 0, 0, 109, "land puff in mid-air"},
        {kLandPuff, obj::o_Block, 110, 126, 109, "land puff with the floor 10 below"},
        {kRoofPuff, obj::o_Block, 80, 96, 95, "roof puff under a block 5 above"},
        {kRoofPuff, obj::o_Platform, 80, 96, 91, "roof puff under a platform (it ignores platforms)"},
        {kRoofPuff, -1, 0, 0, 91, "roof puff in open air"},
    };
    for (const Case& k : cases) {
        QBObjectBase* surface = nullptr;
        if (k.surface >= 0) surface = MakeBoxed(0, k.surfaceTop, 160, k.surfaceBottom, k.surface);
        QBObjectBase* puff = Make(k.object, 64, 100);
        EXPECT_EQ(Var(puff, "y"), k.expectedY) << k.what;
        Local out;
        CallBuiltin("instance_destroy", out, IdOf(puff));
        if (surface != nullptr) CallBuiltin("instance_destroy", out, IdOf(surface));
        room_->RemoveMarkedInstances(false);
    }
}

// Inside a block a land puff rises half a pixel a push, at most 16 pushes a step: at time
// speed 0 the push moves nothing and the step still ends.
TEST_F(PeripheryEffectsTest, AnOverlappingPuffIsPushedAtMostSixteenTimesAStep) {
    MakeBoxed(0, 80, 160, 160, obj::o_Block);
    struct Case {
        double timespd, expectedY;
    } cases[] = {{0, 120}, {1, 112}, {0.5, 116}};
    for (const Case& k : cases) {
        SetGlobal("TIMESPD", k.timespd);
        QBObjectBase* puff = Make(kLandPuff, 64, 120);
        ASSERT_EQ(Var(puff, "y"), 120) << "made on the block";
        Local out;
        qvl_Object_o_vfx_smoke_land_Step_0(puff, puff, &out.v, 0, nullptr);
        EXPECT_EQ(Var(puff, "y"), k.expectedY) << "time speed " << k.timespd;
        EXPECT_EQ(Var(puff, "image_speed"), 0.75 * k.timespd);
        CallBuiltin("instance_destroy", out, IdOf(puff));
        room_->RemoveMarkedInstances(false);
    }
}

// --- Background debris --------------------------------------------------------------------

class DebrisTest : public PeripheryEffectsTest {
protected:
    QBObjectBase* Debris(double x, double y, double xspd, double yspd, bool collide = true) {
        Local made, yes;
        Value_SetBool(&yes.v, collide);
        AsCaller(qvl_Script_vfx_create_debris_back, made, x, y, xspd, yspd, yes);
        return Instance_Of(made.v);
    }
};

TEST_F(DebrisTest, ItFallsOnceItsVerticalSpeedTurnsDownwards) {
    struct Case {
        double yspd;
        int risingSteps;
    } cases[] = {{-0.05, 0}, {0, 0}, {-0.1, 1}};
    for (const Case& k : cases) {
        QBObjectBase* d = Debris(100, 100, 0, k.yspd);
        EXPECT_TRUE(StateIs(d, 23));
        int rising = 0;
        FullStep();
        while (StateIs(d, 23) && rising < 100) {
            ++rising;
            FullStep();
        }
        EXPECT_EQ(rising, k.risingSteps) << k.yspd;
        EXPECT_TRUE(StateIs(d, 5));
        Local out;
        CallBuiltin("instance_destroy", out, IdOf(d));
        room_->RemoveMarkedInstances(false);
    }
}

// A bounce sounds only when not muted, at least half a second after the last and with a
// rebound of at least 0.25; a bounce that makes no sound re-arms nothing.
TEST_F(DebrisTest, ABounceSoundsOnlyWhenLoudEnoughAndHalfASecondApart) {
    MakeBoxed(0, 200, 320, 232, obj::o_Block);
    struct Case {
        double yspd, soundT;
        bool mute;
        int sounds;
        const char* what;
    } cases[] = {
        {0.45, 29, false, 1, "a rebound of exactly 0.25"},
        {0.4499, 29, false, 0, "a rebound just under 0.25"},
        {2, 28, false, 0, "less than half a second after the last"},
        {2, 29, true, 0, "muted"},
    };
    for (const Case& k : cases) {
        QBObjectBase* d = Debris(100, 199, 1, 0);
        Set(d, "state", 5.0);
        Set(d, "yspd", k.yspd);
        Set(d, "sound_t", k.soundT);
        SetFlag(d, "mute", k.mute);
        SetFlag(d, "can_splash", false);
        const int sounds = SoundsDuring([&] { FullStep(); });
        EXPECT_EQ(sounds, k.sounds) << k.what;
        EXPECT_LT(Var(d, "yspd"), 0) << k.what << ": it bounced";
        EXPECT_EQ(Flag(d, "can_splash"), k.sounds == 1) << k.what;
        EXPECT_EQ(Var(d, "sound_t"), k.sounds == 1 ? 0 : k.soundT + 1) << k.what;
        Local out;
        CallBuiltin("instance_destroy", out, IdOf(d));
        room_->RemoveMarkedInstances(false);
    }
}

// A bounce that leaves it almost still puts it to rest; it fades in 40 steps and frees its
// emitter with it. Without collision it drops through the floor and out of the room.
TEST_F(DebrisTest, ItComesToRestAndFadesOrFallsOutOfTheRoom) {
    MakeBoxed(0, 200, 320, 232, obj::o_Block);
    QBObjectBase* d = Debris(100, 199, 0.05, 0);
    Set(d, "state", 5.0);
    Set(d, "yspd", 0.03);
    Local emitter, exists;
    Get(d, "aud_emit", emitter);
    FullStep();
    ASSERT_TRUE(StateIs(d, 22));
    EXPECT_EQ(Var(d, "xspd"), 0);
    EXPECT_EQ(Var(d, "yspd"), 0);
    for (int i = 0; i < 38; ++i) FullStep();
    EXPECT_TRUE(Exists(d)) << "38 steps into its fading";
    CallBuiltin("audio_emitter_exists", exists, emitter);
    EXPECT_TRUE(exists.Truthy()) << "kept while it fades";
    // 0.025 a step from opaque: 40 steps, one more when the instance's single-precision
    // opacity leaves a trace above 0.
    int fading = 38;
    while (Count(kDebris) > 0 && fading < 60) {
        FullStep();
        ++fading;
    }
    EXPECT_GE(fading, 40);
    EXPECT_LE(fading, 41);
    EXPECT_EQ(Count(kDebris), 0);
    CallBuiltin("audio_emitter_exists", exists, emitter);
    EXPECT_FALSE(exists.Truthy());

    QBObjectBase* through = Debris(100, 150, 0, 4, false);
    int steps = 0;
    while (Exists(through) && steps < 200) {
        FullStep();
        ++steps;
    }
    EXPECT_EQ(Count(kDebris), 0) << "gone below the room";
    EXPECT_LT(steps, 200);
}

// --- Souls-realm threshold ----------------------------------------------------------------

// At 60 steps a second the light starts on step 80 (80 > 79.8); the player's figure falls; the
// band rises for 169 steps, then event 31 starts (it schedules the next event) and nothing more
// happens. Without a player nor figure only the fall is skipped, with a warning.
TEST_F(PeripheryEffectsTest, TheThresholdTakesControlOnStep80AndStartsItsEvent169StepsLater) {
    for (bool withFigure : {true, false}) {
        Console_BeginCapture();
        QBObjectBase* figure = withFigure ? Make(kFigure, 100, 100) : nullptr;
        QBObjectBase* threshold = Make(kThreshold, 0, 0);
        auto stepThreshold = [&] {
            Local out;
            qvl_Object_o_vfx_threshold_souls_realm_Step_0(threshold, threshold, &out.v, 0, nullptr);
        };
        for (int i = 0; i < 79; ++i) stepThreshold();
        EXPECT_TRUE(StateIs(threshold, 24)) << withFigure;
        stepThreshold();
        EXPECT_TRUE(StateIs(threshold, 27)) << withFigure;
        if (figure != nullptr) {
            EXPECT_EQ(Var(figure, "grav"), 0.2);
        }
        const int32_t delayed = Count(obj::o_setter_alarm);
        for (int i = 0; i < 168; ++i) stepThreshold();
        EXPECT_TRUE(StateIs(threshold, 27)) << withFigure;
        EXPECT_EQ(Count(obj::o_setter_alarm), delayed);
        stepThreshold();
        EXPECT_TRUE(StateIs(threshold, 3)) << withFigure;
        EXPECT_EQ(Count(obj::o_setter_alarm), delayed + 1) << "event 31 schedules the next";
        EXPECT_LT(Var(threshold, "base_yoff"), -216) << "the light covers the screen";
        stepThreshold();
        EXPECT_TRUE(StateIs(threshold, 3));
        const std::string log = Console_EndCapture();
        EXPECT_EQ(log.find("no player nor figure") != std::string::npos, !withFigure) << log;
        Local out;
        CallBuiltin("instance_destroy", out, kThreshold);
        CallBuiltin("instance_destroy", out, obj::o_setter_alarm);
        if (figure != nullptr) CallBuiltin("instance_destroy", out, IdOf(figure));
        room_->RemoveMarkedInstances(false);
    }
}

}  // namespace

}  // namespace periphery_effects_test
