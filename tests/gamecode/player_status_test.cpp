// The control lock, the status effect and the pushback that act on the player from outside,
// and the states a hit leaves the player in: flung, knocked along the ground, lying in the
// grounded action pose, and the turn.
#include <cmath>

#include "game_assets.h"
#include "player_support.h"

namespace player_status_test {

namespace {

using gametest::PlayerTest;

constexpr double kGround = 400;

class PlayerStatusTest : public PlayerTest {
protected:
    // The status lives in the active player's record, which hangs off the main controller, so
    // these helpers work even when a test makes no player instance.
    static double Status() { return Stat("OTHER", "STATUS"); }
    static double StatusTime() { return Stat("OTHER", "STATUS_TIME"); }
    static void SetStatus(double status, bool add, double time) {
        Local out, b;
        // The flag goes in as a real boolean value, not as a number.
        Value_SetBool(&b.v, add);
        Call(qvl_Script_player_set_status, out, status, b, time);
    }
    void CanMove(bool flag) {
        Local out, b;
        Value_SetBool(&b.v, flag);
        Call(qvl_Script_player_set_can_move, out, b);
        EXPECT_EQ(out.Truthy(), flag) << "the flag comes back";
    }
    // Passes the player's id alone and leaves out the multiplier; the case table below expects
    // this to act like a multiplier of 1.
    void Pushback() {
        Local out;
        Call(qvl_Script_player_set_pushback, out, Local(Get("id")));
    }
    // A water body covering the rows from top to top + 16 x rows across the player.
    QBObjectBase* Water(double top, double rows = 1) {
        // Four columns are 64 pixels, starting 16 to the left of the box so that its left edge
        // lies well inside the water.
        return Solid(obj::o_Block_Water, Get("bbox_left") - 16, top, 4, rows);
    }
};

TEST_F(PlayerStatusTest, TheLockTakesControlAndTheReleaseReadsTheWaterBand) {
    Local out, yes;
    Value_SetBool(&yes.v, true);
    EXPECT_NO_FATAL_FAILURE(CanMove(false)) << "no player: nothing to lock";

    StandingPlayer(200, kGround);
    // Set beforehand so that the 0 read after the lock shows that locking also ends a run.
    SetFlag(player_, "is_running", true);
    CanMove(false);
    CanMove(false);
    EXPECT_EQ(Get("main_state"), 2) << "locking twice keeps it locked";
    EXPECT_EQ(Get("is_running"), 0);
    CanMove(true);
    EXPECT_EQ(Get("main_state"), 0) << "on land";

    // Water over the band 4 to 8 pixels below the top of the box: swimming again.
    const double top = Get("bbox_top");
    // One row fills the pixels from top + 4 to top + 20, so the whole band is under water while
    // the head's first 4 pixels stay dry.
    QBObjectBase* pool = Water(top + 4);
    CanMove(false);
    CanMove(true);
    EXPECT_EQ(Get("main_state"), 1);
    // Water at the feet only: walking.
    Local gone;
    CallBuiltin("instance_destroy", gone, Local(Get(pool, "id")));
    // The destroyed pool is swept out before the next release; if it still covered the band, the
    // player would be found swimming again.
    room_->RemoveMarkedInstances(false);
    Water(Get("bbox_bottom") - 4);
    // No lock comes first: main_state is still 1 from the pool, so the release itself has to work
    // out 0 from the water it finds.
    CanMove(true);
    EXPECT_EQ(Get("main_state"), 0);
}

TEST_F(PlayerStatusTest, AStatusIsExtendedReplacedOrKept) {
    SetStatus(3, true, 10);
    SetStatus(3, true, 10);
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(StatusTime(), 20) << "the same status adds its time";
    SetStatus(4, false, 10);
    // The refused call must leave the remaining time alone too, hence the second check that it is
    // still 20.
    EXPECT_EQ(Status(), 3) << "a running status is not replaced without add";
    EXPECT_EQ(StatusTime(), 20);
    SetStatus(5, true, 7);
    EXPECT_EQ(Status(), 5) << "add replaces another status";
    // The new time starts from its own 7 and does not inherit the 20 left over from status 3.
    EXPECT_EQ(StatusTime(), 7);
    // Status 0 takes the same replacing path as any other status, so it needs add to be true while
    // one is running.
    SetStatus(0, true, 0);
    EXPECT_EQ(Status(), 0) << "the cure";
    EXPECT_EQ(StatusTime(), 0);
    SetStatus(4, false, 10);
    EXPECT_EQ(Status(), 4) << "without a status, a new one is taken";
    EXPECT_EQ(StatusTime(), 10);
}

TEST_F(PlayerStatusTest, ThePushbackThrowsAgainstTheFacingScaledBySpeed) {
    struct Case {
        double facing, total, multiplier, xspd, yspd;
    };
    // Expected values follow xspd = -facing x 2 x total / 100 x multiplier and yspd = -3 x total /
    // 100 x multiplier. For facing -1 and a total of 150 that is 2 x 1.5 = 3 and -3 x 1.5 = -4.5.
    const Case cases[] = {
        {-1, 100, 1, 2, -3}, {1, 100, 1, -2, -3}, {-1, 150, 1, 3, -4.5}, {1, 100, 2, -4, -6}};
    // With the base at 100 the ratio of total to base is total / 100, which keeps the table easy
    // to work out by hand.
    SetStat("BASE", "SPD", 100);
    MakePlayer(200, 200);
    for (const Case& c : cases) {
        SetStat("TOTAL", "SPD", c.total);
        Set("image_xscale", c.facing);
        // Back to standing before each push, so that the 19 read below comes from this push and
        // not from the case before.
        Set("state", 3);
        Local out;
        if (c.multiplier == 1)
            Pushback();
        else
            Call(qvl_Script_player_set_pushback, out, Local(Get("id")), Local(c.multiplier));
        EXPECT_NEAR(Get("xspd"), c.xspd, 1e-9) << "facing " << c.facing << " speed " << c.total;
        EXPECT_NEAR(Get("yspd"), c.yspd, 1e-9);
        // Get hands back a double and would hide the stored kind, so the raw value is read to show
        // that the state is kept as an integer.
        Local state;
        Object_GetVar(player_, mv::state.id, ARRAY_NO_INDEX, &state.v);
        EXPECT_EQ(Value_Kind(&state.v), VALUE_INT64);
        EXPECT_EQ(state.Real(), 19);
    }
}

TEST_F(PlayerStatusTest, AFlightRisesFallsAndLandsBeforeMeetingTheFloor) {
    SetStat("BASE", "SPD", 100);
    SetStat("TOTAL", "SPD", 100);
    SetSetting("DEBUG", "GAMEPLAY", "iframes", 2.0);
    StandingPlayer(200, kGround);
    Set("image_xscale", -1);
    Pushback();
    int steps = 0;
    double yspd = Get("yspd");
    // The limit of 200 ends the loop if the player fails to land; the state check after it then
    // fails instead of the test hanging.
    while (Get("state") == 19 && steps < 200) {
        // Taken before the step, because the landing branch compares the position after the step
        // with the one before it.
        const double x = Get("x"), y = Get("y");
        StepPlayer();
        ++steps;
        if (Get("state") == 19) {
            // The fall is capped at 3 before gravity is added, so the speed read after a step can
            // reach 3.2178. The first step goes from -3 to -2.7822.
            EXPECT_NEAR(Get("yspd"), std::min(yspd + 0.2178, 3.0 + 0.2178), 1e-9) << "step " << steps;
            EXPECT_EQ(Get("iframes"), 40) << "20 times the setting while flung";
            EXPECT_NE(Get("y"), y);
        } else {
            EXPECT_EQ(Get("x"), x) << "the landing step does not move into the floor";
            EXPECT_EQ(Get("y"), y);
        }
        yspd = Get("yspd");
    }
    EXPECT_EQ(Get("state"), 12);
    EXPECT_GT(steps, 20) << "it rose and fell";
    // Since the landing step does not move, the player enters the pose still hanging just above
    // the ground; the next step closes that gap.
    EXPECT_LT(Get("bbox_bottom"), kGround);
    EXPECT_GT(Get("x"), 200) << "thrown to the right, away from a left facing";
    StepPlayer();
    EXPECT_EQ(Get("iframes"), 20) << "10 times the setting while lying";
    EXPECT_EQ(Get("state"), 12);
    EXPECT_NEAR(Get("bbox_bottom"), kGround, 1.5) << "the pose settles it onto the ground";
}

TEST_F(PlayerStatusTest, ThePoseKeepsThePlayerOnTheGround) {
    struct Case {
        double above;     // pixels between the feet and the ground (negative: sunk in)
        double dropped;   // how far one step moves the player down
        double state;
    };
    // A gap of up to 7 pixels is closed in one step, while at 8 the player stays put and goes to
    // state 10, the fall. Feet sunk by 2 rise by 1 pixel in the step, not all the way.
    const Case cases[] = {{0, 0, 12}, {3, 3, 12}, {7, 7, 12}, {8, 0, 10}, {-2, -1, 12}};
    for (const Case& c : cases) {
        StandingPlayer(200, kGround);
        // y grows downwards, so subtracting lifts the player and a negative value sinks it.
        Set("y", Get("y") - c.above);
        Set("state", 12);
        Set("stuckcheck_t", 6);  // keep the unsticking out of it
        const double y = Get("y");
        StepPlayer();
        EXPECT_EQ(Get("y") - y, c.dropped) << c.above << " pixels above";
        EXPECT_EQ(Get("state"), c.state) << c.above << " pixels above";
        Local gone;
        CallBuiltin("instance_destroy", gone, Local(Get("id")));
        // The old player is swept out before the next case makes its own. The ground stays, and
        // the next row of blocks lies exactly on it.
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(PlayerStatusTest, AKnockAlongTheGroundSlowsToThePose) {
    StandingPlayer(200, kGround);
    Set("image_xscale", 1);
    Set("state", 17);
    Set("xspd", -1);  // a magnitude: the push goes the way the player faces
    double x = Get("x");
    StepPlayer();
    EXPECT_EQ(Get("x"), x + 1);
    // The sign is kept while the size shrinks, so the speed moves towards 0 from either side.
    EXPECT_NEAR(Get("xspd"), -0.95, 1e-9);
    EXPECT_EQ(Get("iframes"), 20);
    // Starts at 1 for the step already taken above; the limit of 100 stops a knock that does not
    // slow down.
    int steps = 1;
    while (Get("state") == 17 && steps < 100) StepPlayer(), ++steps;
    EXPECT_EQ(Get("state"), 12);
    // The knock gives way to the pose once the speed's size is down to 0.5, not at a full stop.
    EXPECT_LE(std::abs(Get("xspd")), 0.5);

    Set("y", Get("y") - 50);  // nothing under the feet
    Set("state", 17);
    Set("xspd", 1);
    StepPlayer();
    EXPECT_EQ(Get("state"), 10);
}

TEST_F(PlayerStatusTest, TheTurnEndsOnItsLastFrameInWalkingOrStanding) {
    StandingPlayer(200, kGround);
    // The sprite is set first because image_number reports the frame count of the current sprite.
    Set("sprite_index", static_cast<double>(game_asset::sprite_spr_player_turn));
    const double frames = Get("image_number");
    // With a single frame, frame 0 would also be the last one, and the first step could not show
    // the turn still playing.
    ASSERT_GT(frames, 1);
    Set("state", 18);
    Set("image_index", 0);
    StepPlayer();
    EXPECT_EQ(Get("state"), 18) << "the turn plays out";
    Set("image_index", frames - 1);
    StepPlayer();
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("image_index"), 0);
    Hold(kLeftKey);
    Set("state", 18);
    // Facing right while left is held, so the -1 below can only come from the end of the turn.
    Set("image_xscale", 1);
    Set("image_index", frames - 1);
    StepPlayer();
    EXPECT_EQ(Get("state"), 5) << "a held direction walks on";
    EXPECT_EQ(Get("image_xscale"), -1) << "facing the held direction, whoever reached the last frame";
}

}  // namespace

}  // namespace player_status_test
