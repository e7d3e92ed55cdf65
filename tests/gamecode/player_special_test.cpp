// The special skills (the dodge with its stamina check and souls price, the run, the third
// skill's quarter of the stamina) and the dodges carried on by the player's Step: the backdash
// along the ground and off a ledge, its cancels, the slide against a block, and the backdash
// through the air into a wall.
#include <cmath>

#include "player_attack_support.h"

namespace player_special_test {

namespace {

using gametest::PlayerActionTest;

class PlayerSpecialTest : public PlayerActionTest {
protected:
    void SetUp() override {
        PlayerActionTest::SetUp();
        if (HasFatalFailure()) return;
        Set("state", 3);
        Set("xspd", 0);
        xspdMax_ = Get("xspd_max");
        ASSERT_GT(xspdMax_, 0);
    }
    // The Step until the state leaves `state`: the number of steps it took (limit + 1 when not).
    int StepsIn(double state, int limit) {
        for (int n = 1; n <= limit; ++n) {
            StepPlayer();
            if (Get("state") != state) return n;
        }
        return limit + 1;
    }
    double xspdMax_ = 0;
};

TEST_F(PlayerSpecialTest, TheDodgeNeedsStaminaGroundAndNoDodgeOrDuckAndCostsSoulsDownToZero) {
    const struct {
        double stamina, souls, state, lift;
        bool right, cheat;
        double stateAfter, soulsAfter, xspdFactor;
    } kCases[] = {
        {4, 10, 3, 0, false, false, 3, 10, 0},     // too little stamina, souls to spare
        {5, 0, 3, 0, false, false, 13, 0, 2.5},    // fires; the souls stay at 0
        {5, 8, 3, 0, false, false, 13, 3, 2.5},    // a backdash
        {5, 8, 3, 0, true, false, 15, 3, 2},       // a slide with a direction held
        {5, 8, 3, 0, false, true, 13, 8, 2.5},     // the souls cheat pays nothing
        {50, 8, 4, 0, false, false, 4, 8, 0},      // ducking
        {50, 8, 14, 0, false, false, 14, 8, 0},    // already dodging
        {50, 8, 10, 20, false, false, 10, 8, 0},   // in the air
    };
    const double y = Get("y");
    for (const auto& c : kCases) {
        Set("state", c.state);
        Set("xspd", 0);
        Set("y", y - c.lift);
        SetFlag(player_, "rkey", c.right);
        SetStat("BASE", "STA", c.stamina);
        SetStat("OTHER", "SCORE_NEXT", c.souls);
        SetSetting("DEBUG", "CHEATS", "inf_souls", Truth(c.cheat));
        Set(hud_, "skill_time", 0);
        Special(0);
        EXPECT_EQ(Get("state"), c.stateAfter) << c.stamina << " " << c.state;
        EXPECT_EQ(Stat("OTHER", "SCORE_NEXT"), c.soulsAfter) << c.stamina << " " << c.state;
        EXPECT_EQ(Stat("BASE", "STA"), c.stamina) << "the stamina is only compared";
        const bool fired = c.xspdFactor > 0;
        EXPECT_NEAR(Get("xspd"), xspdMax_ * c.xspdFactor, 1e-9) << c.stamina << " " << c.state;
        EXPECT_NEAR(Hud("skill_time"), fired ? 19.8 : 0, 1e-9);
        if (fired) {
            EXPECT_EQ(Hud("skill_len"), 16);
            EXPECT_EQ(Get("iframes"), 30);
        }
    }
}

TEST_F(PlayerSpecialTest, TheDodgeFiresFromAOneWayPlatformAlone) {
    Solid(obj::o_Platform, 600, 200, 4, 1);
    Set("x", 620);
    Set("y", 200 - (Get("bbox_bottom") - Get("y")) - 1);
    SetStat("BASE", "STA", 5);
    Special(0);
    EXPECT_EQ(Get("state"), 13);
}

TEST_F(PlayerSpecialTest, TheRunStartsFromAWalkWithADirectionAndTheThirdSkillTakesAQuarter) {
    Set("state", 3);
    SetFlag(player_, "rkey", true);
    SetStat("BASE", "STA", 10);
    Special(1);
    EXPECT_EQ(Get("state"), 3) << "standing still";
    EXPECT_EQ(Stat("BASE", "STA"), 10);

    Set("state", 5);
    Special(1);
    EXPECT_EQ(Get("state"), 6);
    EXPECT_TRUE(Get("is_running"));
    EXPECT_NEAR(Get("xspd"), xspdMax_, 1e-9);
    EXPECT_NEAR(Stat("BASE", "STA"), 10 - 1.0 / 3, 1e-9);
    EXPECT_EQ(Hud("skill_time"), 45);

    const struct {
        double stamina;
        bool cheat;
        double after, timer;
    } kThird[] = {{19, false, 19, 0}, {20, false, 0, 79.8}, {20, true, 20, 79.8}};
    SetStat("TOTAL", "STA", 80);
    for (const auto& c : kThird) {
        Set(hud_, "skill_time", 0);
        SetStat("BASE", "STA", c.stamina);
        SetSetting("DEBUG", "CHEATS", "inf_sta", Truth(c.cheat));
        Special(2);
        EXPECT_EQ(Stat("BASE", "STA"), c.after) << c.stamina;
        EXPECT_NEAR(Hud("skill_time"), c.timer, 1e-9) << c.stamina;
    }

    // Any other skill does nothing.
    Set(hud_, "skill_time", 0);
    Set("state", 5);
    Special(7);
    EXPECT_EQ(Get("state"), 5);
    EXPECT_EQ(Hud("skill_time"), 0);
}

TEST_F(PlayerSpecialTest, ABackdashAlongTheGroundSlowsIntoThePoseAfter33Steps) {
    const double x = Get("x");
    Set("state", 13);
    Set("xspd", 4);
    EXPECT_EQ(StepsIn(13, 40), 33);
    EXPECT_EQ(Get("state"), 12);
    EXPECT_EQ(Get("xspd"), 0);
    EXPECT_EQ(Alarm(5), 18);
    // It went back against the facing by the sum of its speeds.
    double travelled = 0;
    for (int n = 1; n <= 33; ++n) travelled += 4 * std::pow(0.925, n);
    EXPECT_NEAR(x - Get("x"), travelled, 1e-4);  // positions are kept in single precision
}

TEST_F(PlayerSpecialTest, ABackdashOffALedgeFalls) {
    Set("x", 12);
    Set("state", 13);
    Set("xspd", 4);
    EXPECT_LT(StepsIn(13, 40), 33);
    EXPECT_EQ(Get("state"), 10);
}

TEST_F(PlayerSpecialTest, ABackdashIsCancelledByOneDirectionOrDown) {
    const struct {
        int keyA, keyB;
        double state;
    } kCases[] = {{kLeftKey, 0, 5}, {kRightKey, 0, 5}, {kDownKey, 0, 4}, {kLeftKey, kRightKey, 13}};
    for (const auto& c : kCases) {
        IO_Clear();
        Set("state", 13);
        Set("xspd", 4);
        Hold(c.keyA);
        if (c.keyB != 0) Hold(c.keyB);
        StepPlayer();
        EXPECT_EQ(Get("state"), c.state) << c.keyA << " " << c.keyB;
    }
}

TEST_F(PlayerSpecialTest, ASlideLasts51StepsAlsoAgainstABlock) {
    const double x = Get("x");
    Set("state", 15);
    Set("xspd", 4);
    EXPECT_EQ(StepsIn(15, 60), 51);
    EXPECT_EQ(Get("state"), 12);
    EXPECT_EQ(Alarm(5), 6);
    EXPECT_GT(Get("x"), x) << "with the facing";

    // A block just ahead: the slide stops at it (instead of going on for some 90 pixels) and
    // still runs its course.
    Solid(obj::o_Block, Get("bbox_right") + 2, kGround - 32, 1, 2);
    const double stopped = Get("x");
    Set("state", 15);
    Set("xspd", 4);
    EXPECT_EQ(StepsIn(15, 60), 51);
    EXPECT_LT(Get("x") - stopped, 4);
}

TEST_F(PlayerSpecialTest, ABackdashThroughTheAirIntoAWallShakesAndFalls) {
    Set("y", Get("y") - 40);
    Solid(obj::o_Block, Get("bbox_left") - 18, Get("bbox_top") - 8, 1, 4);
    Set("state", 14);
    Set("xspd", 4);
    StepPlayer();
    EXPECT_EQ(Get("state"), 10);
    QBObjectBase* camera = Instance_Of(Local(obj::o_Controller_camera).v);
    EXPECT_NEAR(Get(camera, "shake"), 4 * 0.975 * 5 / 100, 1e-9);
}

}  // namespace

}  // namespace player_special_test
