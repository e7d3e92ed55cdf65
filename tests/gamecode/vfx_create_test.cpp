// The effect creation scripts of the data file: vfx_create's no-object answer and its mute
// switch, the dust pairs, the debris frames and switches, and the silhouette of the caller
// with its growth, fade and lifetime.
#include <algorithm>
#include <cmath>
#include <set>

#include "combat_support.h"
#include "game_assets.h"

namespace vfx_create_test {

namespace {

using gametest::CombatTest;

// Object and sprite indices are kept as doubles because they go into the scripts as number
// arguments and are compared with the numbers that Var reads back.
constexpr double kExplosion = game_asset::object_o_vfx_explotion_13x13;
constexpr double kDustBottom = game_asset::object_o_vfx_smoke_land;
constexpr double kDustTop = game_asset::object_o_vfx_smoke_roof;
constexpr double kDebris = game_asset::object_o_vfx_debris;
constexpr double kDebrisBack = game_asset::object_o_vfx_debris_back;
constexpr double kSilhouette = game_asset::object_o_vfx_silhouette;
constexpr double kPlayerIdle = game_asset::sprite_spr_player_idle;

class VfxTest : public CombatTest {
protected:
    // Every instance of the object.
    static std::vector<QBObjectBase*> All(double object) {
        // Count fixes the range of n, so instance_find is asked only for ordinals 0 to Count - 1.
        // The tests rely on no particular order of the result.
        std::vector<QBObjectBase*> out;
        for (int32_t i = 0; i < Count(object); ++i) {
            Local n(static_cast<double>(i)), id;
            CallBuiltin("instance_find", id, object, n);
            out.push_back(Instance_Of(id.v));
        }
        return out;
    }
    // The member is judged by its truth value, so a switch may be stored as a boolean or as a
    // number.
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Get(o, name, v);
        return v.Truthy();
    }
};

TEST_F(VfxTest, NoObjectMakesNothingAndTheSoundArgumentSetsMute) {
    Local out, undefined, no;
    Call(qvl_Script_vfx_create, out, 10.0, 20.0, -4.0, undefined);
    EXPECT_EQ(out.Real(), -4);
    EXPECT_EQ(Count(kExplosion), 0);
    // The argument is off by 0.000001, yet the answer must equal -4 exactly. The script therefore
    // has to return -4 itself and not hand its argument back.
    Call(qvl_Script_vfx_create, out, 10.0, 20.0, -4.000001, undefined);
    EXPECT_EQ(out.Real(), -4) << "equal within the runtime's tolerance";

    Value_SetBool(&no.v, false);
    // sound points at a Local of the test body, so those Locals must outlive the loop over the
    // cases.
    struct Case {
        const RValue* sound;
        bool mute;
    };
    Local low(0.4), high(0.6), zero(0.0);
    // An omitted sound leaves the effect audible, and a given one mutes it when it is not truthy.
    // Numbers turn true between 0.4 and 0.6, so 0.4 mutes like 0 while 0.6 does not.
    for (const Case& c : {Case{&undefined.v, false}, Case{&no.v, true}, Case{&low.v, true}, Case{&high.v, false},
                          Case{&zero.v, true}}) {
        // Explosions of earlier cases stay in the room. Each check follows the returned id, so
        // they do not disturb it.
        Call(qvl_Script_vfx_create, out, 10.0, 20.0, kExplosion, *c.sound);
        QBObjectBase* e = Instance_Of(out.v);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Var(e, "x"), 10);
        EXPECT_EQ(Var(e, "y"), 20);
        EXPECT_EQ(Var(e, "depth"), -25);
        EXPECT_EQ(Flag(e, "mute"), c.mute) << Value_AsReal(c.sound);
    }
}

TEST_F(VfxTest, DustIsOneCloudOrAMirroredPair) {
    SetGlobal("TIMESPD", 1);  // as the game's start sets it: the puffs animate by it
    Local out, undefined, no, yes;
    Value_SetBool(&no.v, false);
    Value_SetBool(&yes.v, true);
    struct Case {
        CompiledFunction fn;
        double object;
        const RValue* pair;
        double offset;
        std::vector<std::pair<double, double>> clouds;  // x and image_xscale of each
        double y;  // with no surface near, a land puff stops 9 below, a roof puff 9 above
    };
    // The call is at (100, 50). An offset of 6 with a pair gives clouds at 106 and 94, the second
    // mirrored; an undefined pair argument counts as true, and offset 0 puts both at 100. The y
    // values are 50 + 9 = 59 and 50 - 9 = 41.
    for (const Case& c : {Case{qvl_Script_vfx_create_dust_bottom, kDustBottom, &no.v, 5, {{105, 1}}, 59},
                          Case{qvl_Script_vfx_create_dust_bottom, kDustBottom, &undefined.v, 0, {{100, 1}, {100, -1}}, 59},
                          Case{qvl_Script_vfx_create_dust_top, kDustTop, &yes.v, 6, {{106, 1}, {94, -1}}, 41}}) {
        Local offset(c.offset);
        Call(c.fn, out, 100.0, 50.0, *c.pair, offset);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_UNDEFINED) << "the dust scripts return nothing";
        std::vector<QBObjectBase*> made = All(c.object);
        // The loop below indexes clouds by the position in made, so a differing count must end the
        // test here.
        ASSERT_EQ(made.size(), c.clouds.size());
        // The sort key is the mirroring and not x, because the pair with offset 0 shares x = 100.
        std::sort(made.begin(), made.end(), [](QBObjectBase* a, QBObjectBase* b) {
            return Var(a, "image_xscale") > Var(b, "image_xscale");  // the unmirrored cloud first
        });
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(Var(made[i], "x"), c.clouds[i].first);
            EXPECT_EQ(Var(made[i], "y"), c.y);
            EXPECT_EQ(Var(made[i], "image_xscale"), c.clouds[i].second);
            EXPECT_FALSE(Flag(made[i], "mute"));
        }
        // instance_destroy only marks the clouds, and RemoveMarkedInstances takes them out.
        // Without both, the second case would find the first case's cloud too, three instead of
        // two.
        for (QBObjectBase* m : made) CallBuiltin("instance_destroy", out, Local(Var(m, "id")));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(VfxTest, DebrisGetsItsSpeedsARandomFrameAndItsSwitches) {
    Local out, no;
    std::set<double> front, back;
    // The frame is random, so many draws are needed to see each one. If the seven front frames are
    // equally likely, the chance that 200 draws miss one is below one in a billion.
    for (int i = 0; i < 200; ++i) {
        Call(qvl_Script_vfx_create_debris, out, 40.0, 30.0, 1.5, -2.0);
        QBObjectBase* d = Instance_Of(out.v);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Var(d, "xspd"), 1.5);
        EXPECT_EQ(Var(d, "yspd"), -2);
        EXPECT_FALSE(Flag(d, "mute"));
        front.insert(Var(d, "image_index"));
        Call(qvl_Script_vfx_create_debris_back, out, 40.0, 30.0, -1.0, -3.0);
        d = Instance_Of(out.v);
        EXPECT_EQ(Var(d, "xspd"), -1);
        EXPECT_TRUE(Flag(d, "can_collide")) << "collide defaults to true";
        EXPECT_TRUE(Flag(d, "can_splash"));
        back.insert(Var(d, "image_index"));
    }
    // Comparing whole sets checks both ways: each listed frame turned up and no other did. The
    // back debris never shows frames 0 and 1.
    EXPECT_EQ(front, (std::set<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(back, (std::set<double>{2, 3, 4, 5, 6}));
    Value_SetBool(&no.v, false);
    // One false argument turns both switches off.
    Call(qvl_Script_vfx_create_debris_back, out, 40.0, 30.0, 0.0, 0.0, no);
    QBObjectBase* d = Instance_Of(out.v);
    EXPECT_FALSE(Flag(d, "can_collide"));
    EXPECT_FALSE(Flag(d, "can_splash"));
    // No step runs in this test, so every piece made is still there: 200 of each from the loop,
    // and one more back piece from the call above.
    EXPECT_EQ(Count(kDebris), 200);
    EXPECT_EQ(Count(kDebrisBack), 201);
}

// The silhouette takes the caller's look as it is at the call; later changes of the caller
// do not reach it. It draws above the caller's effects at depth -5 and starts at 0.66.
TEST_F(VfxTest, ASilhouetteCopiesItsCallerOnce) {
    QBObjectBase* source = Caller();
    // The look is set to distinctive values such as a mirrored x scale and a y scale of 2, so a
    // member left uncopied would show.
    Set(source, "x", 70);
    Set(source, "y", 80);
    Set(source, "sprite_index", kPlayerIdle);
    Set(source, "image_index", 3);
    Set(source, "image_angle", 30);
    Set(source, "image_xscale", -1);
    Set(source, "image_yscale", 2);
    Local out, undefined;
    // Growth and decay are left undefined, so the checks of 1.001 and 0.9 below test the script's
    // defaults.
    AsCaller(qvl_Script_vfx_create_silhouette, out, 255.0, undefined, undefined);
    QBObjectBase* s = Instance_Of(out.v);
    ASSERT_NE(s, nullptr);
    // A silhouette that still followed its caller would now read 0, 1 and 0 for these three
    // members.
    Set(source, "x", 0);
    Set(source, "image_xscale", 1);
    Set(source, "image_angle", 0);
    EXPECT_EQ(Var(s, "x"), 70);
    EXPECT_EQ(Var(s, "y"), 80);
    EXPECT_EQ(Var(s, "sprite_index"), kPlayerIdle);
    EXPECT_EQ(Var(s, "image_index"), 3);
    EXPECT_EQ(Var(s, "image_angle"), 30);
    EXPECT_EQ(Var(s, "image_xscale"), -1);
    EXPECT_EQ(Var(s, "image_yscale"), 2);
    EXPECT_EQ(Var(s, "color"), 255);
    EXPECT_NEAR(Var(s, "scale_grow"), 1.001, 1e-12);
    EXPECT_NEAR(Var(s, "alpha_decay"), 0.9, 1e-12);
    EXPECT_EQ(Var(s, "depth"), -5);
    EXPECT_NEAR(Var(s, "alpha"), 0.66, 1e-12);
    EXPECT_EQ(Var(s, "image_speed"), 0);
}

// Opacity 0.66 x decay^k, gone at the first step at or below 0.01: 40 steps at 0.9, the
// first step at 0, never at 1; the size grows (or shrinks) by the factor every step.
TEST_F(VfxTest, ASilhouetteFadesAndGrowsUntilItIsGone) {
    struct Case {
        double grow, decay;
        int life;  // steps until removed; 0: never within 300
    };
    // At decay 0.9 the opacity is about 0.0108 after 39 steps and 0.0098 after 40, the first at or
    // below 0.01. At 0.5 it is 0.0103 after 6 steps and 0.0052 after 7. Growth varies among the
    // 0.9 rows to show that it does not affect the lifetime.
    for (const Case& c : {Case{1.001, 0.9, 40}, Case{1.04, 0.9, 40}, Case{0.99, 0.9, 40}, Case{1.0, 0.0, 1},
                          Case{1.001, 1.0, 0}, Case{1.0, 0.5, 7}}) {
        Local out, grow(c.grow), decay(c.decay);
        AsCaller(qvl_Script_vfx_create_silhouette, out, 16777215.0, grow, decay);
        QBObjectBase* s = Instance_Of(out.v);
        int steps = 0;
        double scale = 1;
        // The limit of 300 ends the loop for decay 1, whose opacity stays at 0.66.
        while (Count(kSilhouette) > 0 && steps < 300) {
            Step();
            ++steps;
            scale *= c.grow;
            // The step may just have removed the silhouette, so s is read only while one still
            // exists.
            if (Count(kSilhouette) > 0) {
                EXPECT_NEAR(Var(s, "scale"), scale, 1e-9);
                EXPECT_NEAR(Var(s, "alpha"), 0.66 * std::pow(c.decay, steps), 1e-12);
            }
        }
        EXPECT_EQ(Count(kSilhouette) > 0 ? 0 : steps, c.life) << c.grow << " " << c.decay;
        // The silhouette that never fades must be removed by hand. Otherwise the count would not
        // reach zero in the next case, and its 7 steps would become 300.
        if (c.life == 0) {
            CallBuiltin("instance_destroy", out, Local(Var(s, "id")));
            room_->RemoveMarkedInstances(false);
        }
    }
}

}  // namespace

}  // namespace vfx_create_test
