// The player object's life cycle and the frame of its Step: the values a new player starts
// from, the one HUD, the emitter given back on removal (and nobody's particles cleared), the
// input gate of the HUD and the console, the timers, the periodic upkeep's limits, the safe
// position and the return from below the room, and the unsticking out of floors.
#include "game_assets.h"
#include "player_support.h"

namespace player_step_test {

namespace {

using gametest::PlayerTest;

TEST_F(PlayerTest, ANewPlayerStartsFromItsValuesAndMakesOneHud) {
    SetStat("TOTAL", "SPD", 100);
    MakePlayer(100, 100);
    EXPECT_EQ(Get("iframes"), 60);
    EXPECT_EQ(Get("varcheck_t"), 20);
    EXPECT_EQ(Get("colstuckcheck_t"), 30);
    EXPECT_EQ(Get("coyote_time"), 6);
    EXPECT_EQ(Get("xspd_max"), 2) << "2 x TOTAL.SPD / 100 until the first upkeep";
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("depth"), -10);
    EXPECT_NEAR(Get("image_speed"), 0.35, 1e-6);
    EXPECT_EQ(Get("last_x"), 100);
    EXPECT_EQ(Get("last_y"), 100);
    Local state;
    Object_GetVar(player_, Variable_FindSlotId("state"), ARRAY_NO_INDEX, &state.v);
    EXPECT_EQ(Value_Kind(&state.v), VALUE_INT64) << "the movement state is an integer";
    EXPECT_EQ(Count(obj::o_GUI_HUD), 1);
    Local visible;
    Target_Get(static_cast<int32_t>(obj::o_GUI_HUD), mv::hud_is_visible, visible);
    EXPECT_TRUE(visible.Truthy());

    // The transition figure runs the same Create: still one HUD.
    Make(game_asset::object_o_Player_transitions, 50, 50);
    EXPECT_EQ(Count(obj::o_GUI_HUD), 1);
    EXPECT_EQ(Count(obj::parent_Player), 2);

    // The first step's upkeep replaces the limit by the speed stat's.
    StepPlayer();
    EXPECT_NEAR(Get("xspd_max"), 1.75, 1e-9);
    EXPECT_EQ(Get("varcheck_t"), 0);
}

TEST_F(PlayerTest, RemovalGivesTheEmitterBackAndClearsNoSystem) {
    Local system, emitter, exists, type, count, out;
    MakePlayer(100, 100);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::P_SYSTEM, system);
    Object_GetVar(player_, Variable_FindSlotId("player_p_system"), ARRAY_NO_INDEX, &out.v);
    EXPECT_EQ(out.Real(), system.Real()) << "the shared middle system";
    Object_GetVar(player_, Variable_FindSlotId("player_emitter"), ARRAY_NO_INDEX, &emitter.v);
    CallBuiltin("part_emitter_exists", exists, system, emitter);
    ASSERT_TRUE(exists.Truthy());

    // A type list whose entries are the indices of live systems: the clean-up must not treat
    // them as systems and wipe their particles.
    Local fg;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::P_SYSTEM_FG, fg);
    CallBuiltin("part_type_create", type);
    CallBuiltin("part_type_life", out, type, 1000.0, 1000.0);
    for (const RValue* s : {&system.v, &fg.v}) CallBuiltin("part_particles_create", out, *s, 10.0, 10.0, type, 5.0);
    MakeArray(out, {system.Real(), fg.Real()});
    Object_SetVar(player_, Variable_FindSlotId("player_particles"), ARRAY_NO_INDEX, &out.v);

    CallBuiltin("instance_destroy", out, Local(Get("id")));
    room_->RemoveMarkedInstances(false);
    CallBuiltin("part_emitter_exists", exists, system, emitter);
    EXPECT_FALSE(exists.Truthy());
    for (const RValue* s : {&system.v, &fg.v}) {
        CallBuiltin("part_particles_count", count, *s);
        EXPECT_EQ(count.Real(), 5) << "the shared systems keep their particles";
    }

    // Removed without its Destroy event: the clean-up gives the emitter back.
    MakePlayer(100, 100);
    Object_GetVar(player_, Variable_FindSlotId("player_emitter"), ARRAY_NO_INDEX, &emitter.v);
    Local no;
    Value_SetBool(&no.v, false);
    CallBuiltin("instance_destroy", out, Local(Get("id")), no);
    room_->RemoveMarkedInstances(false);
    CallBuiltin("part_emitter_exists", exists, system, emitter);
    EXPECT_FALSE(exists.Truthy());
}

TEST_F(PlayerTest, TheHiddenHudReadsNoPressButTheJumpReleaseStillCuts) {
    MakePlayer(100, 100);
    StepPlayer();
    Target_Set(static_cast<int32_t>(obj::o_GUI_HUD), mv::hud_is_visible, Local(0.0));
    Press(kJumpKey);
    Press(kAttackKey);
    Hold(kDownKey);
    StepPlayer();
    EXPECT_EQ(Get("jkey"), 0);
    EXPECT_EQ(Get("atkey"), 0);
    EXPECT_EQ(Get("dkey"), 0);

    // Rising with the key let go: halved, then gravity.
    Hold(kJumpKey, false);
    Set("state", 9);
    Set("yspd", -4);
    StepPlayer();
    EXPECT_NEAR(Get("yspd"), -4 * 0.5 + 0.33, 1e-9);
}

TEST_F(PlayerTest, TheOpenConsoleFreezesThePlayerButNotTheListener) {
    MakePlayer(100, 100);
    // A skin sized in pixels: the test has no window for a share of it.
    Local skins, selected;
    CallBuiltin("json_parse", skins, R"({"default-dark": {"width": 800, "height": 400}})");
    Variable_SetGlobalValue(Variable_FindSlotId("__ezConsole_skins"), &skins.v);
    Value_SetString(&selected.v, "default-dark");
    Variable_SetGlobalValue(Variable_FindSlotId("__ezConsole_skins_selected"), &selected.v);
    QBObjectBase* console = Make(137, 0, 0);
    ASSERT_EQ(Count(137), 1) << "the console was made";
    EXPECT_EQ(Get(console, "console_visible"), 0) << "hidden at creation";
    StepPlayer();
    Set(console, "console_visible", 1);
    Set("iframes", 30);
    Set("coyote_time", 4);
    Set("unable_t", 9);
    const double y = Get("y");
    StepPlayer(5);
    EXPECT_EQ(Get("iframes"), 30);
    EXPECT_EQ(Get("coyote_time"), 4);
    EXPECT_EQ(Get("unable_t"), 9);
    EXPECT_EQ(Get("y"), y) << "no gravity either";
    Set(console, "console_visible", 0);
    StepPlayer();
    EXPECT_EQ(Get("iframes"), 29);
}

TEST_F(PlayerTest, TimersCountAsTheirSettingsStretchThem) {
    StandingPlayer(100, 300);
    StepPlayer();
    // Held in a turn, whose handler tries no attack, so the press stays in the buffer.
    Set("state", 18);
    Press(kAttackKey);
    StepPlayer();
    EXPECT_NEAR(Get("buffer_atk"), 19.8, 1e-9);
    for (int i = 0; i < 21; ++i) {
        Set("state", 18);
        StepPlayer();
    }
    EXPECT_NEAR(Get("buffer_atk"), -1.2, 1e-9) << "runs on below 0";
    Set("state", 3);

    SetSetting("DEBUG", "GAMEPLAY", "iframes", 0.5);
    Set("iframes", 20);
    StepPlayer(9);
    EXPECT_NEAR(Get("iframes"), 2, 1e-9);
    StepPlayer();
    EXPECT_NEAR(Get("iframes"), 0, 1e-9);

    // Combo count survives on the ground within its window only.
    Set("combo_t", 3);
    Set("combo_count", 2);
    StepPlayer();
    EXPECT_EQ(Get("combo_count"), 2);
    StepPlayer(2);
    EXPECT_EQ(Get("combo_count"), 0);
}

TEST_F(PlayerTest, UpkeepTurnsSpeedAndStatusIntoLimits) {
    struct Case {
        double spd, status, mainState, xspdMax, yspdMax;
    } cases[] = {{100, 0, 0, 1.75, 6}, {100, 0, 1, 1.3125, 5}, {200, 0, 0, 2, 6}, {100, 3, 0, 0.4375, 6}};
    MakePlayer(100, 100);
    for (const Case& c : cases) {
        SetStat("TOTAL", "SPD", c.spd);
        SetStat("OTHER", "STATUS", c.status);
        Set("main_state", c.mainState);
        Set("varcheck_t", 20);
        StepPlayer();
        EXPECT_NEAR(Get("xspd_max"), c.xspdMax, 1e-9) << c.spd << " " << c.status << " " << c.mainState;
        EXPECT_EQ(Get("yspd_max"), c.yspdMax);
        EXPECT_NEAR(Get("_PLAYER_SPD"), 1.75 * c.spd / 100, 1e-9);
    }
}

TEST_F(PlayerTest, SafePositionAndTheReturnFromBelowTheRoom) {
    StandingPlayer(100, 300);
    StepPlayer();
    const double x = Get("x"), y = Get("y");
    EXPECT_EQ(Get("last_x"), x);
    EXPECT_EQ(Get("last_y"), y);

    // Within 8 pixels of a hazard the safe position stays where it was.
    Set("x", 300);
    Solid(game_asset::object_o_haz_spikes, 300 + 5 + 7, 300 - 16);
    Set("varcheck_t", 20);
    StepPlayer();
    EXPECT_EQ(Get("last_x"), x);

    // Falling with the whole box below the room: back at the safe position, still falling.
    Set("last_x", 600);
    Set("last_y", 100);
    for (double state : {10.0, 8.0}) {
        Set("x", 500);
        Set("y", 900);
        Set("yspd", 3);
        Set("state", state);
        Set("varcheck_t", 20);
        StepPlayer();
        if (state == 8) {
            EXPECT_EQ(Get("x"), 500) << "the transition walk is not returned";
        } else {
            EXPECT_EQ(Get("x"), 600);
            EXPECT_NEAR(Get("y"), 100 + Get("yspd"), 1e-4) << "then this step's fall";
            EXPECT_GT(Get("yspd"), 3) << "the fall goes on";
        }
    }
}

TEST_F(PlayerTest, UnstickingRaisesSunkFeetToTheTopInWholePixels) {
    StandingPlayer(100, 300);
    StepPlayer();
    const double standing = Get("y");
    Set("y", standing + 3.5);
    Set("colstuckcheck_t", 30);
    Set("stuckcheck_t", 0);
    StepPlayer();
    EXPECT_EQ(Get("y"), standing) << "floored each pixel: the first whole y clear of the block";
    EXPECT_EQ(Get("bbox_bottom"), 300) << "the box's bottom edge on the block's top";
}

TEST_F(PlayerTest, UnstickingMovesAtMost32PixelsAStep) {
    MakePlayer(100, 100);
    StepPlayer();
    // Feet 40 pixels inside a tall block: 32 pixels this check, the rest at the next.
    Solid(obj::o_Block, 80, 100, 4, 6);
    const double bottom = Get("bbox_bottom");
    Set("y", Get("y") + (100 + 40) - bottom);
    Set("yspd", 0);
    Set("colstuckcheck_t", 30);
    Set("stuckcheck_t", 0);
    const double sunk = Get("y");
    StepPlayer();
    EXPECT_EQ(Get("y"), sunk - 32);
    Set("colstuckcheck_t", 30);
    StepPlayer(7);
    EXPECT_EQ(Get("bbox_bottom"), 100) << "on the block's top at the next check";
}

TEST_F(PlayerTest, FloorsSayWhichSlopesAreWalkedAndWhichFloorsUnstick) {
    struct Case {
        double object;
        const char* var;
        double value;
    } cases[] = {{obj::o_Slope45_TL, "kind", 1},         {obj::o_Slope45_TR, "kind", 1},
                 {obj::o_SlopeLong_CL, "kind", 0},       {obj::o_SlopeLong_TR, "kind", 0},
                 {obj::o_SlopeVeryLong_L, "kind", 0},    {obj::o_SlopeLong_BL, "kind", 0},
                 {obj::o_Block, "stuck_check", 1},       {obj::o_Platform, "stuck_check", 1},
                 {game_asset::object_o_Platform_Moving, "stuck_check", 0},
                 {game_asset::object_o_Platform_Water, "stuck_check", 0}};
    for (const Case& c : cases) {
        QBObjectBase* o = Make(c.object, 0, 0);
        EXPECT_EQ(Get(o, c.var), c.value) << c.object;
        Local sound;
        Object_GetVar(o, Variable_FindSlotId("FOOTSTEP_SOUND"), ARRAY_NO_INDEX, &sound.v);
        EXPECT_EQ(Text(sound.v), "gravel") << "the floor presets come first";
    }
}

}  // namespace

}  // namespace player_step_test
