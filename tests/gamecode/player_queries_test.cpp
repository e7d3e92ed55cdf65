// The player's read-only questions: the group of a movement state (asked of a given
// instance or of the first player), the stamina regained per step, and the world-map cell
// the player stands in, kept inside the map.
#include "game_world_support.h"
#include "objects.h"

namespace player_queries_test {

namespace {

using gametest::GameWorldTest;

// Calls the query scripts directly on hand-placed instances. No Step runs, so a state or position
// set by a test stays as it is until the test changes it.
class PlayerQueriesTest : public GameWorldTest {
protected:
    // An instance of the object at (x, y) without its events run: the queries only read it.
    CInstance* Place(double object, double x, double y) {
        auto* made = new CInstance(static_cast<float>(x), static_cast<float>(y), nextId_++,
                                   static_cast<int32_t>(object), true);
        // The instance needs both: the register, so that a script can find it by its id, and the
        // room, which holds the instances in play. Each gets an id of its own from nextId_, as the
        // tests refer to instances by id.
        Instance_Register(made);
        room_->AddInstance(made);
        return made;
    }
    static void Set(QBObjectBase* o, const char* name, double value) {
        Local v(value);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static void SetMapPosition(double column, double row) {
        Local pos;
        MakeArray(pos, {column, row});
        SetGlobal("Map_position", pos.v);
    }
    // player_get_postion_in_map(instance) as [column, row].
    static std::pair<double, double> Cell(CInstance* player) {
        Local out, ref;
        Value_SetInt64(&ref.v, player->id);
        Call(qvl_Script_player_get_postion_in_map, out, ref);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
        // EXPECT does not leave the function, so a wrong answer is caught here before its elements
        // are read. No test expects {-1, -1}, so the comparison then fails as well.
        if (Value_Kind(&out.v) != VALUE_ARRAY || out.v.arr->length != 2) return {-1, -1};
        return {Value_AsReal(&out.v.arr->elements[0]), Value_AsReal(&out.v.arr->elements[1])};
    }

    int32_t nextId_ = 100100;
};

TEST_F(PlayerQueriesTest, StatesAreNamedByTheirGroupAndOthersAnsweredAsThemselves) {
    // Not a player at all: a given instance is asked even while no player exists.
    CInstance* someone = Place(2, 0, 0);
    const struct {
        double state;
        const char* group;  // null: the number itself
    } kStates[] = {{12, "on-hit"}, {19, "on-hit"}, {20, "on-hit"},   {9, "in-air"}, {10, "in-air"},
                   {13, "backdash"}, {14, "backdash"}, {15, "backdash"}, {3, nullptr}, {11, nullptr}};
    // The same instance is asked again with each state, so the answer must follow the current
    // value of the variable.
    for (const auto& s : kStates) {
        Set(someone, "state", s.state);
        Local out, ref;
        Value_SetInt64(&ref.v, someone->id);
        Call(qvl_Script_player_get_sub_state, out, ref);
        if (s.group != nullptr) {
            EXPECT_EQ(Text(out.v), s.group) << s.state;
        } else {
            // The kind is checked first, because a group's name must not be read as a number.
            ASSERT_NE(Value_Kind(&out.v), VALUE_STRING) << s.state;
            EXPECT_EQ(out.Real(), s.state);
        }
    }
}

// The two instances are in states with different answers, "backdash" for 14 and the number 3
// itself, so the answer shows which one was asked.
TEST_F(PlayerQueriesTest, WithoutExactlyOneArgumentTheFirstPlayerIsAsked) {
    CInstance* player = Place(obj::o_Player_Rora, 0, 0);  // a child of parent_Player
    Set(player, "state", 14);
    CInstance* someone = Place(2, 0, 0);
    Set(someone, "state", 3);
    Local out, ref;
    Call(qvl_Script_player_get_sub_state, out);
    EXPECT_EQ(Text(out.v), "backdash");
    Value_SetInt64(&ref.v, someone->id);
    Call(qvl_Script_player_get_sub_state, out, ref, ref);
    EXPECT_EQ(Text(out.v), "backdash") << "two arguments: the player, not the first argument";
}

TEST_F(PlayerQueriesTest, StaminaRegenIsTheTotalConstitutionOver200) {
    NewGame(0);
    Local players, id, record, total, con(10.0), out;
    // The path to the live record: the controller's players_list, indexed by the global Player_id,
    // then its TOTAL part. Writing CON there changes what the script reads, and 10 / 200 gives
    // 0.05.
    Object_GetVar(controller_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &players.v);
    GetGlobal("Player_id", id);
    CallBuiltin("ds_list_find_value", record, players, id);
    gametest::RecordMember(record, {"TOTAL"}, total);
    ASSERT_EQ(Value_Kind(&total.v), VALUE_OBJECT);
    Object_SetVar(total.v.obj, Variable_FindSlotId("CON"), ARRAY_NO_INDEX, &con.v);
    Call(qvl_Script_player_get_sta_regen, out);
    EXPECT_DOUBLE_EQ(out.Real(), 0.05);
}

TEST_F(PlayerQueriesTest, ThePlayersCellIsTheRoomsCellPlusTheScreensIntoTheRoom) {
    // A cell is 4 units of the map's size: 192 / 4 = 48 columns and 144 / 4 = 36 rows.
    WorldMap(192, 144);  // 48 x 36 cells
    SetMapPosition(10, 4);
    CInstance* player = Place(obj::o_Player_Rora, 400, 100);
    // A screen is 384 x 216, so x 400 is one screen in (10 + 1) and y 100 is none (4 + 0).
    EXPECT_EQ(Cell(player), std::make_pair(11.0, 4.0));
    player->x = -10;
    // -10 / 384 floors to -1, giving column 9; cutting toward zero would leave 10.
    EXPECT_EQ(Cell(player), std::make_pair(9.0, 4.0)) << "floored, not cut toward zero";
    player->x = 384 * 100;
    player->y = 216 * 100;
    // 100 screens each way would be cell (110, 104); it is held at the last index, one less than
    // the 48 x 36 cells.
    EXPECT_EQ(Cell(player), std::make_pair(47.0, 35.0)) << "the map's last cell";
    SetMapPosition(0, 0);
    player->x = -800;
    player->y = -500;
    // -800 / 384 and -500 / 216 both floor to -3, and the cell is held at zero.
    EXPECT_EQ(Cell(player), std::make_pair(0.0, 0.0));
    Local pos;
    GetGlobal("Map_position", pos);
    EXPECT_EQ(Value_AsReal(&pos.v.arr->elements[0]), 0) << "the room's own cell stays";
}

TEST_F(PlayerQueriesTest, ACellPastAMapOfOddSizeStaysOnItsLastWholeCell) {
    WorldMap(250, 10);  // 62.5 x 2.5 cells
    SetMapPosition(60, 1);
    CInstance* player = Place(obj::o_Player_Rora, 384 * 5, 216 * 3);
    // Unclamped, the cell would be (60 + 5, 1 + 3) = (65, 4). The half cells at the edges do not
    // count: 62 whole columns end at 61 and 2 whole rows at 1.
    EXPECT_EQ(Cell(player), std::make_pair(61.0, 1.0));
}

TEST_F(PlayerQueriesTest, WithoutAPlayerTheAnswerIsTheRoomsOwnCell) {
    SetMapPosition(7, 3);
    // A player does exist, and far from the room's origin, so its own cell would differ from (7,
    // 3). Unlike the state query, this one does not fall back to the first player when no instance
    // is given.
    Place(obj::o_Player_Rora, 5000, 5000);
    Local out, room, noone(-4.0);
    GetGlobal("Map_position", room);
    Call(qvl_Script_player_get_postion_in_map, out);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    // Pointers are compared, not contents: this answer shares its storage with Map_position, while
    // an answer for a player is computed.
    EXPECT_EQ(out.v.arr, room.v.arr) << "the global array itself";
    Call(qvl_Script_player_get_postion_in_map, out, noone);
    EXPECT_EQ(out.v.arr, room.v.arr);
}

TEST_F(PlayerQueriesTest, TheAssetBindsTheQueries) {
    // The script names are matched as the asset spells them, "postion" included.
    gametest::ExpectBound({{"player_get_sub_state", qvl_Script_player_get_sub_state},
                           {"player_get_sta_regen", qvl_Script_player_get_sta_regen},
                           {"player_get_postion_in_map", qvl_Script_player_get_postion_in_map}});
}

}  // namespace

}  // namespace player_queries_test
