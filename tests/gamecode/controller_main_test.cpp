// The main controller of the data file created in a room, as the start-up object creates it
// once the settings exist: its Create builds the shared state (content tables, HUD slots,
// common strings, player list, enemy cache, particle list, experience table, sprite fonts),
// creates the camera and illumination controllers and the particle systems, starts game mode
// 100, makes player record 1, sets the room and check counters from the room speed and the
// cursor; its user event 0 copies the camera controller's camera size and position.
#include <fstream>
#include <set>

#include "font/font.h"
#include "font/font_table.h"
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"
#include "particle/particle_system.h"

namespace controller_main_test {

namespace {

using gametest::GameRoomTest;

class ControllerMainTest : public GameRoomTest {
protected:
    // The settings, as Game Start builds them before the controller, then the controller.
    QBObjectBase* Create() {
        (void)LogLines();
        return MakeMainController();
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

    // The log: the controller first, then game mode 100 (which sets up mode 0 inside).
    const std::vector<std::string> lines = LogLines();
    std::vector<std::string> expected = {"CONTROLLER_MAIN object created!", "Setting up GAME_MODE to 100.",
                                         "Setting up GAME_MODE to 0."};
    size_t at = 0;
    for (const std::string& text : expected) {
        while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << text;
    }
    Local v;
    EXPECT_EQ(Value_Kind(Var(controller, "common_strings", v)), VALUE_NUMBER) << "the common texts' map";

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
    } kStats[] = {{"HP", 550}, {"STA", 200}, {"STR", 20}, {"DEF", 10},
                  {"CON", 33}, {"LCK", 10},  {"SPD", 115}};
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
        WriteCommonTexts();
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
    std::ofstream(dir_ / "DATA" / "data_common_text")
        << "{\n  \"yes\": {\"ENG\": \"Yes\"},\n  \"no\": \"No\"\n}\n";
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    Local strings, value, key("no");
    Var(controller, "common_strings", strings);
    ASSERT_EQ(Value_Kind(&strings.v), VALUE_NUMBER);
    CallBuiltin("ds_map_find_value", value, strings, key);
    EXPECT_EQ(Text(value.v), "No");
}

// The common texts by key in the current or a named language, the marker for a key the
// language lacks, and the array form keeping the keys' order.
TEST_F(ControllerMainTest, CommonTextsAreLookedUpByKeyAndLanguage) {
    std::filesystem::create_directories(dir_ / "DATA");
    std::ofstream(dir_ / "DATA" / "data_common_text")
        << "{\"ENG\": {\"yes\": \"Yes\", \"no\": \"No\"}, \"ESP\": {\"yes\": \"S\u00ed\"}}\n";
    ASSERT_NE(Create(), nullptr);
    const std::string missing = "KEY_VALUE_UNEXISTENT_PLEASE_CONTACT_DEVS";
    const struct {
        const char* key;
        const char* language;  // nullptr: left out (the current language, English)
        std::string text;
    } kCases[] = {{"yes", nullptr, "Yes"}, {"yes", "ESP", "S\xc3\xad"}, {"no", "ESP", missing},
                  {"maybe", nullptr, missing}};
    for (const auto& c : kCases) {
        // Texts as runtime values (the call helpers take no plain char pointer).
        Local text, key, language;
        Value_SetString(&key.v, c.key);
        if (c.language) {
            Value_SetString(&language.v, c.language);
            Call(qvl_Script_common_get, text, key, language);
        } else {
            Call(qvl_Script_common_get, text, key);
        }
        EXPECT_EQ(Text(text.v), c.text) << c.key;
    }
    Local keys, texts;
    CallBuiltin("array_create", keys, 0.0);
    Call(qvl_Script_common_get_array, texts, keys);
    ASSERT_EQ(Value_Kind(&texts.v), VALUE_ARRAY);
    EXPECT_EQ(texts.v.arr->length, 0);
    CallBuiltin("array_create", keys, 2.0, "no");
    Element_Set(keys.v, 0, Local("yes"));
    Call(qvl_Script_common_get_array, texts, keys, "ENG");
    ASSERT_EQ(Value_Kind(&texts.v), VALUE_ARRAY);
    ASSERT_EQ(texts.v.arr->length, 2);
    EXPECT_EQ(Text(texts.v.arr->elements[0]), "Yes");
    EXPECT_EQ(Text(texts.v.arr->elements[1]), "No");
}

// Without record files every record is missing: each table holds -4 (no record) for each
// id, and the HUD slots hold item 0's entry.
TEST_F(ControllerMainTest, ContentTablesHoldTheMissingRecordMarkForEveryId) {
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    const struct {
        const char* table;
        double size;
    } kLists[] = {{"items_list", 242},
                  {"quests_list", 100},
                  {"skills_list", 12},
                  {"items_in_hud", 4},
                  {"equips_in_hud", 3}};
    for (const auto& t : kLists) {
        Local list, size, entry;
        Var(controller, t.table, list);
        CallBuiltin("ds_list_size", size, list);
        ASSERT_EQ(size.Real(), t.size) << t.table;
        for (double i = 0; i < t.size; ++i) {
            CallBuiltin("ds_list_find_value", entry, list, i);
            ASSERT_EQ(entry.Real(), -4) << t.table << " " << i;
        }
    }
    Local artifacts;
    Var(controller, "artifacts_list", artifacts);
    ASSERT_EQ(Value_Kind(&artifacts.v), VALUE_ARRAY);
    ASSERT_EQ(artifacts.v.arr->length, 24);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(Value_AsReal(&artifacts.v.arr->elements[i]), -4) << i;

    // The particle list: a type for every particle id with a look, -4 where no type stands, 0
    // where the list grew over positions it never wrote.
    Local particles, size, entry, exists;
    Var(controller, "particles_list", particles);
    CallBuiltin("ds_list_size", size, particles);
    ASSERT_EQ(size.Real(), 31);
    for (int32_t i = 0; i < 31; ++i) {
        const bool unwritten = (i >= 16 && i <= 19) || (i >= 25 && i <= 29);
        const bool none = i == 0 || (i >= 6 && i <= 9);
        CallBuiltin("ds_list_find_value", entry, particles, static_cast<double>(i));
        if (unwritten || none) {
            EXPECT_EQ(entry.Real(), unwritten ? 0 : -4) << i;
            continue;
        }
        CallBuiltin("part_type_exists", exists, entry);
        EXPECT_TRUE(exists.Truthy()) << i;
    }
}

TEST_F(ControllerMainTest, SpriteFontsTakeTheSheetsFramesInGlyphOrder) {
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    Local fonts;
    Var(controller, "CUSTOM_FONTS", fonts);
    // A glyph of each font and the frame it must draw (UI_KEYS: U+2B69 is frame 6, U+2B68
    // frame 7, as the key sheet is drawn).
    const struct {
        const char* member;
        uint32_t character;
        int16_t frame;
    } kGlyphs[] = {
        {"UI_HIT", '!', 13},    {"UI_HUD", '%', 12},    {"UI_SCORE", 'x', 10},  {"UI_CLASSIC", '9', 9},
        {"UI_KEYS", 0x2190, 0}, {"UI_KEYS", 0x2B66, 4}, {"UI_KEYS", 0x2B69, 6}, {"UI_KEYS", 0x2B68, 7},
        {"UI_KEYS", '+', 8},    {"UI_KEYS", 'i', 12},   {"UI_LVL", '5', 4},
    };
    std::set<int32_t> indices;
    for (const auto& g : kGlyphs) {
        Local font;
        Member(fonts, {g.member}, font);
        const int32_t index = Value_AsInt32(&font.v);
        indices.insert(index);
        CFontKW* record = Font_ByIndex(index);
        ASSERT_NE(record, nullptr) << g.member;
        const FontGlyph* glyph = record->GetGlyph(g.character);
        ASSERT_NE(glyph, nullptr) << g.member << " " << g.character;
        EXPECT_EQ(glyph->width, g.frame) << g.member << " " << g.character;  // a sprite glyph's frame
    }
    EXPECT_EQ(indices.size(), 6u);
}

TEST_F(ControllerMainTest, CreateMakesTheControllersParticleSystemsAndCursor) {
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Count(game_asset::object_o_Controller_camera), 1);
    EXPECT_EQ(Count(game_asset::object_o_Controller_illumination), 1);

    const struct {
        const char* member;
        float depth;
    } kSystems[] = {{"P_SYSTEM_FG", -500}, {"P_SYSTEM", -5}, {"P_SYSTEM_BG", -5}};
    std::set<double> ids;
    for (const auto& s : kSystems) {
        const double id = Real(controller, s.member);
        ids.insert(id);
        const CParticleSystem* system = ParticleSystem_Get(static_cast<int32_t>(id));
        ASSERT_NE(system, nullptr) << s.member;
        EXPECT_EQ(system->depth, s.depth) << s.member;
    }
    EXPECT_EQ(ids.size(), 3u);

    Local cursor, x, y, position;
    Variable_GetBuiltin(nullptr, Variable_FindBuiltinId("cursor_sprite"), ARRAY_NO_INDEX, &cursor.v);
    EXPECT_EQ(cursor.Real(), 141);
    CallBuiltin("window_mouse_get_x", x);
    CallBuiltin("window_mouse_get_y", y);
    Var(controller, "MOUSE_POS", position);
    ASSERT_EQ(Value_Kind(&position.v), VALUE_ARRAY);
    ASSERT_EQ(position.v.arr->length, 2);
    EXPECT_EQ(Value_AsReal(&position.v.arr->elements[0]), x.Real());
    EXPECT_EQ(Value_AsReal(&position.v.arr->elements[1]), y.Real());
}

TEST_F(ControllerMainTest, UserEventZeroCopiesTheCameraSizeAndPosition) {
    QBObjectBase* controller = Create();
    ASSERT_NE(controller, nullptr);
    Local camera, made, ratio(2.0);
    CallBuiltin("camera_create_view", camera, 32.0, 48.0, 384.0, 216.0);
    CallBuiltin("instance_find", made, static_cast<double>(game_asset::object_o_Controller_camera), 0.0);
    QBObjectBase* cameraController = Instance_Of(made.v);
    ASSERT_NE(cameraController, nullptr);
    Object_SetVar(cameraController, Variable_FindSlotId("camera_id"), ARRAY_NO_INDEX, &camera.v);
    Object_SetVar(cameraController, Variable_FindSlotId("screen_ratio"), ARRAY_NO_INDEX, &ratio.v);
    Local out;
    qvl_Object_o_Controller_main_Other_10(controller, controller, &out.v, 0, nullptr);
    EXPECT_EQ(Real(controller, "CAMERA"), camera.Real());
    EXPECT_EQ(Real(controller, "CAMERA_W"), 768);
    EXPECT_EQ(Real(controller, "CAMERA_H"), 432);
    EXPECT_EQ(Real(controller, "VW_X"), 32);
    EXPECT_EQ(Real(controller, "VW_Y"), 48);

    // Without a camera controller the values stay as they were.
    CallBuiltin("instance_destroy", out, made);
    room_->RemoveMarkedInstances(false);
    qvl_Object_o_Controller_main_Other_10(controller, controller, &out.v, 0, nullptr);
    EXPECT_EQ(Real(controller, "CAMERA_W"), 768);
    EXPECT_EQ(Real(controller, "VW_X"), 32);
}

}  // namespace

}  // namespace controller_main_test
