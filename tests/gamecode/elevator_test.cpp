// The lift and its stop markers: a standing player pressing exactly one allowed direction
// starts a ride (locked), the lift carries the player at its speed with a ride sound every
// third step, halts where its top meets an armed marker and takes that marker's ways, bounces
// with the player kept on its top and frees the player at the end; a fast halt knocks the
// rider down; markers re-arm only once no lift is on them; a lift with no marker ahead halts
// at the room's edge instead of riding out of the room.
#include <string>

#include "game_assets.h"
#include "game_audio_support.h"
#include "player_support.h"
#include "sound/sound_chunks.h"

namespace elevator_test {

namespace {

using gametest::PlayerTest;

constexpr double kLiftObject = game_asset::object_o_interact_elevator;
constexpr double kMarkerObject = game_asset::object_o_interact_elevator_gizmo;
constexpr double kLiftX = 300, kLiftY = 400;
constexpr int kUpKey = 38;

class ElevatorTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        lift_ = Make(kLiftObject, kLiftX, kLiftY);
        ASSERT_NE(lift_, nullptr);
        Set(lift_, "spd", 2);
        MakePlayer(kLiftX, 0);
        StandOnLift();
    }
    void TearDown() override {
        if (audio_) gametest::StopManualAudio();
        PlayerTest::TearDown();
    }

    double Top() const { return Get(lift_, "bbox_top"); }
    // The player's feet on the middle of the lift's top.
    void StandOnLift() {
        Set("x", kLiftX);
        Set("y", Get("y") + Top() - Get("bbox_bottom"));
        Set("yspd", 0);
    }
    void Ways(bool up, bool down) {
        Local ways, a, b;
        Value_SetBool(&a.v, up);
        Value_SetBool(&b.v, down);
        CallBuiltin("array_create", ways, 2.0);
        Element_Set(ways.v, 0, a.v);
        Element_Set(ways.v, 1, b.v);
        Object_SetVar(lift_, Variable_FindSlotId("can_go"), ARRAY_NO_INDEX, &ways.v);
    }
    bool Way(int i) const {
        Local ways, v;
        Object_GetVar(lift_, Variable_FindSlotId("can_go"), ARRAY_NO_INDEX, &ways.v);
        Element_Get(ways.v, i, v);
        return v.Truthy();
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }
    // A stop marker whose 16-pixel box holds the lift's top when the lift's origin is at y.
    QBObjectBase* MarkerFor(double y, bool up, bool down) {
        const double top = y - (kLiftY - Top());
        QBObjectBase* m = Make(kMarkerObject, kLiftX - 8, top - 8);
        SetFlag(m, "go_up", up);
        SetFlag(m, "go_down", down);
        return m;
    }
    void LiftStep(bool up = false, bool down = false) {
        IO_Clear();
        if (up) Press(kUpKey);
        if (down) Press(kDownKey);
        Local out;
        qvl_Object_o_interact_elevator_Step_0(lift_, lift_, &out.v, 0, nullptr);
        IO_Clear();
    }
    void MarkerStep(QBObjectBase* m) {
        Local out;
        qvl_Object_o_interact_elevator_gizmo_Step_0(m, m, &out.v, 0, nullptr);
    }
    // Steps the lift until it rests again (at most `limit` steps); the steps taken.
    int UntilResting(int limit = 400) {
        int n = 0;
        while (Get(lift_, "state") != 3 && n < limit) {
            LiftStep();
            ++n;
        }
        return n;
    }

    QBObjectBase* lift_ = nullptr;
    bool audio_ = false;
};

TEST_F(ElevatorTest, ARideStartsOnlyForAStillPlayerOnTheTopPressingOneAllowedWay) {
    EXPECT_EQ(Get(lift_, "depth"), -45);
    EXPECT_FALSE(Way(0));
    EXPECT_FALSE(Way(1));
    EXPECT_EQ(Get(lift_, "chain_top_y"), -16);
    const struct {
        const char* what;
        bool mayUp, mayDown, up, down;
        double yspd, sink;
        bool atEnd, rides;
    } kCases[] = {
        {"up, allowed", true, false, true, false, 0, 0, false, true},
        {"down, allowed", false, true, false, true, 0, 0, false, true},
        {"resting 0.9 pixels above the top", true, false, true, false, 0, -0.9, false, true},
        {"both pressed on a two-way lift", true, true, true, true, 0, 0, false, false},
        {"up where only down is allowed", false, true, true, false, 0, 0, false, false},
        {"no way out", false, false, true, false, 0, 0, false, false},
        {"in the air", true, false, true, false, 1.5, 0, false, false},
        {"feet inside the lift", true, false, true, false, 0, 1, false, false},
        {"nothing pressed", true, true, false, false, 0, 0, false, false},
        {"within 9 pixels of the end", true, false, true, false, 0, 0, true, false},
    };
    for (const auto& c : kCases) {
        Set(lift_, "state", 3);
        Set(lift_, "image_index", 0);
        Ways(c.mayUp, c.mayDown);
        StandOnLift();
        // At the end: the player's box wholly in the 9 pixels at the lift's right end.
        if (c.atEnd) Set("x", Get("x") + Get(lift_, "bbox_right") - 8 - Get("bbox_left"));
        Set("y", Get("y") + c.sink);
        Set("yspd", c.yspd);
        Set("xspd", 1.5);
        Set("main_state", 0);
        Set("state", 5);
        LiftStep(c.up, c.down);
        EXPECT_EQ(Get(lift_, "state"), c.rides ? 5 : 3) << c.what;
        EXPECT_EQ(Get(lift_, "image_index"), c.rides ? 1 : 0) << c.what;
        EXPECT_EQ(Get("main_state"), c.rides ? 2 : 0) << c.what << ": the rider is locked";
        EXPECT_EQ(Get("xspd"), c.rides ? 0 : 1.5) << c.what;
        EXPECT_EQ(Get("state"), c.rides ? 3 : 5) << c.what;
        if (c.rides) {
            EXPECT_EQ(Flag(lift_, "go_up"), c.up) << c.what;
        }
    }
}

TEST_F(ElevatorTest, ADownwardRideCarriesThePlayerRattlesEveryThirdStepAndHaltsAtAnArmedMarker) {
    gametest::StartManualAudio();
    Audio_Prepare();  // the sounds' buffers, as the runner's start makes them
    audio_ = true;
    Ways(false, true);
    QBObjectBase* stop = MarkerFor(kLiftY + 40, true, false);
    LiftStep(false, true);
    ASSERT_EQ(Get(lift_, "state"), 5);
    const double sound = game_asset::sound_snd_splash;  // any sound: voices number in start order
    int riding = 0;
    while (Get(lift_, "state") == 5 && riding < 40) {
        const double y = Get(lift_, "y"), py = Get("y");
        Local before, after;
        Call(qvl_Script_sfx_play, before, sound);
        LiftStep();
        // Going down, the ride sound plays at pitch 1.5: read before another sound starts
        // (the step that halts plays the halt sound first).
        Local pitch;
        CallBuiltin("audio_sound_get_pitch", pitch, Local(before.Real() + (Get(lift_, "state") == 12 ? 2 : 1)));
        Call(qvl_Script_sfx_play, after, sound);
        ++riding;
        if (riding % 3 == 0) {
            EXPECT_DOUBLE_EQ(pitch.Real(), 1.5) << riding;
        }
        EXPECT_EQ(Get(lift_, "y"), y + 2) << riding;
        EXPECT_EQ(Get("y"), py + 2) << riding << ": the rider goes down with it";
        // The step that halts also plays the halt sound before its ride sound.
        const bool halted = Get(lift_, "state") == 12;
        const double started = after.Real() - before.Real() - 1;
        EXPECT_EQ(started, (riding % 3 == 0 ? 1 : 0) + (halted ? 1 : 0)) << riding;
    }
    // The top reaches the marker's box, 8 pixels above its bottom edge, after 16 steps.
    EXPECT_EQ(riding, 16);
    EXPECT_EQ(Get(lift_, "state"), 12);
    EXPECT_FALSE(Flag(stop, "active"));
    EXPECT_TRUE(Way(0)) << "the stop's ways replace the lift's";
    EXPECT_FALSE(Way(1));
    EXPECT_EQ(Get("state"), 3) << "at speed 2 the halt does not knock the rider down";
    EXPECT_EQ(Get("main_state"), 2) << "still locked during the bounce";
}

TEST_F(ElevatorTest, TheBounceKeepsTheRiderOnTheTopAndFreesItAtTheEnd) {
    Ways(true, false);
    MarkerFor(kLiftY - 20, false, true);
    LiftStep(true);
    while (Get(lift_, "state") == 5) LiftStep();
    const double stopY = Get(lift_, "y");
    int bouncing = 0;
    double lowest = stopY;
    while (Get(lift_, "state") == 12 && bouncing < 200) {
        LiftStep();
        ++bouncing;
        if (Get(lift_, "state") != 12) break;
        lowest = std::max(lowest, Get(lift_, "y"));
        EXPECT_NEAR(Get("bbox_bottom"), Top(), 1.0) << bouncing << ": the rider stands on the top";
    }
    EXPECT_EQ(Get(lift_, "state"), 3);
    EXPECT_NEAR(lowest - stopY, 2, 0.05) << "the bounce dips by up to spd pixels";
    // The "soft" channel ends at position 1: 50 bouncing steps from 0.
    EXPECT_EQ(bouncing, 51);
    EXPECT_EQ(Get("main_state"), 0) << "the bounce's end frees the player";
    EXPECT_EQ(Get(lift_, "image_index"), 0);
    EXPECT_EQ(Get(lift_, "recoil_t"), 0.02) << "the next bounce starts at 0.02";
    EXPECT_EQ(Get(lift_, "y"), std::round(Get(lift_, "y")));
    // From the top stop the only way is down.
    StandOnLift();
    LiftStep(true);
    EXPECT_EQ(Get(lift_, "state"), 3);
    LiftStep(false, true);
    EXPECT_EQ(Get(lift_, "state"), 5);
    EXPECT_FALSE(Flag(lift_, "go_up"));
}

TEST_F(ElevatorTest, AFastHaltKnocksTheRiderIntoItsHitState) {
    for (const double spd : {3.0, 4.0}) {
        Set(lift_, "y", kLiftY);
        Set(lift_, "state", 3);
        Set(lift_, "spd", spd);
        Ways(true, false);
        StandOnLift();
        Set("state", 3);
        QBObjectBase* m = MarkerFor(kLiftY - 3 * spd, false, true);
        LiftStep(true);
        while (Get(lift_, "state") == 5) LiftStep();
        EXPECT_EQ(Get("state"), spd >= 4 ? 12 : 3) << spd;
        Local out;
        CallBuiltin("instance_destroy", out, Local(Get(m, "id")));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(ElevatorTest, AMarkerReArmsOnlyAtAHalfSecondCheckWithNoLiftOnIt) {
    QBObjectBase* m = MarkerFor(kLiftY, true, true);
    SetFlag(m, "active", false);
    for (int i = 0; i < 29; ++i) MarkerStep(m);
    EXPECT_FALSE(Flag(m, "active"));
    MarkerStep(m);
    EXPECT_FALSE(Flag(m, "active")) << "the lift still rests on it";
    EXPECT_EQ(Get(m, "active_check_t"), 0);
    // A lift passing the still-disarmed marker is not halted.
    Ways(true, false);
    LiftStep(true);
    for (int i = 0; i < 5; ++i) LiftStep();
    EXPECT_EQ(Get(lift_, "state"), 5);
    Set(lift_, "y", kLiftY - 200);
    for (int i = 0; i < 29; ++i) MarkerStep(m);
    EXPECT_FALSE(Flag(m, "active"));
    MarkerStep(m);
    EXPECT_TRUE(Flag(m, "active"));
}

// Without a marker ahead the lift would carry its locked rider out of the room.
TEST_F(ElevatorTest, ALiftWithNoMarkerAheadHaltsAtTheRoomsEdgeOpenBothWays) {
    const struct {
        const char* what;
        bool up;
    } kCases[] = {{"up to the top", true}, {"down to the bottom", false}};
    for (const auto& c : kCases) {
        Set(lift_, "y", kLiftY);
        Set(lift_, "state", 3);
        Set(lift_, "spd", 7);
        Ways(c.up, !c.up);
        StandOnLift();
        (void)LogLines();
        LiftStep(c.up, !c.up);
        int steps = 0;
        while (Get(lift_, "state") == 5 && steps < 200) {
            LiftStep();
            ++steps;
        }
        ASSERT_EQ(Get(lift_, "state"), 12) << c.what;
        if (c.up)
            EXPECT_EQ(Top(), 0) << c.what;
        else
            EXPECT_EQ(Get(lift_, "bbox_bottom"), room_->height) << c.what;
        EXPECT_NEAR(Get("bbox_bottom"), Top(), 1e-3) << c.what << ": the rider came back with it";
        EXPECT_TRUE(Way(0) && Way(1)) << c.what;
        int warnings = 0;
        for (const std::string& line : LogLines()) warnings += IsWarning(line) ? 1 : 0;
        EXPECT_EQ(warnings, 1) << c.what;
        UntilResting();
        EXPECT_EQ(Get("main_state"), 0) << c.what;
    }
}

}  // namespace

}  // namespace elevator_test
