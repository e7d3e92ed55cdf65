// The door walked through: a player in its band opens a plain door (or a coloured one with its
// key), is locked and walked through in state 7 facing the door, the door arms its closing and
// the player's release at frame 6 and shuts at its alarm; without the key one alert is kept
// alive while the player pushes; a locked door never opens; a room end frees the player.
#include "game_assets.h"
#include "player_support.h"

namespace transition_door_test {

namespace {

using gametest::PlayerTest;

constexpr double kDoor = game_asset::object_o_interact_transition_door;
constexpr double kAlert = game_asset::object_o_popup_event_box;
constexpr double kBorders = game_asset::object_o_cutscene_borders;
constexpr double kGround = 400;

class TransitionDoorTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        StandingPlayer(200, kGround);
    }
    // A door of the colour whose band holds the player, dx pixels from it.
    QBObjectBase* Door(const char* type, double dx = 6, bool locked = false) {
        Local made, text, flag;
        CallBuiltin("instance_create_depth", made, Get("x") + dx, kGround - 48, 0.0, kDoor);
        QBObjectBase* door = Instance_Of(made.v);
        Value_SetString(&text.v, type);
        Object_SetVar(door, Variable_FindSlotId("type"), ARRAY_NO_INDEX, &text.v);
        Value_SetBool(&flag.v, locked);
        Object_SetVar(door, Variable_FindSlotId("is_locked"), ARRAY_NO_INDEX, &flag.v);
        Local none;
        qvl_Object_o_interact_transition_door_Create_0(door, door, &none.v, 0, nullptr);
        return door;
    }
    static void StepDoor(QBObjectBase* door, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_interact_transition_door_Step_0(door, door, &out.v, 0, nullptr);
        }
    }
    static void SetArtifact(int32_t id, double value) {
        Local artifacts, v(value);
        Variable_GetGlobalValue(Variable_FindSlotId("Artifact"), &artifacts.v);
        Element_Set(artifacts.v, id, v);
        Variable_SetGlobalValue(Variable_FindSlotId("Artifact"), &artifacts.v);
    }
    static double Alarm(QBObjectBase* o, int32_t index) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), index, &v.v);
        return v.Real();
    }
};

TEST_F(TransitionDoorTest, APlainDoorOpensLocksThePlayerAndWalksItThroughFacingTheDoor) {
    Set("state", 12);  // an on-hit state, whose sub-state is a name: the player walks all the same
    QBObjectBase* door = Door("NORMAL", -6);  // the player stands right of the door
    EXPECT_EQ(Get(door, "type"), -1);
    EXPECT_EQ(Get(door, "depth"), -45);
    StepDoor(door);
    EXPECT_EQ(Get(door, "open"), 1);
    EXPECT_EQ(Get(door, "image_index"), 0) << "the frame grows from the next step";
    EXPECT_EQ(Get("main_state"), 2);
    EXPECT_EQ(Get("state"), 7);
    EXPECT_EQ(Get("in_transititon_to_left"), 1);
    EXPECT_EQ(Get("image_xscale"), -1);
    EXPECT_EQ(Get(door, "image_xscale"), -1);
    EXPECT_EQ(Count(game_asset::object_o_vfx_smoke_roof), 1);
    EXPECT_EQ(Count(game_asset::object_o_vfx_smoke_land), 1);

    // The passage: a quarter frame a step; at frame 6 (24 steps) the closing and the release.
    Set("xspd", 0);
    StepDoor(door, 23);
    EXPECT_EQ(Get(door, "image_index"), 5.75);
    EXPECT_EQ(Get("xspd"), 1);
    EXPECT_EQ(Alarm(door, 0), -1);
    StepDoor(door);
    EXPECT_EQ(Get(door, "image_index"), 6);
    EXPECT_EQ(Alarm(door, 0), 39);
    EXPECT_EQ(Alarm(player_, 2), 75);
    StepDoor(door, 8);
    EXPECT_EQ(Get(door, "image_index"), 7) << "held at the open frame";
    Local out;
    qvl_Object_o_interact_transition_door_Alarm_0(door, door, &out.v, 0, nullptr);
    EXPECT_EQ(Get(door, "open"), 0);
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("main_state"), 2) << "still locked until the player's own alarm 2";

    // With the player gone from the band the frame falls back to 0.
    Set("x", Get("x") + 100);
    StepDoor(door, 30);
    EXPECT_EQ(Get(door, "image_index"), 0);
    EXPECT_EQ(Get(door, "open"), 0);
}

TEST_F(TransitionDoorTest, AColouredDoorWithoutItsKeyKeepsOneAlertAliveAndStaysShut) {
    struct Case {
        const char* type;
        int32_t key;
        double owned;  // the key's table entry
        bool opens;
    };
    const Case cases[] = {{"BLUE", 11, -1, false}, {"BLUE", 11, 0, false}, {"BLUE", 11, 1, true},
                          {"CRIMSON", 12, -1, false}, {"CRIMSON", 12, 2, true}, {"blue", 11, -1, true}};
    for (const Case& c : cases) {
        SetArtifact(11, -1);
        SetArtifact(12, -1);
        SetArtifact(c.key, c.owned);
        Set("main_state", 0);
        Set("state", 3);
        QBObjectBase* door = Door(c.type);
        StepDoor(door);
        EXPECT_EQ(Get(door, "open"), c.opens ? 1 : 0) << c.type << " " << c.owned;
        EXPECT_EQ(Count(kAlert), c.opens ? 0 : 1) << c.type << " " << c.owned;
        if (!c.opens) {
            EXPECT_EQ(Get(door, "image_index"), 0);
            EXPECT_EQ(Get("main_state"), 0) << "a shut door leaves the player its control";
            Local box;
            CallBuiltin("instance_find", box, kAlert, 0.0);
            EXPECT_EQ(Get(Instance_Of(box.v), "t"), 60) << "shown for a second";
            Set(Instance_Of(box.v), "t", 10);
            StepDoor(door);
            EXPECT_EQ(Count(kAlert), 1) << "pushing on keeps the one alert";
            EXPECT_EQ(Get(Instance_Of(box.v), "t"), 60) << "and its second";
        }
        const double sprite = Get(door, "sprite_index");
        EXPECT_EQ(sprite, std::string(c.type) == "CRIMSON" ? game_asset::sprite_spr_door_transition_crimson
                                                          : game_asset::sprite_spr_door_transition);
        Local out;
        CallBuiltin("instance_destroy", out, Local(kDoor));
        CallBuiltin("instance_destroy", out, Local(kAlert));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(TransitionDoorTest, ALockedDoorNeverOpensAndBordersLeaveThePlayerAlone) {
    QBObjectBase* locked = Door("BLUE", 6, true);
    StepDoor(locked, 5);
    EXPECT_EQ(Get(locked, "open"), 0);
    EXPECT_EQ(Count(kAlert), 0) << "a locked door shows no alert";
    EXPECT_EQ(Get("main_state"), 0);
    Local out;
    CallBuiltin("instance_destroy", out, Local(kDoor));
    room_->RemoveMarkedInstances(false);

    // With the cutscene borders up the door still opens and swings, but moves no player.
    Make(kBorders, 0, 0);
    QBObjectBase* door = Door("NORMAL");
    StepDoor(door);
    ASSERT_EQ(Get(door, "open"), 1);
    Set("state", 3);
    Set("xspd", 0);
    Set("main_state", 0);
    StepDoor(door, 4);
    EXPECT_EQ(Get(door, "image_index"), 1);
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("xspd"), 0);
    EXPECT_EQ(Get("main_state"), 0);
}

TEST_F(TransitionDoorTest, ARoomEndDuringThePassageFreesThePlayer) {
    QBObjectBase* door = Door("NORMAL");
    StepDoor(door, 3);
    ASSERT_EQ(Get("state"), 7);
    ASSERT_EQ(Get("main_state"), 2);
    Local out;
    qvl_Object_o_interact_transition_door_Other_5(door, door, &out.v, 0, nullptr);
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("main_state"), 0);
}

}  // namespace

}  // namespace transition_door_test
