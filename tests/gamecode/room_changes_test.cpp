// Room changes, zones and map position (_ROOM): room_goto_ext's named transitions, the play
// time and cutscene tests, the zone banner on a zone's first entry and the zone names, the
// world-map position and its lock.
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"
#include "room/room_state.h"

namespace room_changes_test {

namespace {

using gametest::GameRoomTest;

// Calls the room scripts directly and checks what they return, the globals they write, the players
// left in the room and the log. room_goto_ext gives back the transition it made, and the tests
// read its fields; NONE makes none and writes the global RoomChangeCode, which the other kinds
// leave at -1. The fixture sets the current room, a new game's file state and the main controller
// in that order, before any player is made. A destroyed instance stays in the room until Settle,
// so counts that depend on a removal come after it.
constexpr double kPlayer = game_asset::object_o_Player_Rora;  // a child of parent_Player
constexpr double kTargetRoom = game_asset::room_r_Rodezere_HQ_01;

class RoomChangesTest : public GameRoomTest {
protected:
    // The current room index is a global, so its old value is saved before a game room is put in
    // its place. The log is emptied last, which keeps the set-up's own lines out of the tests.
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        savedRoomIndex_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = game_asset::room_r_Rodezere_HQ_00;
        Local out;
        Call(qvl_Script_default_set_file, out);  // a new game's flags and map
        MakeMainController();                    // what a player's Create reads
        (void)LogLines();
    }
    // Puts the room index back, since a global outlives the fixture and one test moves it to
    // rm_init; the next test would otherwise start from there.
    void TearDown() override {
        g_CurrentRoomIndex = savedRoomIndex_;
        GameRoomTest::TearDown();
    }
    static QBObjectBase* Make(double object) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, object);
        return Instance_Of(made.v);
    }
    static double Real(QBObjectBase* inst, const char* name) {
        Local v;
        Object_GetVar(inst, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Real();
    }
    // Instances marked destroyed leave the room, as at the end of an event phase.
    void Settle() { room_->RemoveMarkedInstances(false); }
    // A value that is not an array gives an empty list, so a comparison with expected names fails
    // without touching elements.
    static std::vector<std::string> Texts(const Local& array) {
        std::vector<std::string> texts;
        if (Value_Kind(&array.v) != VALUE_ARRAY) return texts;
        for (int32_t i = 0; i < array.v.arr->length; ++i) texts.push_back(Text(array.v.arr->elements[i]));
        return texts;
    }

    int32_t savedRoomIndex_ = 0;
};

TEST_F(RoomChangesTest, GlobalBodyBindsTheEightFunctions) {
    gametest::ExpectBound({
        {"room_get_can_add_time", qvl_Script_room_get_can_add_time},
        {"room_get_in_cutscene", qvl_Script_room_get_in_cutscene},
        {"room_goto_ext", qvl_Script_room_goto_ext},
        {"room_set_map_position", qvl_Script_room_set_map_position},
        {"room_set_map_position_locked", qvl_Script_room_set_map_position_locked},
        {"room_get_zone_name", qvl_Script_room_get_zone_name},
        {"room_set_zone", qvl_Script_room_set_zone},
        {"room_set_grass_particle_color", qvl_Script_room_set_grass_particle_color},
    });
}

TEST_F(RoomChangesTest, EachKindMakesItsTransitionWithItsValues) {
    // Four kinds carry a direction, numbered 0 to 3 as right, top, left, bottom, and the rest have
    // -1. DOOR also begins with a D but has no direction, so the first letter cannot decide it.
    const struct {
        const char* kind;
        double object, ratio, colour, dir;
    } kCases[] = {
        {"DOOR", game_asset::object_o_transition_fade, 0.1, 1967879, -1},
        {"SLOWFADE", game_asset::object_o_transition_fade, 0.025, 1967879, -1},
        {"FADE", game_asset::object_o_transition_fade, 0.05, 1967879, -1},
        {"FLASH", game_asset::object_o_transition_fade, 0.15, 16777215, -1},
        {"DRIGHT", game_asset::object_o_transition_zone, 0.05, 1967879, 0},
        {"DTOP", game_asset::object_o_transition_zone, 0.05, 1967879, 1},
        {"DLEFT", game_asset::object_o_transition_zone, 0.05, 1967879, 2},
        {"DBOTTOM", game_asset::object_o_transition_zone, 0.05, 1967879, 3},
        {"INSTANT", game_asset::object_o_transition_fade, 0.25, 1967879, -1},
        {"VCLOSE", game_asset::object_o_transition_vclose, 0.05, 1967879, -1},
    };
    for (const auto& c : kCases) {
        Local out, kind;
        Value_SetString(&kind.v, c.kind);
        // The arguments after the position are left out, which is why CAMERA is expected to be 0
        // for every kind.
        Call(qvl_Script_room_goto_ext, out, kind, kTargetRoom, 10.0, 20.0);
        QBObjectBase* inst = Instance_Of(out.v);
        ASSERT_NE(inst, nullptr) << c.kind;
        Local objectIndex, depth;
        CallBuiltin("variable_instance_get", objectIndex, out, "object_index");
        CallBuiltin("variable_instance_get", depth, out, "depth");
        EXPECT_EQ(objectIndex.Real(), c.object) << c.kind;
        EXPECT_EQ(depth.Real(), -1100)
            << c.kind << ": made at -500, the screen's Create brings it to the front";
        EXPECT_EQ(Real(inst, "GOTO"), kTargetRoom) << c.kind;
        EXPECT_EQ(Real(inst, "RATIO"), c.ratio) << c.kind;
        EXPECT_EQ(Real(inst, "COLOR"), c.colour) << c.kind;
        EXPECT_EQ(Real(inst, "DIR"), c.dir) << c.kind;
        EXPECT_EQ(Real(inst, "CAMERA"), 0) << c.kind;
    }
    EXPECT_EQ(RoomChangeCode, -1) << "a transition changes the room itself, later";
}

TEST_F(RoomChangesTest, WithoutAPositionThePlayersAreDestroyed) {
    // Two players, so that removing just the first one found would fail. The count below asks for
    // parent_Player, which includes its child objects.
    Make(kPlayer);
    Make(kPlayer);
    Local out;
    Call(qvl_Script_room_goto_ext, out, "FADE", kTargetRoom);
    // Without this the destroyed players would still be in the room's lists, only marked.
    Settle();
    EXPECT_EQ(Count(obj::parent_Player), 0);
    QBObjectBase* inst = Instance_Of(out.v);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Real(inst, "XX"), -1) << "the screen's own: no position";
    EXPECT_EQ(Real(inst, "YY"), -1);

    // A position with its y missing (so -1) is no position either.
    Make(kPlayer);
    Call(qvl_Script_room_goto_ext, out, "DLEFT", kTargetRoom, 100.0);
    Settle();
    EXPECT_EQ(Count(obj::parent_Player), 0);
    // The transition itself is made as usual, direction included; only the position is dropped, so
    // the 100 that was passed does not reach XX.
    EXPECT_EQ(Real(Instance_Of(out.v), "DIR"), 2);
    EXPECT_EQ(Real(Instance_Of(out.v), "XX"), -1);
}

TEST_F(RoomChangesTest, APositionKeepsThePlayerAndPlacesIt) {
    Make(kPlayer);
    Local out, undefined;
    Call(qvl_Script_room_goto_ext, out, "DLEFT", kTargetRoom, 100.0, 200.0);
    Settle();
    EXPECT_EQ(Count(obj::parent_Player), 1);
    QBObjectBase* inst = Instance_Of(out.v);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Real(inst, "XX"), 100);
    EXPECT_EQ(Real(inst, "YY"), 200);
    Local left, jump;
    Object_GetVar(inst, Variable_FindSlotId("PLAYER_LEFT"), ARRAY_NO_INDEX, &left.v);
    Object_GetVar(inst, Variable_FindSlotId("PLAYER_JUMP"), ARRAY_NO_INDEX, &jump.v);
    // The kind is checked too, because a number 1 would also count as true: the default has to be
    // a real bool.
    EXPECT_EQ(Value_Kind(&left.v), VALUE_BOOL);
    EXPECT_TRUE(left.Truthy());
    EXPECT_FALSE(jump.Truthy());

    // Undefined arguments take their defaults; the rest are passed on as given.
    Call(qvl_Script_room_goto_ext, out, "DRIGHT", kTargetRoom, 5.0, 6.0, false, true, 3.0);
    // The call passed false, true and 3, each different from its default of true, false and 0, so
    // a value that was ignored would show.
    inst = Instance_Of(out.v);
    ASSERT_NE(inst, nullptr);
    Object_GetVar(inst, Variable_FindSlotId("PLAYER_LEFT"), ARRAY_NO_INDEX, &left.v);
    Object_GetVar(inst, Variable_FindSlotId("PLAYER_JUMP"), ARRAY_NO_INDEX, &jump.v);
    EXPECT_FALSE(left.Truthy());
    EXPECT_TRUE(jump.Truthy());
    EXPECT_EQ(Real(inst, "CAMERA"), 3);
    // Undefined given outright must act like a missing argument: left returns to true and the
    // camera to 0, with nothing carried over from the call before.
    Call(qvl_Script_room_goto_ext, out, "DRIGHT", kTargetRoom, 5.0, 6.0, undefined, undefined, undefined);
    inst = Instance_Of(out.v);
    Object_GetVar(inst, Variable_FindSlotId("PLAYER_LEFT"), ARRAY_NO_INDEX, &left.v);
    EXPECT_TRUE(left.Truthy());
    EXPECT_EQ(Real(inst, "CAMERA"), 0);
}

TEST_F(RoomChangesTest, NoneChangesTheRoomAndOtherKindsAreRefused) {
    Make(kPlayer);
    // Counted beforehand, so the last check compares with this number and does not assume the room
    // starts without transitions.
    const int32_t transitions = Count(game_asset::object_parent_Transitions);
    Local out;
    // No position is passed here, which for a transition kind would destroy the player; NONE
    // returns before that matters. Its result is -4, the engine's value for no instance.
    Call(qvl_Script_room_goto_ext, out, "NONE", kTargetRoom);
    EXPECT_EQ(out.Real(), -4);
    EXPECT_EQ(RoomChangeCode, kTargetRoom);
    EXPECT_EQ(Count(obj::parent_Player), 1) << "the player is left alone";
    // Reset so that the check after the loop can show that a refused kind requests no room change.
    RoomChangeCode = -1;

    // Kinds are matched with regard to case, so "fade" is not "FADE". A kind that is not a text at
    // all is refused in the same way, with a warning and no script error.
    Local lower("fade"), empty(""), number(1.0);
    for (const RValue* kind : {&lower.v, &empty.v, &number.v}) {
        (void)LogLines();
        Call(qvl_Script_room_goto_ext, out, *kind, kTargetRoom);
        EXPECT_EQ(out.Real(), -4) << Text(*kind);
        const std::vector<std::string> lines = LogLines();
        // The log was emptied at the start of this pass, so a single line means that the refusal
        // is reported exactly once.
        ASSERT_EQ(lines.size(), 1u) << Text(*kind);
        EXPECT_TRUE(IsWarning(lines[0]));
        EXPECT_NE(lines[0].find("Transition not found!"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(RoomChangeCode, -1);
    EXPECT_EQ(Count(game_asset::object_parent_Transitions), transitions);
    EXPECT_EQ(Count(obj::parent_Player), 1);
}

TEST_F(RoomChangesTest, PlayTimeAndCutsceneFollowThePlayerRoomAndBoxes) {
    Local out;
    Call(qvl_Script_room_get_can_add_time, out);
    EXPECT_FALSE(out.Truthy()) << "no player";
    Call(qvl_Script_room_get_in_cutscene, out);
    EXPECT_TRUE(out.Truthy()) << "no player, no box";
    Make(kPlayer);
    Call(qvl_Script_room_get_can_add_time, out);
    EXPECT_TRUE(out.Truthy());
    Call(qvl_Script_room_get_in_cutscene, out);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
    EXPECT_FALSE(out.Truthy());
    // The player from above is still there, so the room alone turns the answer to false.
    g_CurrentRoomIndex = game_asset::room_rm_init;
    Call(qvl_Script_room_get_can_add_time, out);
    EXPECT_FALSE(out.Truthy()) << "the first room never counts";

    AudioAsAtGameStart();  // a text box that goes gives the music channel its volume back
    Local settings, shaders, no;  // the pause menu's blurred backdrop needs a graphics device
    // The write below goes into the settings record itself, so the game sees the change without
    // the global being stored again. If SHADERS is not a record, it is skipped.
    GetGlobal("Settings", settings);
    gametest::RecordMember(settings, {"VISUAL", "SHADERS"}, shaders);
    if (Value_Kind(&shaders.v) == VALUE_OBJECT)
        Object_SetVar(shaders.v.obj, Variable_FindSlotId("bloom"), ARRAY_NO_INDEX, &SetBool(no, false).v);
    for (double box : {game_asset::object_o_textbox, game_asset::object_o_textbox_intro,
                       game_asset::object_o_cutscene_borders, game_asset::object_o_GUI_menu_pause,
                       game_asset::object_o_sp_menu}) {
        // One box at a time, with the player present throughout, so each true answer can come only
        // from the box just made.
        QBObjectBase* made = Make(box);
        Call(qvl_Script_room_get_in_cutscene, out);
        EXPECT_TRUE(out.Truthy()) << box;
        Local id;
        Object_GetVar(made, Variable_FindSlotId("id"), ARRAY_NO_INDEX, &id.v);
        CallBuiltin("instance_destroy", out, id);
        CallBuiltin("instance_activate_all", out);  // as the pause menu's own closing wakes the world
        // The box has to leave the room before the next pass, or it could answer for the next box.
        Settle();
    }
    // The current room is still rm_init, yet the answer is false: that room stops the play time
    // but does not count as a cutscene.
    Call(qvl_Script_room_get_in_cutscene, out);
    EXPECT_FALSE(out.Truthy());
}

TEST_F(RoomChangesTest, AZoneShowsItsBannerOnTheFirstEntryOnly) {
    Local out, zone;
    Call(qvl_Script_room_set_zone, out, 0.0, 1.0);
    Call(qvl_Script_room_set_zone, out, 0.0, 1.0);
    Call(qvl_Script_room_set_zone, out, 0.0, 0.0);  // another area of the entered zone
    // Three entries, one banner: the flag belongs to the zone, not to the area. The third call
    // still stores its area, as the 0 read next shows.
    EXPECT_EQ(Count(game_asset::object_o_vfx_new_area), 1);
    GetGlobal("ROOM_AREA", zone);
    EXPECT_EQ(zone.Real(), 0);
    Call(qvl_Script_room_set_zone, out, 0.0, 1.0);
    // Without arguments the current zone and area are named, here 0 and 1. The call after it
    // passes 0 and 0 and gets the other area's name while the current area is still 1.
    Call(qvl_Script_room_get_zone_name, out);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"Rodezere", "Blue Cavern"}));
    Call(qvl_Script_room_get_zone_name, out, 0.0, 0.0);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"Rodezere", "Rodezere HQ"}));
    GetGlobal("flags_room_zone", zone);
    ASSERT_EQ(Value_Kind(&zone.v), VALUE_ARRAY);
    // Entering zone 0 sets its own flag only; the next zone's stays false.
    EXPECT_TRUE(Value_AsBool(&zone.v.arr->elements[0]));
    EXPECT_FALSE(Value_AsBool(&zone.v.arr->elements[1]));

    // The banner follows the zone's flag: once it is cleared, the next entry shows it again.
    Local cleared;
    Value_SetBool(&cleared.v, false);
    Element_Set(zone, 0, cleared);
    // The changed array is stored back into the global, so the script sees the cleared flag even
    // if the element write gave the Local an array of its own.
    Variable_SetGlobalValue(Variable_FindSlotId("flags_room_zone"), &zone.v);
    Call(qvl_Script_room_set_zone, out, 0.0, 1.0);
    // Two, because the first banner is still in the room.
    EXPECT_EQ(Count(game_asset::object_o_vfx_new_area), 2);
}

TEST_F(RoomChangesTest, AZoneOrAreaOutsideTheNamesIsAScriptError) {
    // Zone 0 is the only named zone and has areas 0 and 1, so zone 1 and area 2 are the first
    // indices past the end. The other two cases lie below the start.
    const double kCases[][2] = {{1, 0}, {0, 2}, {-1, 0}, {0, -2}};
    for (const auto& c : kCases) {
        Local out;
        EXPECT_THROW(Call(qvl_Script_room_get_zone_name, out, c[0], c[1]), QBQVLException)
            << c[0] << "," << c[1];
        // The C++ catch does not clear what the script runtime keeps about the exception, so it is
        // reset before the next case.
        Exception_Reset();
    }
}

TEST_F(RoomChangesTest, MapPositionIsANewPairAndItsLockReachesTheController) {
    Local out, kept, now;
    Call(qvl_Script_room_set_map_position, out, 3.0, 4.0);
    // Held across the second call: if the script wrote into the existing array, this one would
    // change to 5 as well. It still reads 3 and 4 below.
    GetGlobal("Map_position", kept);
    Call(qvl_Script_room_set_map_position, out, 5.0);
    GetGlobal("Map_position", now);
    ASSERT_EQ(Value_Kind(&kept.v), VALUE_ARRAY);
    EXPECT_EQ(Value_AsReal(&kept.v.arr->elements[0]), 3);
    EXPECT_EQ(Value_AsReal(&kept.v.arr->elements[1]), 4);
    ASSERT_EQ(Value_Kind(&now.v), VALUE_ARRAY);
    ASSERT_EQ(now.v.arr->length, 2);
    EXPECT_EQ(Value_AsReal(&now.v.arr->elements[0]), 5);
    EXPECT_TRUE(IsUndefined(now.v.arr->elements[1])) << "a missing row is stored as undefined";

    QBObjectBase* controller = MakeMainController();
    Call(qvl_Script_room_set_map_position_locked, out, true);
    Local lock;
    // The lock is read from the controller instance, where the script puts it, while the position
    // itself is a global.
    Object_GetVar(controller, Variable_FindSlotId("map_lock_position"), ARRAY_NO_INDEX, &lock.v);
    EXPECT_TRUE(lock.Truthy());
}

}  // namespace

}  // namespace room_changes_test
