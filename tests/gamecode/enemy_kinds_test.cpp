// The enemies of the rooms, each stepped on its own beside a player that stands still (its own
// Step is not run): the bat's wake-up, sinking, take-off and flight, the Rodezere's walks,
// alert count, rush and knock-back, the flowers' timings and vines, the vine's life and the
// Lightneer's charge, dash, hit and bob. The runner's built-in motion is not run here, so an
// enemy moved by speed and direction stays put while its speed is read.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "game_assets.h"
#include "object/event_dispatch.h"
#include "player_support.h"

namespace enemy_kinds_test {

namespace {

using gametest::PlayerTest;

class EnemyKindsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        WriteSaveFile("DATA/ENEMIES/0.owo",
                      "{\"NAME\": {\"ENG\": \"Shade\"}, \"HP\": 30, \"STR\": 4, \"DEF\": 4, \"SCR\": 6, \"XP\": 5, "
                      "\"TYPE\": \"DARK\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": []}");
        WriteSaveFile("DATA/ENEMIES/5.owo",
                      "{\"NAME\": {\"ENG\": \"Flower\"}, \"HP\": 18, \"STR\": 4, \"DEF\": 1, \"SCR\": 5, \"XP\": 6, "
                      "\"TYPE\": \"HOLY\", \"LVL\": 2, \"SPECIAL\": \"NONE\", \"DROPS\": []}");
    }
    static void Run(QBObjectBase* o, int32_t type, int32_t subtype) {
        Instance_PerformEvent(static_cast<CInstance*>(o), static_cast<CInstance*>(o), type, subtype);
    }
    // One step of the instance alone (its alarms are not run), the destroyed ones removed.
    void StepOne(QBObjectBase* o, int n = 1) {
        for (int i = 0; i < n; ++i) Run(o, EVENT_TYPE_STEP, 0);
        room_->RemoveMarkedInstances(false);
    }
    static void Hit(QBObjectBase* o) { Run(o, EVENT_TYPE_OTHER, 11); }
    static bool Alive(double object) { return Count(object) > 0; }
    void Destroy(double object) {
        Local out;
        CallBuiltin("instance_destroy", out, Local(object));
        room_->RemoveMarkedInstances(false);
    }
    static double Data(QBObjectBase* o, const char* member) {
        Local data;
        Get(o, "DATA", data);
        return Get(data.v.obj, member);
    }
    static void Get(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    using PlayerTest::Get;
    static std::vector<double> Box(QBObjectBase* o, const char* name) {
        Local box;
        Get(o, name, box);
        std::vector<double> out;
        if (Value_Kind(&box.v) == VALUE_ARRAY)
            for (int32_t i = 0; i < box.v.arr->length; ++i) out.push_back(Value_AsReal(&box.v.arr->elements[i]));
        return out;
    }
    // The n-th instance of an object.
    static QBObjectBase* Nth(double object, double n) {
        Local found;
        CallBuiltin("instance_find", found, object, n);
        return Instance_Of(found.v);
    }

    static constexpr double kBat = game_asset::object_o_enm_Bat;
    static constexpr double kRodezere = game_asset::object_o_enm_Rodezere_01;
    static constexpr double kLightneer = game_asset::object_o_enm_Lightneer;
    static constexpr double kFlower0 = game_asset::object_o_enm_Flower_00;
    static constexpr double kFlower1 = game_asset::object_o_enm_Flower_01;
    static constexpr double kVine = game_asset::object_o_enm_hit_vine;
    static constexpr double kDebris = game_asset::object_o_vfx_debris;
};

// ---- The bat ----

// A player 32 pixels from the bat's box, behind a wall, wakes it; waking takes 40 steps that
// sink it 20.5 pixels; the 41st takes off at depth -55 towards the player's side.
TEST_F(EnemyKindsTest, ABatWakesThroughAWallSinksAndTakesOffTowardsThePlayer) {
    QBObjectBase* bat = Make(kBat, 100, 100);
    const double right = Get(bat, "bbox_right");
    Solid(obj::o_Block, right + 8, 60, 1, 6);  // a wall between them
    MakePlayer(right + 40, 100);
    StepOne(bat);
    EXPECT_EQ(Get(bat, "state"), 24) << "40 pixels away it sleeps on";
    Set(player_, "x", right + 32);
    StepOne(bat);
    ASSERT_EQ(Get(bat, "state"), 23);
    StepOne(bat, 40);
    EXPECT_EQ(Get(bat, "state"), 23);
    EXPECT_NEAR(Get(bat, "y"), 120.5, 1e-9);
    EXPECT_NEAR(Get(bat, "image_index"), 4, 1e-5);  // held in single precision
    StepOne(bat);
    EXPECT_EQ(Get(bat, "state"), 26);
    EXPECT_EQ(Get(bat, "depth"), -55);
    EXPECT_EQ(Get(bat, "image_xscale"), -1) << "the player is on the right: it flies right";
    const double x = Get(bat, "x");
    StepOne(bat);
    EXPECT_NEAR(Get(bat, "x"), x + 0.75, 1e-9);
}

// The side at take-off, and the flight: with the player level with the bat it still flies
// (to the right); approaching a still player's height it stops 3.5 to 4 pixels short.
TEST_F(EnemyKindsTest, ABatLevelWithThePlayerFliesRightAndStopsShortOfItsHeight) {
    struct Case {
        double dx, scale;
    };
    for (const Case c : {Case{-30, 1}, Case{0, -1}, Case{30, -1}}) {
        QBObjectBase* bat = Make(kBat, 300, 100);
        MakePlayer(300 + c.dx, 140.2);
        Set(bat, "state", 23);
        Set(bat, "image_index", 4);
        StepOne(bat);
        EXPECT_EQ(Get(bat, "image_xscale"), c.scale) << c.dx;
        const double x = Get(bat, "x");
        StepOne(bat, 100);
        EXPECT_NEAR(Get(bat, "x"), x - c.scale * 75, 1e-6) << c.dx;
        const double gap = Get(player_, "y") - Get(bat, "y");
        EXPECT_GE(gap, 3.5) << c.dx;
        EXPECT_LE(gap, 4.0) << c.dx;
        Destroy(kBat);
        Destroy(obj::o_Player_Rora);
    }
}

// DATA.ATK is drawn once per bat, a whole number from 1 to 5, and stays.
TEST_F(EnemyKindsTest, EachBatDrawsItsOwnContactDamage) {
    std::set<double> seen;
    for (int i = 0; i < 40; ++i) {
        QBObjectBase* bat = Make(kBat, 50 + i, 100);
        const double atk = Data(bat, "ATK");
        EXPECT_EQ(atk, std::floor(atk));
        EXPECT_GE(atk, 1);
        EXPECT_LE(atk, 5);
        seen.insert(atk);
        StepOne(bat, 3);
        EXPECT_EQ(Data(bat, "ATK"), atk);
        EXPECT_EQ(Data(bat, "HP"), 5);
        EXPECT_EQ(Data(bat, "SCR"), 10);
    }
    EXPECT_GT(seen.size(), 2u);
}

// A flying bat that has gone more than 64 pixels past the room's edge is removed, with no
// kill counted; one 64 pixels out is still there.
TEST_F(EnemyKindsTest, AFlyingBatFarOutsideTheRoomIsRemovedWithoutReward) {
    QBObjectBase* bat = Make(kBat, room_->width + 63, 100);
    Set(bat, "state", 26);
    Set(bat, "image_xscale", -1);
    const double kills = Stat("OTHER", "KILLS");
    StepOne(bat);
    ASSERT_TRUE(Alive(kBat)) << "at 63.75 pixels out";
    StepOne(bat);
    EXPECT_FALSE(Alive(kBat));
    EXPECT_EQ(Stat("OTHER", "KILLS"), kills);
    EXPECT_EQ(Count(game_asset::object_o_vfx_soul_stamina), 0);
}

// ---- The Rodezere ----

TEST_F(EnemyKindsTest, ARodezereWalksToATarget8To24PixelsFromItsStart) {
    Ground(200);
    std::set<double> offsets;
    for (int i = 0; i < 60; ++i) {
        QBObjectBase* r = Make(kRodezere, 500, 200);
        Set(r, "t_idle_move", 300);  // the next idle step is past 5 seconds
        StepOne(r);
        ASSERT_EQ(Get(r, "state"), 5);
        const double offset = Get(r, "x_to") - 500;
        EXPECT_GE(std::abs(offset), 8);
        EXPECT_LE(std::abs(offset), 24);
        EXPECT_EQ(Get(r, "image_xscale"), offset > 0 ? 1 : -1);
        EXPECT_GE(Get(r, "t_idle_move"), 0);
        EXPECT_LE(Get(r, "t_idle_move"), 180);
        offsets.insert(offset);
        Destroy(kRodezere);
    }
    EXPECT_TRUE(std::any_of(offsets.begin(), offsets.end(), [](double o) { return o < 0; }));
    EXPECT_TRUE(std::any_of(offsets.begin(), offsets.end(), [](double o) { return o > 0; }));
}

// Between 64 and 96 pixels the alert holds its count; back within 64 it goes on counting and
// rushes once the count passes 1.66 seconds.
TEST_F(EnemyKindsTest, ARodezeresAlertCountHoldsBeyondAttackRangeAndResumes) {
    Ground(200);
    QBObjectBase* r = Make(kRodezere, 500, 200);
    const double right = Get(r, "bbox_right");
    MakePlayer(right + 50, 196);
    StepOne(r);
    ASSERT_EQ(Get(r, "state"), 25);
    StepOne(r, 60);
    EXPECT_EQ(Get(r, "t_see_player"), 60);
    Set(player_, "x", right + 80);
    StepOne(r, 30);
    EXPECT_EQ(Get(r, "state"), 25);
    EXPECT_EQ(Get(r, "t_see_player"), 60) << "held between 64 and 96";
    Set(player_, "x", right + 50);
    StepOne(r, 39);
    EXPECT_EQ(Get(r, "state"), 25);
    EXPECT_EQ(Get(r, "t_see_player"), 99);
    StepOne(r);
    EXPECT_EQ(Get(r, "state"), 26) << "the count passed 99.6";
    EXPECT_EQ(Get(r, "x_to"), right + 50);
    EXPECT_EQ(Get(r, "t_back_idle"), 120);
}

// A rush goes no further than the ledge: it stops where one more step would leave no ground
// under its front edge.
TEST_F(EnemyKindsTest, ARodezeresRushStopsAtALedge) {
    Solid(obj::o_Block, 400, 200, 10, 2);  // ground from x 400 to 560
    QBObjectBase* r = Make(kRodezere, 530, 200);
    MakePlayer(700, 196);
    Set(r, "state", 26);
    Set(r, "x_to", 700);
    Set(r, "image_xscale", 1);
    Set(r, "t_back_idle", 120);
    for (int i = 0; i < 60 && Get(r, "state") == 26; ++i) StepOne(r);
    EXPECT_EQ(Get(r, "state"), 3);
    EXPECT_LT(Get(r, "bbox_right"), 560);
    EXPECT_GE(Get(r, "bbox_right") + 0.75, 559);
    EXPECT_EQ(Get(r, "y"), 200) << "it did not fall";
}

// A hit knocks it back at 2.5 x t_hit / room_speed pixels a step: about 1.25 at the start,
// down to rest after half a second; then it is idle, untinted.
TEST_F(EnemyKindsTest, ARodezereKnockBackStartsNearOneAndAQuarterAndStopsInHalfASecond) {
    Ground(200);
    QBObjectBase* r = Make(kRodezere, 500, 200);
    MakePlayer(470, 196);
    Hit(r);
    EXPECT_EQ(Get(r, "state"), 19);
    const double dir = Get(r, "direction");
    EXPECT_TRUE(dir <= 90 + 12 || dir >= 360 - 12) << "away from the player and up: " << dir;
    StepOne(r);
    EXPECT_NEAR(Get(r, "speed"), 2.5 * 29 / 60, 1e-6);
    EXPECT_EQ(Get(r, "image_blend"), 14185438);
    StepOne(r, 28);
    EXPECT_EQ(Get(r, "state"), 19);
    StepOne(r);
    EXPECT_EQ(Get(r, "state"), 3);
    EXPECT_EQ(Get(r, "speed"), 0);
    EXPECT_EQ(Get(r, "image_blend"), 16777215);
}

// ---- The vine ----

// A vine lives 107 steps at 60 steps a second; it throws 1 to 3 pieces of earth when made
// and 2 to 4 more when grown, and hurts only once it lashes out.
TEST_F(EnemyKindsTest, AVineLives107StepsWithTwoBurstsOfEarth) {
    std::set<int32_t> first, second;
    for (int round = 0; round < 20; ++round) {
        QBObjectBase* vine = Make(kVine, 200, 300);
        const int32_t made = Count(kDebris);
        EXPECT_GE(made, 1);
        EXPECT_LE(made, 3);
        first.insert(made);
        EXPECT_EQ(Box(vine, "hitbox")[0], -32);
        int steps = 0;
        int32_t grown = -1;
        while (Alive(kVine) && steps < 200) {
            StepOne(vine);
            ++steps;
            if (grown < 0 && Alive(kVine) && Get(vine, "state") == 26) grown = Count(kDebris) - made;
        }
        EXPECT_EQ(steps, 107);
        EXPECT_GE(grown, 2);
        EXPECT_LE(grown, 4);
        second.insert(grown);
        Destroy(kDebris);
    }
    EXPECT_GT(first.size(), 1u);
    EXPECT_GT(second.size(), 1u);
}

// The lashing box rises 8 pixels a frame from the vine's foot, rebuilt only when the contact
// counter is 0.
TEST_F(EnemyKindsTest, AVinesBoxRisesWithItsFrameOnlyWhenTheCounterIsZero) {
    QBObjectBase* vine = Make(kVine, 200, 300);
    while (Get(vine, "state") == 23) StepOne(vine);
    for (int i = 0; i < 20; ++i) {
        const std::vector<double> before = Box(vine, "hitbox");
        StepOne(vine);
        const std::vector<double> box = Box(vine, "hitbox");
        if (Get(vine, "col_check_time") == 0) {
            EXPECT_EQ(box[3], Get(vine, "bbox_bottom"));
            EXPECT_NEAR(box[1], Get(vine, "bbox_bottom") - 40 * Get(vine, "image_index") / 5, 1e-9);
            EXPECT_EQ(box[4], 255);
        } else {
            EXPECT_EQ(box, before);
        }
    }
}

// ---- The flowers ----

// Flower_00 opens over 50 steps, holds frame 14 for 40, then raises vines at +32, -32, +64,
// -64, +96, -96 on solid ground and recovers for 160 steps.
TEST_F(EnemyKindsTest, TheFirstFlowerOpensHoldsStrikesInPairsAndRecovers) {
    Ground(300);
    QBObjectBase* flower = Make(kFlower0, 400, 300);
    MakePlayer(460, 296);
    std::map<double, int> inState;
    int held = 0;
    for (int i = 0; i < 600 && Count(kVine) == 0; ++i) {
        StepOne(flower);
        inState[Get(flower, "state")]++;
        if (Get(flower, "state") == 25 && Get(flower, "image_index") == 14) ++held;
    }
    EXPECT_EQ(inState[23], 50);
    EXPECT_EQ(held, 39) << "the 40th step of the hold strikes";
    ASSERT_EQ(Count(kVine), 6);
    std::vector<double> xs;
    for (int i = 0; i < 6; ++i) {
        QBObjectBase* v = Nth(kVine, i);
        xs.push_back(Get(v, "x"));
        EXPECT_EQ(Get(v, "y"), 300);
        EXPECT_EQ(Get(v, "depth"), Get(flower, "depth") + 5);
    }
    EXPECT_EQ(xs, (std::vector<double>{432, 368, 464, 336, 496, 304}));
    int recovering = 0;
    while (Get(flower, "state") == 26 && recovering < 400) {
        StepOne(flower);
        ++recovering;
    }
    EXPECT_EQ(recovering, 160);
    EXPECT_EQ(Get(flower, "state"), 3);
}

// The ranges need a line of sight: a wall between keeps a flower asleep; a player level with
// it at creation still gives it its width.
TEST_F(EnemyKindsTest, AFlowerNeedsALineOfSightAndFacesAPlayerLevelWithIt) {
    Ground(300);
    MakePlayer(400, 296);
    QBObjectBase* level = Make(kFlower1, 400, 300);
    EXPECT_EQ(Get(level, "image_xscale"), 1);
    Destroy(kFlower1);
    Solid(obj::o_Block, 440, 200, 1, 6);
    Set(player_, "x", 480);
    QBObjectBase* flower = Make(kFlower0, 400, 300);
    StepOne(flower, 200);
    EXPECT_EQ(Get(flower, "state"), 24);
}

// Flower_01 finds no ground under a player in the air: back to idle with its charge spent,
// so the next attack strikes as soon as frame 14 is reached.
TEST_F(EnemyKindsTest, TheSecondFlowerWithoutGroundUnderThePlayerSkipsItsNextHold) {
    Ground(300);
    QBObjectBase* flower = Make(kFlower1, 400, 300);
    MakePlayer(450, 200);  // 100 pixels above the ground
    Set(flower, "state", 25);
    Set(flower, "image_index", 14);
    Set(flower, "atk_charge_time", 0.5);
    StepOne(flower);
    EXPECT_EQ(Get(flower, "state"), 3);
    EXPECT_EQ(Count(kVine), 0);
    EXPECT_LE(Get(flower, "atk_charge_time"), 0);
    Set(player_, "y", 290);  // now ground lies 10 pixels below
    int steps = 0;
    while (Count(kVine) == 0 && steps < 400) {
        StepOne(flower);
        ++steps;
    }
    ASSERT_EQ(Count(kVine), 1);
    EXPECT_LE(steps, 6 + 91) << "no 40-step hold: the idle wait and the wind-up only";
    EXPECT_GE(steps, 85);
    EXPECT_EQ(Get(Nth(kVine, 0), "x"), 450);
}

// ---- The Lightneer ----

// The dash fires when the charge counter passes 1.33 seconds, aimed at the player's point.
TEST_F(EnemyKindsTest, ALightneerDashesWhenItsChargePasses133Seconds) {
    QBObjectBase* l = Make(kLightneer, 300, 100);
    MakePlayer(360, 100);
    StepOne(l);
    ASSERT_EQ(Get(l, "state"), 25);
    StepOne(l, 79);
    EXPECT_EQ(Get(l, "state"), 25);
    EXPECT_EQ(Get(l, "t_charge"), 79);
    StepOne(l);
    EXPECT_EQ(Get(l, "state"), 26);
    EXPECT_EQ(Get(l, "atk_xTo"), 360);
    EXPECT_NEAR(Get(l, "speed"), 1.66, 1e-6);
    // Straight at the player's point from where its bob has left it.
    const double aim = std::atan2(Get(l, "y") - 100, 360 - Get(l, "x")) * 180 / M_PI;
    EXPECT_NEAR(std::remainder(Get(l, "direction") - aim, 360), 0, 0.01);
    EXPECT_EQ(Get(l, "image_xscale"), -1) << "facing by the player on its right";
}

// A hit during a dash ends it; once it has slowed it hovers where it rests, not at its post.
TEST_F(EnemyKindsTest, AHitDuringADashEndsItAndItHoversWhereItRests) {
    QBObjectBase* l = Make(kLightneer, 300, 100);
    MakePlayer(360, 100);
    Set(l, "state", 26);
    Set(l, "atk_end", 1);
    Set(l, "x", 340);
    Hit(l);
    EXPECT_EQ(Get(l, "state"), 19);
    EXPECT_EQ(Get(l, "speed"), 3);
    Local end;
    Get(l, "atk_end", end);
    EXPECT_FALSE(end.Truthy());
    int steps = 0;
    while (Get(l, "state") == 19 && steps < 200) {
        StepOne(l);
        ++steps;
    }
    EXPECT_EQ(Get(l, "state"), 3);
    EXPECT_EQ(Get(l, "speed"), 0);
    Set(player_, "x", 900);  // out of sight: it stays until 2.5 s of hovering have passed
    StepOne(l, 100);
    EXPECT_EQ(Get(l, "state"), 3);
    EXPECT_EQ(Get(l, "x"), 340);
}

// Hovering with no player it bobs: about 15 pixels from its highest to its lowest point.
TEST_F(EnemyKindsTest, ALightneerBobsAboutFifteenPixels) {
    QBObjectBase* l = Make(kLightneer, 300, 100);
    Set(l, "t_dsin", 0);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 360; ++i) {
        StepOne(l);
        lo = std::min(lo, Get(l, "y"));
        hi = std::max(hi, Get(l, "y"));
    }
    EXPECT_NEAR(hi - lo, 15.28, 0.05);
    EXPECT_NEAR(Get(l, "y"), 100, 1e-6);
}

}  // namespace

}  // namespace enemy_kinds_test
