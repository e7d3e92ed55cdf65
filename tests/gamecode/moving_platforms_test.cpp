// Platforms that move: the travelling platform stops at armed markers with a recoil of 4 x the
// "hard" curve about the stop, pauses three quarters of a second and travels back, passes
// disarmed markers, waits for a rider when asked, carries its rider and lets it fall through
// rather than press it into a block; the floating platform bobs on a 720-step wave, dips when
// a falling player lands, settles, and keeps its rider exactly on its top.
#include <cmath>

#include "game_assets.h"
#include "player_support.h"

namespace moving_platforms_test {

namespace {

using gametest::PlayerTest;

constexpr double kMoving = game_asset::object_o_Platform_Moving;
constexpr double kMarker = game_asset::object_o_Platform_Moving_Gizmos;
constexpr double kFloating = game_asset::object_o_Platform_Water;
constexpr double kOffMask = game_asset::sprite_spr_mask_off;

class MovingPlatformsTest : public PlayerTest {
protected:
    // A moving platform three tiles wide at (x, y), with the presets a room's code would set
    // (its Create runs again after them, as it runs after the room's pre-create code).
    QBObjectBase* Platform(double x, double y, double xspd, double yspd, bool waits = false) {
        QBObjectBase* p = Make(kMoving, x, y);
        Set(p, "image_xscale", 3);
        Set(p, "xspd_max", xspd);
        Set(p, "yspd_max", yspd);
        SetFlag(p, "start_on_ride", waits);
        Instance_PerformEvent(static_cast<CInstance*>(p), static_cast<CInstance*>(p), EVENT_TYPE_CREATE, 0);
        return p;
    }
    static void Run(QBObjectBase* o, int type = EVENT_TYPE_STEP, int subtype = 0) {
        Instance_PerformEvent(static_cast<CInstance*>(o), static_cast<CInstance*>(o), type, subtype);
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }
    // The player's feet on the top of o.
    void StandOn(QBObjectBase* o, double dx = 16) {
        Set("x", Get(o, "bbox_left") + dx + (Get("x") - Get("bbox_left")));
        Set("y", Get("y") + Get(o, "bbox_top") - Get("bbox_bottom"));
        Set("yspd", 0);
    }
    static double Curve(const char* channel, double t) {
        Local curve, c, name, v;
        CallBuiltin("animcurve_get", curve, static_cast<double>(game_asset::curve_ac_platform));
        Value_SetString(&name.v, channel);
        CallBuiltin("animcurve_get_channel", c, curve, name);
        CallBuiltin("animcurve_channel_evaluate", v, c, t);
        return v.Real();
    }
};

TEST_F(MovingPlatformsTest, AnArmedMarkerStopsItWithARecoilThenAPauseThenItTravelsBack) {
    MakePlayer(1500, 0);
    QBObjectBase* p = Platform(300, 100, 1, 0);
    // The test point is 8 pixels a tile right of x, on the top: it enters the marker at x 376.
    QBObjectBase* m = Make(kMarker, 400, 96);
    int steps = 0;
    while (Get(p, "state") == 5 && steps < 200) {
        Run(p);
        ++steps;
    }
    ASSERT_EQ(Get(p, "state"), 12);
    EXPECT_EQ(steps, 76);
    EXPECT_FALSE(Flag(m, "active"));
    const double stop = 376;
    // Every recoil step stands 4 x the curve past the stop along the travel, from t = 0.
    for (int k = 0; k < 50; ++k) {
        Run(p);
        ASSERT_EQ(Get(p, "state"), 12) << k;
        EXPECT_NEAR(Get(p, "x"), stop + 4 * Curve("hard", 0.02 * k), 1e-3) << k;
        EXPECT_EQ(Get(p, "y"), 100) << k;
    }
    Run(p);
    EXPECT_EQ(Get(p, "state"), 3) << "the curve reached 0";
    EXPECT_NEAR(Get(p, "recoil_t"), 0.02, 1e-9);
    // A pause of 45 steps at 60 steps a second, then back at the opposite speed.
    const double x = Get(p, "x");
    for (int k = 1; k < 45; ++k) Run(p);
    EXPECT_EQ(Get(p, "state"), 3);
    Run(p);
    EXPECT_EQ(Get(p, "state"), 5);
    EXPECT_EQ(Get(p, "xspd"), -1);
    EXPECT_EQ(Get(p, "xspd_max"), -1);
    Run(p);
    EXPECT_EQ(Get(p, "x"), x - 1);
    EXPECT_EQ(Get(p, "state"), 5) << "the disarmed marker it leaves does not stop it";
}

TEST_F(MovingPlatformsTest, ADisarmedMarkerDoesNotStopIt) {
    MakePlayer(1500, 0);
    QBObjectBase* p = Platform(300, 100, 1, 0);
    QBObjectBase* m = Make(kMarker, 400, 96);
    SetFlag(m, "active", false);
    for (int k = 0; k < 120; ++k) Run(p);
    EXPECT_EQ(Get(p, "state"), 5);
    EXPECT_EQ(Get(p, "x"), 420);
}

TEST_F(MovingPlatformsTest, AWaitingPlatformStartsAfterAThirdOfASecondOfStandingInARow) {
    MakePlayer(0, 0);
    QBObjectBase* p = Platform(300, 100, 0, -1, true);
    EXPECT_EQ(Get(p, "state"), 23);
    StandOn(p);
    for (int k = 0; k < 10; ++k) Run(p);
    Set("x", 1500);  // steps off: the count starts again
    Run(p);
    EXPECT_EQ(Get(p, "wait_t"), 0);
    StandOn(p);
    for (int k = 0; k < 19; ++k) Run(p);
    EXPECT_EQ(Get(p, "state"), 23) << "19 steps are less than 60 x 0.33";
    Run(p);
    EXPECT_EQ(Get(p, "state"), 5);
    EXPECT_EQ(Get(p, "yspd"), -1);
    EXPECT_EQ(Get(p, "y"), 100) << "it moves from the next step";
}

TEST_F(MovingPlatformsTest, ItCarriesItsRiderOrLetsItFallThroughRatherThanPressItIntoABlock) {
    MakePlayer(0, 0);
    const struct {
        const char* what;
        double xspd, yspd;
        bool wall;
        double sink;      // the rider's feet that many pixels below the top
        double dx, dy;    // the rider's move in one step
        bool maskOff;
    } kCases[] = {
        {"sideways", 1, 0, false, 0, 1, 0, false},
        // At rest the player's feet may stand up to a pixel above the top (its floor probe
        // looks a pixel below them): it is carried all the same.
        {"resting 0.9 pixels above the top", 1, 0, false, -0.9, 1, 0, false},
        {"diagonally up", 0.5, -0.5, false, 0, 0.5, -0.5, false},
        {"down", 0, 1, false, 0, 0, 1, false},
        {"feet below the top: vertically only", 1, -1, false, 2, 0, -1, false},
        {"into a wall", 1, 0, true, 0, 0, 0, true},
    };
    for (const auto& c : kCases) {
        QBObjectBase* p = Platform(300, 200, c.xspd, c.yspd);
        // Where the rider stands once the platform has made this step's move.
        Set(p, "x", 300 + c.xspd);
        Set(p, "y", 200 + c.yspd);
        StandOn(p);
        Set("y", Get("y") + c.sink);
        // A wall just right of the rider, which the carried move would reach.
        QBObjectBase* wall = c.wall ? Solid(obj::o_Block, Get("bbox_right") + 0.5, 100, 1, 8) : nullptr;
        Set(p, "x", 300);
        Set(p, "y", 200);
        const double x = Get("x"), y = Get("y");
        Run(p);
        EXPECT_NEAR(Get("x") - x, c.dx, 1e-4) << c.what;
        EXPECT_NEAR(Get("y") - y, c.dy, 1e-4) << c.what;
        EXPECT_EQ(Get(p, "mask_index") == kOffMask, c.maskOff) << c.what;
        if (c.maskOff) {
            Local alarm;
            Object_GetVar(p, Variable_FindSlotId("alarm"), 1, &alarm.v);
            EXPECT_EQ(alarm.Real(), 6) << c.what;
        }
        Local out;
        CallBuiltin("instance_destroy", out, Local(Get(p, "id")));
        if (wall != nullptr) CallBuiltin("instance_destroy", out, Local(Get(wall, "id")));
        room_->RemoveMarkedInstances(false);
    }
}

// ---- the floating platform ----

class FloatingPlatformTest : public MovingPlatformsTest {
protected:
    QBObjectBase* Floating(double x, double y) {
        QBObjectBase* p = Make(kFloating, x, y);
        Set(p, "image_xscale", 3);
        return p;
    }
};

TEST_F(FloatingPlatformTest, ItRestsNearWherePlacedAndBobsTwoPixelsOnA720StepWave) {
    MakePlayer(1500, 0);
    for (int k = 0; k < 20; ++k) {
        QBObjectBase* p = Floating(300 + 60 * k, 200);
        EXPECT_GE(Get(p, "ystart"), 199) << "rests at most 1 pixel higher";
        EXPECT_LE(Get(p, "ystart"), 203) << "and at most 3 lower";
    }
    QBObjectBase* p = Floating(300, 300);
    EXPECT_EQ(Get(p, "depth"), -35);
    EXPECT_FALSE(Flag(p, "DRAW")) << "invisible until the tile recolouring hands it its look";
    const double rest = Get(p, "ystart");
    const struct {
        int step;
        double offset;
    } kWave[] = {{90, std::sqrt(2.0)}, {180, 2}, {360, 0}, {540, -2}, {720, 0}};
    int done = 0;
    for (const auto& w : kWave) {
        for (; done < w.step; ++done) Run(p);
        EXPECT_NEAR(Get(p, "y") - rest, w.offset, 1e-4) << w.step;
    }
    EXPECT_EQ(Get(p, "state"), 3);
}

TEST_F(FloatingPlatformTest, ARiderStaysExactlyOnItsTopWhileItBobs) {
    MakePlayer(0, 0);
    QBObjectBase* p = Floating(300, 300);
    Run(p);
    StandOn(p);
    Run(p);
    // On the top: the platform raised a pixel meets the rider, lowered a pixel it does not (the
    // masks' own test: positions are fractional, so the boxes may differ by part of a pixel).
    auto meets = [&](double dy) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find("place_meeting", &id));
        Local out, px(Get(p, "x")), py(Get(p, "y") + dy), who(Get(player_, "id"));
        RValue* a[] = {&px.v, &py.v, &who.v};
        Builtin_CallByIndex(p, p, &out.v, 3, id, a);
        return out.Truthy();
    };
    for (int k = 0; k < 400; ++k) {
        Run(p);
        ASSERT_TRUE(meets(-1)) << k;
        ASSERT_FALSE(meets(1)) << k;
    }
}

TEST_F(FloatingPlatformTest, AFallingPlayerLandingOnTheBobbingPlatformMakesItDipAndSettle) {
    MakePlayer(0, 0);
    QBObjectBase* p = Floating(300, 300);
    const double rest = Get(p, "ystart");
    const struct {
        const char* what;
        double state, yspd;
        bool lands;
    } kCases[] = {
        {"falling on the bobbing platform", 3, 2, true},
        {"falling while it settles", 12, 2, false},
        {"rising through the band", 3, -2, false},
    };
    for (const auto& c : kCases) {
        Set(p, "state", 3);
        Set(p, "offset_y", 0);
        Set(p, "offset_t", 0);
        Run(p);
        StandOn(p);
        Set("yspd", c.yspd);
        Set(p, "state", c.state);
        const double y = Get("y");
        Run(p);
        EXPECT_EQ(Get(p, "state") == 5, c.lands) << c.what;
        if (c.yspd < 0) {
            EXPECT_EQ(Get("y"), y) << c.what << ": not snapped to the surface";
        }
    }
    // The landing's dip: 8 pixels up at the "soft" curve's full value, one 0.02 a step.
    Set(p, "state", 5);
    Set(p, "t", 0);
    Set("x", 1500);
    for (int k = 0; k < 50; ++k) {
        Run(p);
        ASSERT_EQ(Get(p, "state"), 5) << k;
        EXPECT_NEAR(Get(p, "y") - rest, -8 * Curve("soft", 0.02 * k), 1e-3) << k;
    }
    Run(p);
    EXPECT_EQ(Get(p, "state"), 12) << "the curve reached 0";
    int settling = 0;
    while (Get(p, "state") == 12 && settling < 100) {
        Run(p);
        ++settling;
    }
    EXPECT_EQ(Get(p, "state"), 3);
    EXPECT_EQ(Get(p, "offset_t"), 0) << "the wave restarts from its zero phase";
}

}  // namespace

}  // namespace moving_platforms_test
