// The player's End Step fix-ups (out of solid blocks onto a whole pixel, back from closed or
// locked doors, down onto the ground under a slope after a backdash, that snap bounded per
// step), its alarms (run by the room's own alarm phase) and its Room Start, on the data
// file's objects in a room.
#include "game_assets.h"
#include "game_audio_support.h"
#include "game_room_support.h"

namespace player_events_test {

namespace {

using gametest::GameRoomTest;

class PlayerEventsTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        room_->width = 2000;
        room_->height = 2000;
        player_ = new CInstance(200.0f, 200.0f, 100500, static_cast<int32_t>(obj::o_Player_Rora), true);
        Instance_Register(player_);
        room_->AddInstance(player_);
        Set(player_, "mask_index", game_asset::sprite_spr_player_mask);
        Set(player_, "image_xscale", 1);
        Set(player_, "xspd", 0);
        SetInt(player_, "state", 3);
    }
    void TearDown() override {
        if (audio_) gametest::StopManualAudio();
        GameRoomTest::TearDown();
    }

    // An instance of the object at (x, y), collided with as a 16 x 16 block.
    QBObjectBase* Box(double object, double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        QBObjectBase* box = Instance_Of(made.v);
        Set(box, "mask_index", game_asset::sprite_s_Block);
        return box;
    }
    static void SetInt(QBObjectBase* o, const char* name, int64_t value) {
        Local v;
        Value_SetInt64(&v.v, value);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static void SetAlarm(QBObjectBase* o, int32_t index, double steps) {
        Local v(steps);
        Object_SetVar(o, Variable_FindSlotId("alarm"), index, &v.v);
    }
    // The room's alarm phase alone: the player's Step is not part of what is tested here.
    void Alarms() {
        HandleAlarm();
        room_->RemoveMarkedInstances(false);
    }
    void Destroy(QBObjectBase* o) {
        Local out;
        CallBuiltin("instance_destroy", out, Local(static_cast<double>(static_cast<CInstance*>(o)->id)));
        room_->RemoveMarkedInstances(false);
    }
    void Run(CompiledFunction event) {
        Local out;
        event(player_, player_, &out.v, 0, nullptr);
    }
    // place_meeting as the player at (x, y).
    bool Meets(double x, double y, double object) {
        Local out;
        compiled_detail::ArgPack<double, double, double> pack(std::move(x), std::move(y), std::move(object));
        int32_t id = -1;
        EXPECT_TRUE(Function_Find("place_meeting", &id));
        Builtin_CallByIndex(player_, player_, &out.v, 3, id, pack.Pointers());
        return out.Truthy();
    }
    // The player's feet (bbox_bottom) lie this far below its origin.
    double Feet() { return Get(player_, "bbox_bottom") - Get(player_, "y"); }

    CInstance* player_ = nullptr;
    bool audio_ = false;
};

TEST_F(PlayerEventsTest, APlayerLeftInsideAFloorRisesJustClearOfItOnAWholePixel) {
    Box(obj::o_Block, 192, 300);
    Box(obj::o_Block, 208, 300);
    // The highest whole y at which the player touches the floor, then 2.5 pixels deeper.
    double touching = 300 - Feet();
    while (!Meets(200, touching, obj::o_Block)) touching += 1;
    Set(player_, "y", touching + 2.5);
    Run(qvl_Object_parent_Player_Step_2);
    const double y = Get(player_, "y");
    EXPECT_EQ(y, std::floor(y));
    EXPECT_FALSE(Meets(200, y, obj::o_Block));
    EXPECT_TRUE(Meets(200, y + 1, obj::o_Block)) << "just clear: one pixel lower touches";
    EXPECT_EQ(y, touching - 1);
    // Clear of every block: nothing moves.
    Run(qvl_Object_parent_Player_Step_2);
    EXPECT_EQ(Get(player_, "y"), y);
}

TEST_F(PlayerEventsTest, ClosedOrLockedDoorsUndoTheStepsMoveOntoAWholePixel) {
    const struct {
        const char* name;
        double facing;
        double side;  // the door on the player's right (1) or left (-1)
        bool flags, open, locked;
        double gap;  // pixels from the player's edge to the door's near side
        bool stopped;
    } kCases[] = {
        {"closed", 1, 1, true, false, false, 2, true},
        {"open", 1, 1, true, true, false, 2, false},
        {"open but locked", 1, 1, true, true, true, 2, true},
        {"never told it is open", 1, 1, false, false, false, 2, true},
        {"beyond 4 pixels plus the move", 1, 1, true, false, false, 4 + 1.5 + 2, false},
        {"closed, facing left", -1, -1, true, false, false, 1, true},
        {"closed behind the player", -1, 1, true, false, false, 2, false},
    };
    for (const auto& c : kCases) {
        Set(player_, "x", 103.2);  // where this step's move took it
        Set(player_, "y", 200);
        Set(player_, "xprevious", 100.6);
        Set(player_, "image_xscale", c.facing);
        Set(player_, "xspd", 1.5);
        const double doorX = c.side > 0 ? Get(player_, "bbox_right") + c.gap : Get(player_, "bbox_left") - c.gap - 16;
        QBObjectBase* door = Box(obj::o_interact_transition_door, doorX, 192);
        if (c.flags) {
            SetFlag(door, "open", c.open);
            SetFlag(door, "is_locked", c.locked);
        }
        Run(qvl_Object_parent_Player_Step_2);
        EXPECT_FLOAT_EQ(Get(player_, "x"), c.stopped ? 101 : 103.2) << c.name;
        Destroy(door);
    }
}

TEST_F(PlayerEventsTest, ABackdashOverASlopeLowersThePlayerOntoTheGroundBelow) {
    const double feet = Feet();
    const double ground = 400;
    // The feet 10 pixels above the ground, a slope piece within reach below them.
    const double start = ground - 10 - feet;
    Box(obj::o_SlopeLong_BL, 192, ground - 5);
    Box(obj::o_Block, 184, ground);
    Box(obj::o_Block, 200, ground);
    const struct {
        int64_t state;
        bool lowered;
    } kStates[] = {{3, false}, {14, false}, {13, true}};
    for (const auto& s : kStates) {
        Set(player_, "y", start);
        SetInt(player_, "state", s.state);
        Run(qvl_Object_parent_Player_Step_2);
        EXPECT_EQ(Get(player_, "y"), s.lowered ? start + 10 : start) << s.state;
    }
    EXPECT_EQ(Get(player_, "bbox_bottom"), ground) << "resting on the ground";
}

TEST_F(PlayerEventsTest, ABackdashSnapWithNoGroundBelowGoesOnAtMost32PixelsAStep) {
    const double feet = Feet();
    const double start = 200;
    Box(obj::o_SlopeLong_BL, 192, start + feet + 5);  // a slope with nothing under it
    SetInt(player_, "state", 13);
    Set(player_, "y", start);
    Run(qvl_Object_parent_Player_Step_2);
    EXPECT_EQ(Get(player_, "y"), start + 32);
    Run(qvl_Object_parent_Player_Step_2);
    EXPECT_EQ(Get(player_, "y"), start + 32) << "past the slope's reach: left where it is";
}

TEST_F(PlayerEventsTest, TheDoorLockEndsOnTheRoomsAlarmInWaterOrOnLand) {
    for (bool water : {false, true}) {
        QBObjectBase* pool = water ? Box(obj::o_Block_Water, 192, 192) : nullptr;
        SetInt(player_, "main_state", 2);
        SetAlarm(player_, 2, 60 * 1.25);
        for (int i = 0; i < 74; ++i) Alarms();
        EXPECT_EQ(Get(player_, "main_state"), 2) << "still locked one step before";
        Alarms();
        EXPECT_EQ(Get(player_, "main_state"), water ? 1 : 0) << "75 steps after the door opened";
        if (pool != nullptr) Destroy(pool);
    }
}

TEST_F(PlayerEventsTest, TheActionPoseEndsStandingUnlessBackdashingOrInState11) {
    const struct {
        int64_t state, after;
    } kStates[] = {{12, 3}, {5, 3}, {13, 13}, {14, 14}, {15, 15}, {11, 11}};
    for (const auto& s : kStates) {
        SetInt(player_, "state", s.state);
        Run(qvl_Object_parent_Player_Alarm_5);
        EXPECT_EQ(Get(player_, "state"), s.after) << s.state;
    }
}

TEST_F(PlayerEventsTest, TheStaminaFullCueComesOncePerRefill) {
    gametest::StartManualAudio();
    audio_ = true;
    Local out;
    Call(qvl_Script_default_set_settings, out);
    const double sound = game_asset::sound_snd_stamina_full;
    // The sounds played while the HUD re-arms alarm 6 each step for that many steps (stamina
    // full all along): voices are numbered in the order they start.
    auto cues = [&](int steps) {
        Local first, last;
        Call(qvl_Script_sfx_play, first, sound);
        for (int i = 0; i < steps; ++i) {
            SetAlarm(player_, 6, 1);
            Alarms();
        }
        Call(qvl_Script_sfx_play, last, sound);
        return last.Real() - first.Real() - 1;
    };
    Local flag;
    SetFlag(player_, "can_charge_stamina", true);
    Set(player_, "show_outline_t", 0);
    EXPECT_EQ(cues(30), 1);
    EXPECT_EQ(Get(player_, "show_outline_t"), 120) << "two seconds of outline";
    Object_GetVar(player_, Variable_FindSlotId("can_charge_stamina"), ARRAY_NO_INDEX, &flag.v);
    EXPECT_FALSE(flag.Truthy());
    Set(player_, "show_outline_t", 0);
    EXPECT_EQ(cues(30), 0) << "still full: no second cue";
    EXPECT_EQ(Get(player_, "show_outline_t"), 0);
    // Spent and refilled: the Step's refresh arms the flag again, and the cue comes again.
    SetFlag(player_, "can_charge_stamina", true);
    EXPECT_EQ(cues(30), 1);
}

TEST_F(PlayerEventsTest, TheRecoilEndAllowsAttacksAgain) {
    SetFlag(player_, "can_atk", false);
    SetAlarm(player_, 9, 1);
    Alarms();
    Local flag;
    Object_GetVar(player_, Variable_FindSlotId("can_atk"), ARRAY_NO_INDEX, &flag.v);
    EXPECT_TRUE(flag.Truthy());
}

}  // namespace

}  // namespace player_events_test
