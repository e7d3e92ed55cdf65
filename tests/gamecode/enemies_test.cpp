// Enemy records and the enemy base object in a room with the main controller: records read
// once per id into enemy_list and copied per enemy, refused ids, drops, soul colours, and the
// base Step's death checks with the souls and rewards of a kill.
#include <algorithm>
#include <cmath>
#include <set>

#include "game_assets.h"
#include "game_room_support.h"

namespace enemies_test {

namespace {

using gametest::GameRoomTest;

std::string Record(double hp, double def, double scr, const std::string& type,
                   const std::string& drops = "[]") {
    return "{\"NAME\": {\"ENG\": \"Shade\", \"ESP\": \"Sombra\"}, \"HP\": " + std::to_string(hp) +
           ", \"STR\": 4, \"DEF\": " + std::to_string(def) + ", \"SCR\": " + std::to_string(scr) +
           ", \"XP\": 5, \"TYPE\": \"" + type + "\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": " + drops + "}";
}

class EnemiesTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        main_ = MakeMainController();
        (void)LogLines();
    }
    void WriteEnemy(int id, const std::string& text) const {
        WriteSaveFile("DATA/ENEMIES/" + std::to_string(id) + ".owo", text);
    }
    static QBObjectBase* Create(int32_t object, double x = 100, double y = 100) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, static_cast<double>(object));
        return Instance_Of(made.v);
    }
    static void Get(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    static double Real(QBObjectBase* o, const char* name) {
        Local v;
        Get(o, name, v);
        return v.Real();
    }
    static void Set(QBObjectBase* o, const char* name, const RValue& v) {
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v);
    }
    static void Set(QBObjectBase* o, const char* name, double v) { Set(o, name, Local(v).v); }
    static QBObjectBase* DataOf(QBObjectBase* enemy) {
        Local data;
        Get(enemy, "DATA", data);
        return Value_Kind(&data.v) == VALUE_OBJECT ? data.v.obj : nullptr;
    }
    // The main controller's enemy_list entry (undefined outside the list), and its size.
    Local& Cached(int32_t id, Local& out) const {
        Local list;
        Get(main_, "enemy_list", list);
        CallBuiltin("ds_list_find_value", out, list, static_cast<double>(id));
        return out;
    }
    double CacheSize() const {
        Local list, n;
        Get(main_, "enemy_list", list);
        CallBuiltin("ds_list_size", n, list);
        return n.Real();
    }
    // The active player record's section.member.
    QBObjectBase* PlayerSection(const char* section) const {
        Local list, id, record, part;
        Get(main_, "players_list", list);
        Variable_GetGlobalValue(Variable_FindSlotId("Player_id"), &id.v);
        CallBuiltin("ds_list_find_value", record, list, id);
        Object_GetVar(record.v.obj, Variable_FindSlotId(section), ARRAY_NO_INDEX, &part.v);
        return part.v.obj;
    }
    void SetLuck(double luck) const { Set(PlayerSection("TOTAL"), "LCK", luck); }

    QBObjectBase* main_ = nullptr;
};

TEST_F(EnemiesTest, EnemiesOfOneIdShareTheCachedFileButKeepTheirOwnRecords) {
    WriteEnemy(0, Record(30, 4, 10, "DARK"));
    QBObjectBase* a = Create(game_asset::object_parent_Enemy);
    // A second enemy finds the cached file even once the file is gone.
    std::filesystem::remove("save/DATA/ENEMIES/0.owo");
    QBObjectBase* b = Create(game_asset::object_parent_Enemy);
    ASSERT_NE(DataOf(a), nullptr);
    ASSERT_NE(DataOf(b), nullptr);
    EXPECT_EQ(Real(DataOf(b), "HP"), 30);
    Set(DataOf(a), "HP", 22.0);
    EXPECT_EQ(Real(DataOf(b), "HP"), 30) << "damage to one enemy shows on the other";
    EXPECT_EQ(Real(DataOf(a), "HP_MAX"), 30);
    EXPECT_EQ(Real(DataOf(a), "ATK"), 4) << "the file's STR is the record's ATK";
    EXPECT_EQ(Real(DataOf(a), "WEIGHT"), 0);
    Local name;
    Get(DataOf(a), "NAME", name);
    EXPECT_EQ(Text(name.v), "Shade");
    EXPECT_EQ(Real(a, "state"), 3);
    EXPECT_EQ(Real(a, "col_check_time"), 2);
    EXPECT_EQ(Real(a, "var_check_time"), 15);
}

TEST_F(EnemiesTest, AHigherIdReadFirstFillsTheListBelowItWithUndefined) {
    WriteEnemy(7, Record(12, 0, 3, "NORMAL"));
    WriteEnemy(3, Record(14, 0, 3, "NORMAL"));
    Local out;
    Call(qvl_Script_enemy_find_data, out, 7.0);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_OBJECT);
    EXPECT_EQ(CacheSize(), 8);
    for (int32_t i = 0; i < 7; ++i) EXPECT_TRUE(IsUndefined(Cached(i, out).v)) << i;
    Call(qvl_Script_enemy_find_data, out, 3.0);
    EXPECT_EQ(Value_Kind(&Cached(3, out).v), VALUE_OBJECT);
    EXPECT_EQ(CacheSize(), 8);
}

// Ids that are no whole numbers from 0 to 999 are refused without touching the list; a missing
// file or one without a JSON object answers -4 and is not cached.
TEST_F(EnemiesTest, RefusedIdsAndMissingOrBadFilesAnswerNoneAndCacheNothing) {
    WriteEnemy(5, "[1, 2, 3]");
    Local out, text("3");
    for (double id : {-1.0, 2.5, 1000.0, 1e12}) {
        Call(qvl_Script_enemy_find_data, out, id);
        EXPECT_EQ(out.Real(), -4) << id;
    }
    Call(qvl_Script_enemy_find_data, out, text);
    EXPECT_EQ(out.Real(), -4);
    Call(qvl_Script_enemy_find_data, out, 4.0);  // no file
    EXPECT_EQ(out.Real(), -4);
    Call(qvl_Script_enemy_find_data, out, 5.0);  // no object
    EXPECT_EQ(out.Real(), -4);
    EXPECT_EQ(CacheSize(), 0);
    // Without a record every member is undefined.
    Call(qvl_Script_enemy_get_data, out, 4.0);
    Local hp;
    Get(out.v.obj, "HP", hp);
    EXPECT_TRUE(IsUndefined(hp.v));
}

TEST_F(EnemiesTest, SoulColoursFollowTheExactElementName) {
    struct Case {
        const char* type;
        double colour;
    };
    for (const Case& c : {Case{"ice", 202 + 202 * 256 + 209 * 65536.0}, Case{"ICE", 16776960},
                          Case{"EARTH", 4235519}, Case{"HOLY", 231 + 223 * 256 + 48 * 65536.0},
                          Case{"NORMAL", 202 + 202 * 256 + 209 * 65536.0}}) {
        WriteEnemy(0, Record(10, 0, 3, c.type));
        Local list;
        Get(main_, "enemy_list", list);
        CallBuiltin("ds_list_clear", list, list);
        EXPECT_EQ(Real(Create(game_asset::object_parent_Enemy), "soul_col"), c.colour) << c.type;
    }
}

TEST_F(EnemiesTest, DropsTakeTheFirstEntryThatBeatsItsRollWithLuck) {
    Local drops, out, json;
    CallBuiltin("json_parse", drops, Local("[{\"ITEM\": 7, \"RATE\": 90}]"));
    SetLuck(40);  // 90 + 40 / 4 reaches 100: always
    for (int i = 0; i < 25; ++i) {
        Call(qvl_Script_enemy_drop_item, out, drops);
        ASSERT_EQ(out.Real(), 7);
    }
    SetLuck(0);
    CallBuiltin("json_parse", drops, Local("[{\"ITEM\": 12, \"RATE\": 0}, {\"ITEM\": 40, \"RATE\": 100}]"));
    Call(qvl_Script_enemy_drop_item, out, drops);
    EXPECT_EQ(out.Real(), 40);
    (void)LogLines();
    Local none;
    Value_SetUndefined(&none.v);  // a record without DROPS
    Call(qvl_Script_enemy_drop_item, out, none);
    EXPECT_EQ(out.Real(), -4);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NO ITEM DROPPED."), std::string::npos) << lines[0];
}

TEST_F(EnemiesTest, ShowingAnEnemysHealthAnswersNoneWithOneWarning) {
    Local out;
    Call(qvl_Script_enemy_show_hp, out, 100000.0);
    EXPECT_EQ(out.Real(), -4);
    EXPECT_EQ(LogLines().size(), 1u);
}

// A kill shares the souls out evenly (halves to the even number) among 2 to 6 pickups, counts
// the kill once, gives the experience the levels work out and removes the enemy.
TEST_F(EnemiesTest, AKillReleasesSoulsCountsTheKillAndRemovesTheEnemy) {
    WriteEnemy(0, Record(30, 4, 10, "DARK", "[{\"ITEM\": 40, \"RATE\": 100}]"));
    std::set<double> counts;
    for (int round = 0; round < 12; ++round) {
        QBObjectBase* enemy = Create(game_asset::object_parent_Enemy);
        const double kills = Real(PlayerSection("OTHER"), "KILLS");
        const double xp = Real(PlayerSection("OTHER"), "XP");
        const double level = Real(PlayerSection("OTHER"), "LVL");
        Set(DataOf(enemy), "HP", 0.0);
        Step();  // var_check_time is 15: no check yet
        EXPECT_EQ(Count(game_asset::object_parent_Enemy), 1);
        Set(enemy, "var_check_time", 0.0);
        (void)LogLines();
        Step();
        EXPECT_EQ(Count(game_asset::object_parent_Enemy), 0);
        EXPECT_EQ(Real(PlayerSection("OTHER"), "KILLS"), kills + 1);
        // The record's level 1 over the player's, times its 5 experience, within 1 to 25.
        EXPECT_EQ(Real(PlayerSection("OTHER"), "XP"), xp + std::ceil(std::clamp(1 / level * 5, 1.0, 25.0)));
        const int32_t n = Count(game_asset::object_o_vfx_soul_stamina);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 6);
        counts.insert(n);
        for (int32_t i = 0; i < n; ++i) {
            Local soul;
            CallBuiltin("instance_find", soul, static_cast<double>(game_asset::object_o_vfx_soul_stamina),
                        static_cast<double>(i));
            EXPECT_EQ(Real(Instance_Of(soul.v), "soul_val"), std::nearbyint(10.0 / n)) << n;
        }
        const std::vector<std::string> lines = LogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("ITEM DROPPED ID: 40.") != std::string::npos; }));
        Local out;
        CallBuiltin("instance_destroy", out, Local(static_cast<double>(game_asset::object_o_vfx_soul_stamina)));
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_GT(counts.size(), 1u) << "the number of pickups is drawn";
}

// At 30 steps a second the counter reloads to 7.5 and steps over 0; the check still runs when
// it has run down, so an enemy left without hit points dies between hits.
TEST_F(EnemiesTest, TheDeathCheckRunsWhenTheCounterStepsOverZero) {
    Local out, thirty(30.0), unit(0.0);
    CallBuiltin("game_set_speed", out, thirty, unit);
    WriteEnemy(0, Record(30, 4, 10, "DARK"));
    QBObjectBase* enemy = Create(game_asset::object_parent_Enemy);
    EXPECT_EQ(Real(enemy, "var_check_time"), 7.5);
    Set(DataOf(enemy), "HP", -1.0);
    for (int i = 0; i < 9 && Count(game_asset::object_parent_Enemy) > 0; ++i) Step();
    EXPECT_EQ(Count(game_asset::object_parent_Enemy), 0);
}

// An enemy that dies in water dies with its hit points untouched and gives every reward; one
// left in state 22 gets no second death.
TEST_F(EnemiesTest, AWaterDeathAtFullHealthGivesEveryRewardAndDyingIsFinal) {
    WriteEnemy(0, Record(30, 4, 10, "DARK"));
    QBObjectBase* water = Create(game_asset::object_o_Block_Water, 96, 96);
    Set(water, "image_xscale", 4.0);
    Set(water, "image_yscale", 4.0);
    QBObjectBase* enemy = Create(game_asset::object_parent_Enemy);
    Local yes, no;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    Set(enemy, "can_die_by_water", yes);
    Set(enemy, "insta_die", no);
    Set(enemy, "var_check_time", 0.0);
    const double kills = Real(PlayerSection("OTHER"), "KILLS");
    Step();
    EXPECT_EQ(Real(enemy, "state"), 22);
    EXPECT_EQ(Real(DataOf(enemy), "HP"), 30);
    EXPECT_EQ(Real(PlayerSection("OTHER"), "KILLS"), kills + 1);
    const int32_t souls = Count(game_asset::object_o_vfx_soul_stamina);
    EXPECT_GE(souls, 2);
    Set(enemy, "var_check_time", 0.0);
    Step();
    EXPECT_EQ(Real(PlayerSection("OTHER"), "KILLS"), kills + 1) << "a dying enemy died again";
    EXPECT_EQ(Count(game_asset::object_o_vfx_soul_stamina), souls);
}

}  // namespace

}  // namespace enemies_test
