// The story's figures on parent_NPC, run step by step in a room: standing without a target,
// starting to walk only with both target coordinates, the speed build-up, arriving, turning
// towards a target behind, ducking and standing up, falling, and Meka's offset and bob.
#include <cmath>

#include "game_assets.h"
#include "game_room_support.h"

namespace npc_figures_test {

namespace {

constexpr double kVaviv = 164, kMeka = 150;

class NpcFiguresTest : public gametest::GameRoomTest {
protected:
    QBObjectBase* Make(double object, double x = 100, double y = 100) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
};

TEST_F(NpcFiguresTest, AFigureWithoutPresetsStandsAndXToAloneStartsNothing) {
    QBObjectBase* f = Make(kVaviv);
    EXPECT_EQ(Get(f, "state"), 3);
    EXPECT_EQ(Get(f, "depth"), -10);
    EXPECT_EQ(Get(f, "r"), 32);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Get(f, "sprite_index"), game_asset::sprite_spr_player_idle);
    EXPECT_EQ(Get(f, "image_speed"), 0);
    EXPECT_EQ(Get(f, "x"), 100);

    Set(f, "xTo", 200);  // yTo still -4
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Get(f, "state"), 3);
    EXPECT_EQ(Get(f, "x"), 100);
}

TEST_F(NpcFiguresTest, AWalkBuildsUpItsSpeedAndStopsWithinTwoPixelsOfTheTarget) {
    QBObjectBase* f = Make(kVaviv);
    Set(f, "xTo", 103.5);
    Set(f, "yTo", 0);
    Step();
    ASSERT_EQ(Get(f, "state"), 5);
    const double speeds[] = {0.4, 0.72, 0.976};
    double x = 100;
    for (double expected : speeds) {
        Step();
        EXPECT_NEAR(Get(f, "xspd"), expected, 1e-4);
        x += expected;
        EXPECT_NEAR(Get(f, "x"), x, 1e-4);
        EXPECT_EQ(Get(f, "sprite_index"), game_asset::sprite_spr_player_walk);
    }
    // 102.096 is within 2 of 103.5: the stop pose starts in the same step, the speed goes
    // in the next.
    EXPECT_EQ(Get(f, "state"), 12);
    Step();
    EXPECT_EQ(Get(f, "xspd"), 0);
    EXPECT_EQ(Get(f, "sprite_index"), game_asset::sprite_spr_player_land);
}

TEST_F(NpcFiguresTest, ATargetBehindTurnsTheFigureAfterOneStepOfWalking) {
    QBObjectBase* f = Make(kVaviv);
    Set(f, "xTo", 50);
    Set(f, "state", 5);
    Set(f, "image_index", 2);
    Step();
    EXPECT_EQ(Get(f, "state"), 18);
    EXPECT_EQ(Get(f, "image_index"), 0);
    EXPECT_NEAR(Get(f, "x"), 100.4, 1e-4);  // still moved, the wrong way
    Set(f, "image_index", 3);               // the turn sprite's last frame
    Step();
    EXPECT_EQ(Get(f, "state"), 5);
    EXPECT_EQ(Get(f, "image_xscale"), -1);
    EXPECT_EQ(Get(f, "sprite_index"), game_asset::sprite_spr_player_turn);
}

TEST_F(NpcFiguresTest, ADuckHoldsItsLastFrameAndStandsUpWhenTold) {
    QBObjectBase* f = Make(kVaviv);
    Set(f, "state", 4);
    Set(f, "image_index", 3);  // the duck sprite has 4 frames
    Step();
    EXPECT_EQ(Get(f, "image_index"), 3);
    EXPECT_EQ(Get(f, "image_speed"), 0);
    EXPECT_EQ(Get(f, "state"), 4);

    SetFlag(f, "duck_to_idle", true);
    Set(f, "image_index", 2);
    Step();
    EXPECT_EQ(Get(f, "state"), 4);
    EXPECT_EQ(Get(f, "image_speed"), -1);
    Set(f, "image_index", 1);
    Step();
    EXPECT_EQ(Get(f, "state"), 3);
    EXPECT_EQ(Get(f, "image_index"), 0);
    EXPECT_EQ(Get(f, "duck_to_idle"), 0);
}

TEST_F(NpcFiguresTest, AFallingFigureSpeedsUpToItsLimitAndLoopsItsLaterFrames) {
    QBObjectBase* f = Make(kVaviv);
    Set(f, "state", 10);
    Set(f, "image_index", 4.9);
    Step();
    EXPECT_NEAR(Get(f, "yspd"), 0.33, 1e-4);
    EXPECT_NEAR(Get(f, "y"), 100.33, 1e-4);
    EXPECT_NEAR(Get(f, "image_index"), 5.1, 1e-4);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Get(f, "yspd"), 4);
    EXPECT_EQ(Get(f, "state"), 10);
    EXPECT_GE(Get(f, "image_index"), 5);
    EXPECT_LT(Get(f, "image_index"), 9);  // the fall sprite has 10 frames
}

TEST_F(NpcFiguresTest, MekaStandsLowerPassesWallsAndBobsFourPixels) {
    QBObjectBase* m = Make(kMeka, 100, 100);
    EXPECT_EQ(Get(m, "y"), 104);
    EXPECT_EQ(Get(m, "ignore_walls"), 1);
    Step();
    EXPECT_EQ(Get(m, "sprite_index"), 79);
    EXPECT_EQ(Get(m, "image_speed"), 0.75);
    EXPECT_NEAR(Get(m, "yoff"), 4 * std::sin(0.5 * M_PI / 180), 1e-4);
    for (int i = 1; i < 180; ++i) Step();  // a quarter of the 720-step period
    EXPECT_NEAR(Get(m, "yoff"), 4, 1e-4);
    EXPECT_EQ(Get(m, "y"), 104);  // only the drawing moves

    // Sent off to the left it turns with its own turn sprite.
    Set(m, "xTo", -64);
    Set(m, "state", 5);
    Step();
    Step();
    EXPECT_EQ(Get(m, "sprite_index"), 108);
}

TEST_F(NpcFiguresTest, TheRecordOfTheBareParentShowsNoSpriteForAnyPose) {
    QBObjectBase* f = Make(obj::parent_NPC);
    Step();
    EXPECT_EQ(Get(f, "sprite_index"), -1);
    Set(f, "state", 12);  // the bare record has no stop pose at all
    Step();
    EXPECT_EQ(Get(f, "sprite_index"), -1);
    Set(f, "state", 77);  // outside the table: untouched
    Set(f, "xspd", 3);
    Step();
    EXPECT_EQ(Get(f, "xspd"), 3);
}

}  // namespace

}  // namespace npc_figures_test
