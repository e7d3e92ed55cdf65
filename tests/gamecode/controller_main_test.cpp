// The main controller of the data file created in a room, as the start-up object creates it
// once the settings exist: its Create builds the shared state (common strings, player list,
// enemy cache, experience table), starts game mode 100, makes player record 1 and sets the
// room and check counters from the room speed.
#include <fstream>

#include "game_room_support.h"
#include "objects.h"

namespace controller_main_test {

namespace {

using gametest::GameRoomTest;

class ControllerMainTest : public GameRoomTest {
protected:
    // The settings, as Game Start builds them before the controller, then the controller.
    QBObjectBase* Create() {
        Local out;
        Call(qvl_Script_default_set_settings, out);
        (void)LogLines();
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_Controller_main);
        return Instance_Of(made.v);
    }
    static RValue* Var(QBObjectBase* controller, const char* name, Local& out) {
        Value_SetUndefined(&out.v);
        Object_GetVar(controller, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return &out.v;
    }
    static double Real(QBObjectBase* controller, const char* name) {
        Local v;
        return Value_AsReal(Var(controller, name, v));
    }
    static bool Truthy(QBObjectBase* controller, const char* name) {
        Local v;
        Var(controller, name, v);
        return v.Truthy();
    }
    static Local& Member(const Local& record, std::initializer_list<const char*> path, Local& out) {
        return gametest::RecordMember(record, path, out);
    }
    static double Cell(const Local& grid, double column, double row) {
        Local v;
        CallBuiltin("ds_grid_get", v, grid, column, row);
        return v.Real();
    }
};

TEST_F(ControllerMainTest, CreateBuildsTheRecordsAndStartsModeHundred) {
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Real(controller, "depth"), -2000);

    // The log: the controller first, then the content warning, then game mode 100 (which
    // sets up mode 0 inside).
    const std::vector<std::string> lines = LogLines();
    std::vector<std::string> expected = {"CONTROLLER_MAIN object created!", "Common strings not loaded",
                                         "Setting up GAME_MODE to 100.", "Setting up GAME_MODE to 0."};
    size_t at = 0;
    for (const std::string& text : expected) {
        while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << text;
    }
    Local v;
    EXPECT_TRUE(IsUndefined(*Var(controller, "common_strings", v)));

    // Mode 100's record 0 and the controller's own record 1 with the starting stats.
    Local players, size, record;
    Var(controller, "players_list", players);
    CallBuiltin("ds_list_size", size, players);
    ASSERT_EQ(size.Real(), 2);
    CallBuiltin("ds_list_find_value", record, players, 0.0);
    EXPECT_EQ(Text(Member(record, {"OTHER", "NAME"}, v).v), "Vaviv");
    CallBuiltin("ds_list_find_value", record, players, 1.0);
    EXPECT_EQ(Text(Member(record, {"OTHER", "NAME"}, v).v), "Devariv");
    const struct {
        const char* stat;
        double value;
    } kStats[] = {{"HP", 550}, {"STA", 200}, {"STR", 20}, {"DEF", 10}, {"CON", 33}, {"LCK", 10}, {"SPD", 115}};
    for (const auto& s : kStats) {
        EXPECT_EQ(Member(record, {"BASE", s.stat}, v).Real(), s.value) << s.stat;
        EXPECT_EQ(Member(record, {"TOTAL", s.stat}, v).Real(), s.value) << s.stat;
    }
    EXPECT_EQ(Value_AsReal(GetGlobal("SAVE_FILE", v)), 99);  // game mode 100's save file

    // The experience table and the empty enemy cache.
    Local grid, height, enemies;
    Var(controller, "player_xp_grid", grid);
    CallBuiltin("ds_grid_height", height, grid);
    EXPECT_EQ(height.Real(), 99);
    EXPECT_EQ(Cell(grid, 0, 2), 70);
    EXPECT_EQ(Cell(grid, 1, 10), 8360);
    CallBuiltin("ds_list_size", size, *Var(controller, "enemy_list", enemies));
    EXPECT_EQ(size.Real(), 0);
    EXPECT_NE(enemies.Real(), players.Real());

    // The room state.
    EXPECT_EQ(Real(controller, "ROOM_PREVIOUS"), -4);
    EXPECT_TRUE(Truthy(controller, "ROOM_IS_MENU"));
    EXPECT_EQ(Real(controller, "AUDIOCH_NEXT"), 0);
    EXPECT_EQ(Real(controller, "NOISECH_NEXT"), 2);
    EXPECT_FALSE(Truthy(controller, "map_lock_position"));
    EXPECT_TRUE(Truthy(controller, "varcheck_deactivate"));
}

TEST_F(ControllerMainTest, CheckCountersFollowTheRoomSpeed) {
    const struct {
        double speed;
        double music, mouse, globalMusic, mapDiscover, overlay;
    } kSpeeds[] = {
        {60, 6, 90, 30, 15, 10},
        {50, 5, 75, 25, 12.5, 50.0 / 6},
    };
    for (const auto& s : kSpeeds) {
        Local out, unit(0.0);
        CallBuiltin("game_set_speed", out, s.speed, unit);
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_Controller_main);
        QBObjectBase* controller = Instance_Of(made.v);
        ASSERT_NE(controller, nullptr);
        EXPECT_DOUBLE_EQ(Real(controller, "varcheck_music_t"), s.music) << s.speed;
        EXPECT_DOUBLE_EQ(Real(controller, "varcheck_mouse_t"), s.mouse) << s.speed;
        EXPECT_DOUBLE_EQ(Real(controller, "varcheck_global_music_t"), s.globalMusic) << s.speed;
        EXPECT_DOUBLE_EQ(Real(controller, "varcheck_map_discover_t"), s.mapDiscover) << s.speed;
        EXPECT_DOUBLE_EQ(Real(controller, "varcheck_pp_overlay_t"), s.overlay) << s.speed;
        CallBuiltin("instance_destroy", out, made);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(ControllerMainTest, CommonStringsComeFromTheContentFolder) {
    std::filesystem::create_directories(dir_ / "DATA");
    std::ofstream(dir_ / "DATA" / "data_common_text") << "{\n  \"yes\": {\"ENG\": \"Yes\"},\n  \"no\": \"No\"\n}\n";
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    Local strings, value, key("no");
    Var(controller, "common_strings", strings);
    ASSERT_EQ(Value_Kind(&strings.v), VALUE_NUMBER);
    CallBuiltin("ds_map_find_value", value, strings, key);
    EXPECT_EQ(Text(value.v), "No");
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("Common strings not loaded"), std::string::npos) << line;
}

}  // namespace

}  // namespace controller_main_test
