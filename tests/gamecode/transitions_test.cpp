// Transition screens: the fade covers at its kind's rate, changes the room a tenth of a second
// after it is opaque, places the player (or the figure that jumps in), applies the camera zone
// two steps later and uncovers at half the rate; the closing bars lock the player and never
// change the room; the zone wipe starts its squares and changes the room once they are done.
#include "game_assets.h"
#include "player_support.h"
#include "room/room_state.h"

namespace transitions_test {

namespace {

using gametest::PlayerTest;

constexpr double kFade = game_asset::object_o_transition_fade;
constexpr double kVclose = game_asset::object_o_transition_vclose;
constexpr double kZone = game_asset::object_o_transition_zone;
constexpr double kSquare = game_asset::object_o_vfx_transition_square;
constexpr double kFigure = game_asset::object_o_Player_transitions;
constexpr double kTarget = game_asset::room_r_Rodezere_HQ_01;

class TransitionsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        AudioAsAtGameStart();  // the zone wipe fades music and noise out
        camera_ = Instance_Of(Local(obj::o_Controller_camera).v);
        ASSERT_NE(camera_, nullptr);
    }
    // room_goto_ext(kind, kTarget, x, y, left, jump, camera): the screen it made.
    QBObjectBase* GoTo(const char* kind, double x, double y, bool left = true, bool jump = false,
                       double zone = 4) {
        Local out, k;
        Value_SetString(&k.v, kind);
        Call(qvl_Script_room_goto_ext, out, k, kTarget, x, y, left, jump, zone);
        room_->RemoveMarkedInstances(false);
        return Instance_Of(out.v);
    }
    // The screen of the object, or null once it has gone.
    static QBObjectBase* Screen(double object) {
        return Count(object) > 0 ? Instance_Of(Local(object).v) : nullptr;
    }
    // One step of the object's screen: the alarm phase, then (unless a room change was asked
    // for, which ends the step) its Step; instances destroyed leave the room. True when the
    // room change was asked for in this step; the change itself is taken as done.
    bool Frame(double object, CompiledFunction step) {
        HandleAlarm();
        const bool changed = RoomChangeCode != -1;
        if (changed) {
            changeCode_ = RoomChangeCode;
            RoomChangeCode = -1;
        } else if (QBObjectBase* screen = Screen(object)) {
            Local out;
            step(screen, screen, &out.v, 0, nullptr);
        }
        room_->RemoveMarkedInstances(false);
        return changed;
    }
    static void SetAlarm(QBObjectBase* o, int32_t index, double steps) {
        Local v(steps);
        Object_SetVar(o, Variable_FindSlotId("alarm"), index, &v.v);
    }
    // A camera zone numbered id.
    QBObjectBase* Zone(double id) {
        QBObjectBase* zone = Make(obj::o_rm_camera_view, 0, 0);
        Set(zone, "camera_id", id);
        return zone;
    }

    QBObjectBase* camera_ = nullptr;
    double changeCode_ = -1;
};

TEST_F(TransitionsTest, FadeCoversChangesTheRoomAppliesTheZoneAndUncovers) {
    MakePlayer(50, 60);
    Set("image_xscale", -1);
    const double zone = Get(Zone(4), "id");
    QBObjectBase* screen = GoTo("FADE", 300, 120);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Get(screen, "depth"), -1100);
    EXPECT_EQ(Get(screen, "COLOR"), 1967879);
    int step = 0, opaqueAt = 0, changedAt = 0, zoneAt = 0, fadingAt = 0, goneAt = 0;
    while (++step < 200 && goneAt == 0) {
        const bool changed = Frame(kFade, qvl_Object_o_transition_fade_Step_0);
        screen = Screen(kFade);
        if (changed) changedAt = step;
        if (zoneAt == 0 && Get(camera_, "camera_setting_id") == zone) zoneAt = step;
        if (screen == nullptr) {
            goneAt = step;
            break;
        }
        if (opaqueAt == 0 && Get(screen, "alpha") > 1 - 1e-5) opaqueAt = step;
        if (changedAt > 0 && fadingAt == 0 && Get(screen, "alpha") < 1) fadingAt = step;
        if (changed) {
            // The player waits at its new place in state 3, facing as it was.
            EXPECT_EQ(Get("x"), 300);
            EXPECT_EQ(Get("y"), 120);
            EXPECT_EQ(Get("state"), 3);
            EXPECT_EQ(Get("image_xscale"), -1);
            EXPECT_EQ(Get(screen, "t"), 0) << "t counts only while uncovering";
        }
    }
    EXPECT_EQ(changeCode_, kTarget);
    EXPECT_EQ(opaqueAt, 20);
    EXPECT_EQ(changedAt, 26);
    // Alarm 1 is set to 2 by Alarm 0 and counted down in the same alarm phase, so the zone
    // arrives in the new room's first step.
    EXPECT_EQ(zoneAt, 27);
    EXPECT_EQ(fadingAt, changedAt + 15);
    EXPECT_EQ(goneAt, fadingAt + 39) << "alpha falls by 0.025 a step and the screen goes at 0";
    EXPECT_EQ(Count(obj::parent_Player), 1);
}

TEST_F(TransitionsTest, EachFadeKindCoversAtItsRateAndWaitsATenthOfASecond) {
    const struct {
        const char* kind;
        int opaque;
        double colour;
    } kCases[] = {
        {"FLASH", 7, 16777215}, {"INSTANT", 4, 1967879}, {"DOOR", 10, 1967879}, {"SLOWFADE", 40, 1967879}};
    for (const auto& c : kCases) {
        QBObjectBase* screen = GoTo(c.kind, -1, -1);
        ASSERT_NE(screen, nullptr) << c.kind;
        EXPECT_EQ(Get(screen, "COLOR"), c.colour) << c.kind;
        int step = 0, opaqueAt = 0;
        while (++step < 100 && !Frame(kFade, qvl_Object_o_transition_fade_Step_0))
            if (opaqueAt == 0 && Get(screen, "alpha") > 1 - 1e-5) opaqueAt = step;
        EXPECT_EQ(opaqueAt, c.opaque) << c.kind;
        EXPECT_EQ(step, c.opaque + 6) << c.kind;
        Local out;
        CallBuiltin("instance_destroy", out, Local(kFade));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(TransitionsTest, AJumpReplacesThePlayerWithTheFigureAndNoPositionPlacesNoOne) {
    // The existing player is moved to the position, in state 3.
    Make(obj::o_Player_Rora, 5, 5);
    QBObjectBase* screen = GoTo("INSTANT", 200, 80);
    Local out;
    qvl_Object_parent_Transitions_Alarm_0(screen, screen, &out.v, 0, nullptr);
    ASSERT_EQ(Count(obj::o_Player_Rora), 1);
    player_ = Instance_Of(Local(obj::o_Player_Rora).v);
    EXPECT_EQ(Get("x"), 200);
    EXPECT_EQ(Get("y"), 80);
    EXPECT_EQ(Get("state"), 3);

    // With a jump the player gives way to the figure, facing as handed over.
    screen = GoTo("INSTANT", 210, 90, false, true);
    SetAlarm(screen, 0, 1);
    Frame(kFade, qvl_Object_o_transition_fade_Step_0);
    ASSERT_EQ(Count(obj::parent_Player), 1);
    ASSERT_EQ(Count(kFigure), 1);
    QBObjectBase* figure = Instance_Of(Local(kFigure).v);
    EXPECT_EQ(Get(figure, "x"), 210);
    EXPECT_EQ(Get(figure, "y"), 90);
    EXPECT_EQ(Get(figure, "state"), 9);
    EXPECT_EQ(Get(figure, "yspd"), -4);
    EXPECT_EQ(Get(figure, "xspd"), 1.5);
    EXPECT_EQ(Get(figure, "image_xscale"), 1);
    EXPECT_EQ(Get(figure, "depth"), -10);

    // Without a position the players go when the screen is made and none is placed.
    screen = GoTo("INSTANT", 200, -1);
    EXPECT_EQ(Count(obj::parent_Player), 0);
    SetAlarm(screen, 0, 1);
    Frame(kFade, qvl_Object_o_transition_fade_Step_0);
    EXPECT_EQ(Count(obj::parent_Player), 0);
    EXPECT_EQ(Get(screen, "state"), 28);
}

TEST_F(TransitionsTest, ClosingBarsLockThePlayerHoldAndOpenWithoutARoomChange) {
    MakePlayer(50, 60);
    QBObjectBase* screen = Make(kVclose, 0, 0);
    EXPECT_EQ(Get("main_state"), 2);
    int step = 0, closedAt = 0, openingAt = 0;
    bool changed = false;
    while (++step < 300 && Count(kVclose) > 0) {
        changed |= Frame(kVclose, qvl_Object_o_transition_vclose_Step_0);
        if ((screen = Screen(kVclose)) == nullptr) break;
        if (closedAt == 0 && Get(screen, "state") == 3) {
            closedAt = step;
            EXPECT_GT(Get(screen, "h"), 108);
        }
        if (openingAt == 0 && Get(screen, "state") == 28) openingAt = step;
    }
    EXPECT_GT(closedAt, 0);
    EXPECT_EQ(openingAt, closedAt + 45);
    EXPECT_EQ(Count(kVclose), 0);
    EXPECT_FALSE(changed);
}

TEST_F(TransitionsTest, ZoneWipeStartsItsSquaresAndChangesTheRoomWhenTheyAreDone) {
    const double zone = Get(Zone(4), "id");
    QBObjectBase* screen = GoTo("DTOP", 100, 100);
    MakePlayer(10, 10);
    Frame(kZone, qvl_Object_o_transition_zone_Step_0);  // arms alarm 2
    Frame(kZone, qvl_Object_o_transition_zone_Step_0);  // the first line of squares
    ASSERT_EQ(Count(kSquare), 1);
    QBObjectBase* square = Instance_Of(Local(kSquare).v);
    EXPECT_EQ(Get(square, "x"), 8);
    EXPECT_EQ(Get(square, "y"), 208);
    EXPECT_EQ(Get(square, "DIR"), 1);
    EXPECT_EQ(Get(screen, "state"), 3);
    for (int i = 0; i < 5; ++i) Frame(kZone, qvl_Object_o_transition_zone_Step_0);
    EXPECT_EQ(Get(screen, "state"), 3) << "covered until the squares say they are done";
    Set(screen, "state", 28);  // as the last line of squares does
    int step = 0;
    while (++step < 200 && !Frame(kZone, qvl_Object_o_transition_zone_Step_0)) {
    }
    EXPECT_EQ(step, 100) << "1.66 seconds after the wave";
    EXPECT_EQ(Get("x"), 100);
    EXPECT_NE(Get(camera_, "camera_setting_id"), zone);
    Frame(kZone, qvl_Object_o_transition_zone_Step_0);  // the new room's first step
    EXPECT_EQ(Get(camera_, "camera_setting_id"), zone);
    EXPECT_EQ(Count(kZone), 0);
}

}  // namespace

}  // namespace transitions_test
