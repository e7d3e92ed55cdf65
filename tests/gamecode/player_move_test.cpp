// The player's walking, running, turning, slopes and jumps through its Step on real floors:
// the acceleration to the walking and running limits, the run's stamina, the turn on the
// ground, walls, the climb of floor slopes (and none of ceiling slopes), the ground jump and
// the mushroom bounce, the height of a held jump, the cut, the head bump, water and the down
// key that forbids jumping.
#include <algorithm>
#include <vector>

#include "game_assets.h"
#include "player_support.h"

namespace player_move_test {

namespace {

using gametest::PlayerTest;

// The floor's top edge. Blocks and slopes are placed from it: a wall 64 pixels high starts at
// kGround - 64 and ends on the floor.
constexpr double kGround = 300;

class PlayerMoveTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        // The speed total is set before the player's first Step, so that the limits of that first
        // upkeep are the ones the tests count on.
        SetStat("TOTAL", "SPD", 100);
        StandingPlayer(100, kGround);
        StepPlayer();  // the first upkeep: xspd_max 1.75; on the floor: can_jump
    }
    // Entry i is the speed after step i + 1, since each step runs before its speed is read.
    std::vector<double> Speeds(int steps) {
        std::vector<double> out;
        for (int i = 0; i < steps; ++i) {
            StepPlayer();
            out.push_back(Get("xspd"));
        }
        return out;
    }
};

TEST_F(PlayerMoveTest, WalkingAndRunningReachTheirLimitsInTenSteps) {
    // A hard stop, because the numbers below build on this limit: a tenth of it, 0.175, is gained
    // in each step.
    ASSERT_NEAR(Get("xspd_max"), 1.75, 1e-9);
    Hold(kRightKey);
    const double x = Get("x");
    const std::vector<double> walk = Speeds(12);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(walk[i], 0.175 * (i + 1), 1e-9) << i;
    EXPECT_NEAR(walk[11], 1.75, 1e-9);
    EXPECT_EQ(Get("state"), 5);
    // The ten accelerating steps sum to 0.175 x (1 + ... + 10) = 9.625 and the two at the limit
    // add 3.5, 13.125 in all. This holds only if a step first raises the speed and then moves by
    // it.
    EXPECT_NEAR(Get("x") - x, 0.175 * 55 + 1.75 * 2, 1e-6);

    // Released: it stops where it stands, the speed decays by a quarter each step.
    const double stopped = Get("x");
    Hold(kRightKey, false);
    StepPlayer();
    // Each step keeps a quarter of the speed, 1.75 -> 0.4375 -> 0.109375, while x no longer
    // changes.
    EXPECT_NEAR(Get("xspd"), 1.75 * 0.25, 1e-9);
    StepPlayer();
    EXPECT_NEAR(Get("xspd"), 1.75 * 0.25 * 0.25, 1e-9);
    EXPECT_EQ(Get("x"), stopped);

    // The rest of the decaying speed is cleared, or the run would not start its ramp at 0.35. The
    // stamina of 100 keeps the run from ending within the eleven steps.
    Set("xspd", 0);
    SetFlag(player_, "is_running", true);
    SetStat("BASE", "STA", 100);
    Hold(kRightKey);
    const std::vector<double> run = Speeds(11);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(run[i], 0.35 * (i + 1), 1e-9) << i;
    EXPECT_NEAR(run[10], 3.5, 1e-9);
    EXPECT_EQ(Get("state"), 6);
}

TEST_F(PlayerMoveTest, RunningOnFiveStaminaLastsFifteenSteps) {
    SetFlag(player_, "is_running", true);
    SetStat("BASE", "STA", 5);
    Hold(kRightKey);
    // A step costs a third of a point, so 15 steps use up the 5. The sixteenth finds nothing left
    // and ends the run. Thirds are not exact in binary, hence the tolerance on the zero.
    StepPlayer(15);
    EXPECT_EQ(Get("state"), 6);
    EXPECT_TRUE(Get("is_running"));
    EXPECT_NEAR(Stat("BASE", "STA"), 0, 1e-6);
    Local skill;
    Target_Get(static_cast<int32_t>(obj::o_GUI_HUD), mv::skill_time, skill);
    EXPECT_EQ(skill.Real(), 45) << "no special while running";
    StepPlayer();
    EXPECT_FALSE(Get("is_running"));
    EXPECT_EQ(Get("state"), 12) << "the stopping pose on the ground";

    // With endless stamina the run costs nothing.
    Local yes;
    Value_SetBool(&yes.v, true);
    SetSetting("DEBUG", "CHEATS", "inf_sta", yes.v);
    // Out of the stopping pose, with the right key still held from above. The 30 steps would
    // otherwise cost 10 stamina, twice what is there.
    Set("state", 3);
    SetFlag(player_, "is_running", true);
    SetStat("BASE", "STA", 5);
    StepPlayer(30);
    EXPECT_EQ(Stat("BASE", "STA"), 5);
    EXPECT_TRUE(Get("is_running"));
}

// The player starts facing right (image_xscale 1), so the left key is the one against the facing.
TEST_F(PlayerMoveTest, PressingAgainstTheFacingTurnsOnTheGroundAndFlipsInTheAir) {
    Hold(kLeftKey);
    StepPlayer();
    EXPECT_EQ(Get("state"), 18);
    EXPECT_EQ(Get("xspd"), 0);
    EXPECT_EQ(Get("image_xscale"), 1) << "the facing flips at the end of the turn";
    EXPECT_EQ(Count(game_asset::object_o_vfx_smoke_land), 1);

    // In the air: the facing flips at once and the speed stays.
    Set("state", 10);
    // Lifted well off the floor, so that the Step finds no ground and takes the branch for the
    // air. The left key is still held.
    Set("y", Get("y") - 50);
    Set("xspd", 1);
    Set("image_xscale", 1);
    StepPlayer();
    EXPECT_EQ(Get("image_xscale"), -1);
    // One step's 0.175 is added to the 1. The value stays positive after the flip: xspd is a speed
    // along the facing, not a signed velocity.
    EXPECT_NEAR(Get("xspd"), 1.175, 1e-9);
}

TEST_F(PlayerMoveTest, AWallStopsTheMoveButNotTheAcceleration) {
    Solid(obj::o_Block, Get("bbox_right"), kGround - 64, 1, 4);
    const double x = Get("x");
    Hold(kRightKey);
    StepPlayer(5);
    const double stopped = Get("x");
    EXPECT_LT(stopped - x, 1) << "against the wall within a pixel";
    StepPlayer(5);
    EXPECT_EQ(Get("x"), stopped);
    // Ten steps of 0.175 reach the limit although x stands still, so the speed alone does not tell
    // whether the player moves.
    EXPECT_NEAR(Get("xspd"), 1.75, 1e-9) << "still accelerated to the limit";
    EXPECT_EQ(Get("state"), 5);
}

TEST_F(PlayerMoveTest, FloorSlopesAreClimbedAndCeilingSlopesAreNot) {
    struct Case {
        double object;
        double height;  // in blocks of 16
        double rise;    // expected lift in the first step onto it
    } cases[] = {{obj::o_SlopeLong_BL, 0.5, 8}, {obj::o_SlopeLong_BL, 4, 32}, {obj::o_Slope45_TL, 0.5, 0}};
    // Each case starts from the same place on the floor and clears up after itself, since a
    // leftover slope or height would change the next case's lift.
    for (const Case& c : cases) {
        Set("x", 100);
        const double y = Get("y");
        // The base rests on the floor: half a block spans 292 to 300, four blocks 236 to 300. The
        // gap of one pixel is less than the 1.75 of a step, so the first step already meets the
        // slope.
        QBObjectBase* slope = Solid(c.object, Get("bbox_right") + 1, kGround - 16 * c.height, 1, c.height);
        Set("xspd", 1.75);
        Hold(kRightKey);
        StepPlayer();
        EXPECT_NEAR(y - Get("y"), c.rise, 1e-9) << c.object << " " << c.height;
        Hold(kRightKey, false);
        Local out;
        CallBuiltin("instance_destroy", out, Local(Get(slope, "id")));
        // instance_destroy only marks the slope; this takes it out of the room before the next
        // case.
        room_->RemoveMarkedInstances(false);
        Set("y", y);
    }
}

TEST_F(PlayerMoveTest, AGroundJumpRisesSixtyThreePixelsWithJumpHeld) {
    const double standing = Get("y");
    Press(kJumpKey);
    StepPlayer();
    EXPECT_EQ(Get("state"), 9);
    EXPECT_NEAR(Get("yspd"), -6.6 + 0.33, 1e-9) << "take-off then gravity";
    EXPECT_FALSE(Get("can_jump"));
    EXPECT_EQ(Count(game_asset::object_o_vfx_smoke_land), 2);
    double top = Get("y");
    // The limit of 60 steps keeps a player that never lands from hanging the test. y grows
    // downwards, so the top is the smallest value.
    for (int i = 0; i < 60 && Get("state") != 5; ++i) {
        StepPlayer();
        top = std::min(top, Get("y"));
    }
    // The rise is the sum of the speeds 6.27 + 5.94 + ... + 0.33, that is 0.33 x (1 + ... + 19) =
    // 62.7.
    EXPECT_NEAR(standing - top, 62.7, 0.5);
    EXPECT_EQ(Get("state"), 5) << "landed";
}

TEST_F(PlayerMoveTest, ReleasingJumpCutsTheRise) {
    Press(kJumpKey);
    StepPlayer();
    Hold(kJumpKey, false);
    StepPlayer();
    // The speed is halved first and gravity added after: -6.27 -> -3.135 -> -2.805. The other
    // order would give -2.97.
    EXPECT_NEAR(Get("yspd"), (-6.6 + 0.33) * 0.5 + 0.33, 1e-9);
}

TEST_F(PlayerMoveTest, AMushroomBouncesHigher) {
    QBObjectBase* mushroom = Solid(game_asset::object_o_Mushroom, Get("x") - 8, Get("bbox_bottom") + 2, 1, 0.25);
    Press(kJumpKey);
    StepPlayer();
    EXPECT_NEAR(Get("yspd"), -7.5 + 0.33, 1e-9);
    EXPECT_EQ(Get(mushroom, "squish_t"), 45);
    EXPECT_NEAR(Get(mushroom, "squish_f"), 0.33, 1e-9);
}

TEST_F(PlayerMoveTest, DownHeldForbidsJumping) {
    Hold(kDownKey);
    // The duck is settled before jump is pressed.
    StepPlayer(3);
    Press(kJumpKey);
    StepPlayer();
    EXPECT_EQ(Get("yspd"), 0);
    EXPECT_EQ(Get("state"), 4) << "ducking";
}

TEST_F(PlayerMoveTest, TheHeadBumpsABlockAbove) {
    // The block hangs above the head with a gap far smaller than a full jump of 62.7 pixels, so
    // the rise must end early, well within the ten steps allowed.
    Solid(obj::o_Block, 60, Get("bbox_top") - 30, 6, 1);
    Press(kJumpKey);
    double yspd = 0;
    for (int i = 0; i < 10 && Get("state") != 10; ++i) {
        yspd = Get("yspd");
        StepPlayer();
    }
    EXPECT_EQ(Get("state"), 10);
    EXPECT_GT(Get("yspd"), 0) << "pushed back down after rising at " << yspd;
    EXPECT_EQ(Count(game_asset::object_o_vfx_smoke_roof), 2);
}

TEST_F(PlayerMoveTest, InWaterHeldJumpSwimsUp) {
    Set("main_state", 1);
    Set("varcheck_t", 20);
    Set("y", Get("y") - 40);
    Hold(kJumpKey);
    StepPlayer();
    EXPECT_EQ(Get("yspd_max"), 5);
    // The swim stroke sets the speed and gravity follows in the same step, as with the jump from
    // the ground: -2.17.
    EXPECT_NEAR(Get("yspd"), -2.5 + 0.33, 1e-9);
    EXPECT_EQ(Get("state"), 9);
}

}  // namespace

}  // namespace player_move_test
