// The explosion family of the data file: the sound one step after creation (or none when
// made silent), the animation at the game's time speed, the removal before a frame index past
// the frame count is drawn, the emitter freed however an explosion goes; and the spawner that
// sets off a number of them around itself.
#include <cmath>

#include "effects_support.h"

namespace explosions_test {

namespace {

constexpr double k13 = game_asset::object_o_vfx_explotion_13x13;
constexpr double k25 = game_asset::object_o_vfx_explotion_25x25;
constexpr double k40 = game_asset::object_o_vfx_explotion_40x40;
constexpr double k7 = game_asset::object_o_vfx_explotion_7x7;
constexpr double kFire = game_asset::object_o_vfx_explotion_fire_small;
constexpr double kSeq = game_asset::object_o_vfx_explotion_seq;

class ExplosionsTest : public gametest::EffectsTest {
protected:
    static bool EmitterExists(double emitter) {
        Local out;
        CallBuiltin("audio_emitter_exists", out, emitter);
        return out.Truthy();
    }
    QBObjectBase* Explosion(double object, bool sound) {
        Local made, on;
        Value_SetBool(&on.v, sound);
        Call(qvl_Script_vfx_create, made, 100.0, 100.0, object, on);
        return Instance_Of(made.v);
    }
};

// Each member sounds once on its first step unless made silent, animates at its factor and
// is gone in the step whose next advance would reach its frame count, its emitter freed.
TEST_F(ExplosionsTest, EveryMemberSoundsOnceAnimatesAndLeavesBeforeItsAnimationWraps) {
    struct Case {
        double object, factor;
        int frames, life;
    };
    for (const Case& c : {Case{k13, 0.75, 6, 7}, Case{kFire, 0.75, 6, 7}, Case{k7, 0.5, 5, 8},
                          Case{k25, 0.65, 7, 10}, Case{k40, 0.65, 8, 11}}) {
        for (bool sound : {true, false}) {
            QBObjectBase* e = Explosion(c.object, sound);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(Var(e, "image_number"), c.frames);
            const double emitter = Var(e, "aud_emit");
            EXPECT_TRUE(EmitterExists(emitter));
            EXPECT_EQ(SoundsDuring([&] { FullStep(e); }), sound ? 1 : 0) << c.object;
            EXPECT_NEAR(Var(e, "image_speed"), c.factor, 1e-6) << "kept as a float";
            int steps = 1, later = 0;
            while (Count(c.object) > 0 && steps < 100) {
                EXPECT_LT(Var(e, "image_index"), c.frames) << "a frame past the count would be drawn";
                later += SoundsDuring([&] { FullStep(e); });
                ++steps;
            }
            EXPECT_EQ(steps, c.life) << c.object;
            EXPECT_EQ(later, 0) << "one sound only";
            EXPECT_FALSE(EmitterExists(emitter));
        }
    }
}

TEST_F(ExplosionsTest, TheAnimationFollowsTheTimeSpeed) {
    SetGlobal("TIMESPD", 0);
    QBObjectBase* e = Explosion(k13, false);
    for (int i = 0; i < 50; ++i) FullStep(e);
    EXPECT_EQ(Count(k13), 1) << "stopped time keeps it";
    EXPECT_EQ(Var(e, "image_speed"), 0);
    SetGlobal("TIMESPD", 0.5);
    FullStep(e);
    EXPECT_NEAR(Var(e, "image_speed"), 0.375, 1e-6);
}

// A room change (or any other removal) frees the emitter through the Clean Up; so does the
// debris's own Clean Up.
TEST_F(ExplosionsTest, AnExplosionOrDebrisRemovedEarlyFreesItsEmitter) {
    Local out, undefined;
    QBObjectBase* e = Explosion(k40, true);
    Call(qvl_Script_vfx_create_debris, out, 10.0, 10.0, 0.0, -1.0);
    QBObjectBase* d = Instance_Of(out.v);
    const double explosionEmitter = Var(e, "aud_emit"), debrisEmitter = Var(d, "aud_emit");
    ASSERT_TRUE(EmitterExists(explosionEmitter));
    ASSERT_TRUE(EmitterExists(debrisEmitter));
    EXPECT_NE(explosionEmitter, debrisEmitter);
    CallBuiltin("instance_destroy", out, Local(Var(e, "id")));
    CallBuiltin("instance_destroy", out, Local(Var(d, "id")));
    room_->RemoveMarkedInstances(false);
    EXPECT_FALSE(EmitterExists(explosionEmitter));
    EXPECT_FALSE(EmitterExists(debrisEmitter));
}

class SpawnerTest : public ExplosionsTest {
protected:
    QBObjectBase* Spawner(double gen, const RValue& obj, double dx, double dy) {
        Local made, offset;
        CallBuiltin("instance_create_depth", made, 200.0, 150.0, -30.0, kSeq);
        QBObjectBase* s = Instance_Of(made.v);
        Set(s, "gen", gen);
        Set(s, "obj", obj);
        MakeArray(offset, {dx, dy});
        Set(s, "offset", offset.v);
        return s;
    }
    // Steps until the spawner is gone: how many it took.
    int RunOut() {
        int steps = 0;
        while (Count(kSeq) > 0 && steps < 500) {
            FullStep(nullptr);
            ++steps;
        }
        return steps;
    }
};

// gen explosions of the kind, 3 to 15 steps apart, at the spawner's depth, never silent;
// the spawner goes on the step after the last one.
TEST_F(SpawnerTest, ASpawnerMakesExactlyItsCountThenLeaves) {
    SetGlobal("TIMESPD", 0);  // the explosions stay, so that all of them can be counted
    Local kinds;
    MakeArray(kinds, {k7});
    Spawner(4, kinds.v, 0, 0);
    int steps = 0, lastMade = 0, made = 0;
    while (Count(kSeq) > 0 && steps < 500) {
        FullStep(nullptr);
        ++steps;
        if (Count(k7) > made) {
            EXPECT_EQ(Count(k7), made + 1) << "one at a time";
            EXPECT_GE(steps - lastMade, made == 0 ? 1 : 3);
            EXPECT_LE(steps - lastMade, 16);
            made = Count(k7);
            lastMade = steps;
        }
    }
    EXPECT_EQ(made, 4);
    EXPECT_EQ(steps, lastMade + 1);
    for (int i = 0; i < 4; ++i) {
        Local n(static_cast<double>(i)), id;
        CallBuiltin("instance_find", id, k7, n);
        QBObjectBase* e = Instance_Of(id.v);
        EXPECT_EQ(Var(e, "x"), 200);
        EXPECT_EQ(Var(e, "y"), 150);
        EXPECT_EQ(Var(e, "depth"), -30);
        Local mute;
        Get(e, "mute", mute);
        EXPECT_FALSE(mute.Truthy());
    }
}

TEST_F(SpawnerTest, OffsetsAndMixedKindsStayWithinTheirLimits) {
    SetGlobal("TIMESPD", 0);
    Local kinds;
    MakeArray(kinds, {kFire, k13});
    Spawner(30, kinds.v, 6, 8);
    RunOut();
    EXPECT_EQ(Count(k13), 30) << "the small fire is a child of the 13x13";
    EXPECT_GT(Count(kFire), 0);
    EXPECT_LT(Count(kFire), 30);
    for (int i = 0; i < 30; ++i) {
        Local n(static_cast<double>(i)), id;
        CallBuiltin("instance_find", id, k13, n);
        QBObjectBase* e = Instance_Of(id.v);
        EXPECT_LE(std::abs(Var(e, "x") - 200), 6);
        EXPECT_LE(std::abs(Var(e, "y") - 150), 8);
    }
}

// Left at gen 0 it leaves at once; told to make something that is not an object it logs
// that and leaves instead of failing the step.
TEST_F(SpawnerTest, ANothingToDoOrNothingToMakeSpawnerLeavesAtOnce) {
    Local none(-4.0), empty;
    Spawner(0, Local(k7).v, 0, 0);
    EXPECT_EQ(RunOut(), 1);
    (void)LogLines();
    Spawner(3, none.v, 0, 0);
    EXPECT_EQ(RunOut(), 1);
    MakeArray(empty, {});
    Spawner(3, empty.v, 0, 0);
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(Count(k13), 0);
    int errors = 0;
    for (const std::string& line : LogLines())
        if (IsError(line) && line.find("Explosion sequence") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 2);
}

}  // namespace

}  // namespace explosions_test
