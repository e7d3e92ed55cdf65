// Room exits: the player walking into one starts its exit walk, locked, towards the exit's
// side, and starts the exit once; the exit asks for the room change on its 45th step with its
// presets and goes; an exit of an unknown kind still leaves, with a fade.
#include "game_assets.h"
#include "player_support.h"
#include "room/room_state.h"

namespace room_exits_test {

namespace {

using gametest::PlayerTest;

constexpr double kExit = game_asset::object_o_tgr_transition;
constexpr double kFade = game_asset::object_o_transition_fade;
constexpr double kTarget = game_asset::room_r_Rodezere_HQ_01;

class RoomExitsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        AudioAsAtGameStart();
        MakePlayer(100, 100);
        exit_ = Make(kExit, 140, 80);
        (void)LogLines();
    }
    void Touch() {
        Local out;
        qvl_Object_parent_Player_Collision_o_tgr_transition(player_, exit_, &out.v, 0, nullptr);
    }
    // Steps of the exit until it asks for the room change and goes; how many it took.
    int StepsUntilGone() {
        int steps = 0;
        for (; steps < 200 && Count(kExit) > 0; ++steps) {
            Local out;
            qvl_Object_o_tgr_transition_Step_0(exit_, exit_, &out.v, 0, nullptr);
            room_->RemoveMarkedInstances(false);
        }
        return steps;
    }
    void SetText(const char* name, const char* text) {
        Local v;
        Value_SetString(&v.v, text);
        Object_SetVar(exit_, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }

    QBObjectBase* exit_ = nullptr;
};

TEST_F(RoomExitsTest, ThePlayerWalksOutLockedAndStartsTheExitOnce) {
    EXPECT_EQ(Get(exit_, "room_to"), 3);
    EXPECT_EQ(Get(exit_, "visible"), 0);
    Set("xspd", 2);
    Set("xspd_max", 3);
    Touch();
    EXPECT_EQ(Get("state"), 8);
    EXPECT_EQ(Get("main_state"), 2);
    EXPECT_EQ(Get("xspd"), 2.5);
    EXPECT_EQ(Get("in_transititon_to_left"), 0) << "the exit lies to the right";
    EXPECT_EQ(Get(exit_, "start_transition"), 1);
    // Staying in it starts nothing again: the count goes on from the first contact.
    Local out;
    qvl_Object_o_tgr_transition_Step_0(exit_, exit_, &out.v, 0, nullptr);
    Set("xspd", 2);
    Touch();
    EXPECT_EQ(Get("xspd"), 2);
    EXPECT_EQ(Get(exit_, "transition_t"), 1);

    // In a backdash the speed turns round and gets no boost.
    Set("state", 13);
    Set("xspd", 2);
    Set("x", 200);
    Touch();
    EXPECT_EQ(Get("xspd"), -2);
    EXPECT_EQ(Get("in_transititon_to_left"), 1);
}

TEST_F(RoomExitsTest, TheExitAsksForTheRoomOnItsFortyFifthStepWithItsPresets) {
    Set(exit_, "room_to", kTarget);
    Set(exit_, "first_camera", 2);
    Set(exit_, "player_x", 64);
    Set(exit_, "player_y", 96);
    SetText("transition", "FADE");
    Local out;
    qvl_Object_o_tgr_transition_Step_0(exit_, exit_, &out.v, 0, nullptr);
    EXPECT_EQ(Get(exit_, "transition_t"), 0) << "the exit stays still until it is entered";
    Touch();
    EXPECT_EQ(StepsUntilGone(), 45);
    ASSERT_EQ(Count(kFade), 1);
    QBObjectBase* screen = Instance_Of(Local(kFade).v);
    EXPECT_EQ(Get(screen, "GOTO"), kTarget);
    EXPECT_EQ(Get(screen, "CAMERA"), 2);
    EXPECT_EQ(Get(screen, "XX"), 64);
    EXPECT_EQ(Get(screen, "YY"), 96);
    EXPECT_EQ(Count(obj::parent_Player), 1);
}

TEST_F(RoomExitsTest, WithoutAPlayerXNoPositionIsHandedOver) {
    Set(exit_, "player_y", 96);  // player_x left at -1
    Touch();
    StepsUntilGone();
    ASSERT_EQ(Count(kFade), 1);
    EXPECT_EQ(Get(Instance_Of(Local(kFade).v), "XX"), -1);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(obj::parent_Player), 0);
}

TEST_F(RoomExitsTest, AnUnknownKindIsLoggedAndTheExitLeavesWithAFade) {
    SetText("transition", "SIDEWAYS");
    Set(exit_, "room_to", kTarget);
    Touch();
    StepsUntilGone();
    bool logged = false;
    for (const std::string& line : LogLines())
        logged |= line.find("Transition not found!") != std::string::npos;
    EXPECT_TRUE(logged);
    ASSERT_EQ(Count(kFade), 1);
    QBObjectBase* screen = Instance_Of(Local(kFade).v);
    EXPECT_EQ(Get(screen, "RATIO"), 0.05);
    EXPECT_EQ(Get(screen, "GOTO"), kTarget);

    // "NONE" changes the room at once, without a screen.
    Local out;
    CallBuiltin("instance_destroy", out, Local(kFade));
    exit_ = Make(kExit, 140, 80);
    MakePlayer(100, 100);
    SetText("transition", "NONE");
    Set(exit_, "room_to", kTarget);
    Touch();
    StepsUntilGone();
    EXPECT_EQ(RoomChangeCode, kTarget);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kFade), 0);
}

}  // namespace

}  // namespace room_exits_test
