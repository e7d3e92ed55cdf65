// New-game globals: every global of a play-through gets its starting value, the world map
// sized from the world-map sprite and written cell by cell.
#include "game_files_support.h"
#include "sprite/sprite.h"

namespace newgame_test {

namespace {

using gametest::GameFilesTest;

constexpr int32_t kWorldMapSprite = 146;

class NewGameTest : public GameFilesTest {
protected:
    void TearDown() override {
        Sprite_ResetTable();
        GameFilesTest::TearDown();
    }
    // The world-map sprite, width x height pixels.
    static void WorldMap(int32_t width, int32_t height) {
        while (Sprite_GetCount() <= kWorldMapSprite) Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(kWorldMapSprite);
        ASSERT_NE(sprite, nullptr);
        sprite->width = width;
        sprite->height = height;
    }
    static void NewGame() {
        Local out;
        Call(qvl_Script_default_set_file, out);
    }
    // Element i of the array value (unset outside it).
    static RValue* At(const RValue& array, int32_t i, Local& out) {
        if (Value_Kind(&array) == VALUE_ARRAY && i >= 0 && i < array.arr->length)
            out = array.arr->elements[i];
        return &out.v;
    }
    static int32_t Length(const RValue& array) {
        return Value_Kind(&array) == VALUE_ARRAY ? array.arr->length : -1;
    }
};

TEST_F(NewGameTest, GlobalsTakeTheirStartingValues) {
    WorldMap(64, 48);
    NewGame();
    Local v, row, e;
    EXPECT_EQ(Value_Kind(GetGlobal("ACT", v)), VALUE_INT64);
    EXPECT_EQ(Value_AsReal(&v.v), 1);
    EXPECT_EQ(Value_Kind(GetGlobal("Player_id", v)), VALUE_INT64);
    GetGlobal("flags_events", v);
    EXPECT_EQ(Length(v.v), 12);
    At(v.v, 3, row);
    EXPECT_EQ(Length(row.v), 256);
    EXPECT_EQ(Value_AsReal(At(row.v, 255, e)), -1);
    const struct {
        const char* global;
        int32_t length;
        double first;
    } kArrays[] = {{"flags_choices", 128, -1}, {"Artifact", 24, -1},       {"HUD_items_id", 4, 0},
                   {"HUD_equip_id", 3, 0},     {"Inventory_item", 242, 0}, {"WPN_XP", 242, 0},
                   {"WPN_LV", 242, 1},         {"Skill", 12, -1},          {"flags_persistent", 64, -1},
                   {"flags_quests", 100, -1},  {"TA_time", 16, -1},        {"TA_position", 16, -1}};
    for (const auto& a : kArrays) {
        GetGlobal(a.global, v);
        EXPECT_EQ(Length(v.v), a.length) << a.global;
        EXPECT_EQ(Value_AsReal(At(v.v, 0, e)), a.first) << a.global;
        EXPECT_EQ(Value_AsReal(At(v.v, a.length - 1, e)), a.first) << a.global;
    }
    GetGlobal("SAVE", v);
    EXPECT_EQ(Text(*At(v.v, 2, e)), "r_init");
    GetGlobal("PLAYER_CLOAK", v);
    At(v.v, 1, row);
    EXPECT_EQ(Value_AsReal(At(row.v, 2, e)), 206);
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_BLUR", v)), 0.13);
    EXPECT_EQ(Value_AsReal(GetGlobal("HUD_slot_selected", v)), 1);
    // Zones: 32 false, then 32 ones.
    GetGlobal("flags_room_zone", v);
    ASSERT_EQ(Length(v.v), 64);
    EXPECT_EQ(Value_Kind(At(v.v, 31, e)), VALUE_BOOL);
    EXPECT_FALSE(e.Truthy());
    EXPECT_EQ(Value_Kind(At(v.v, 32, e)), VALUE_NUMBER);
    EXPECT_EQ(e.Real(), 1);
    // Achievements: element 32 holds 64 false.
    GetGlobal("flags_achievements", v);
    ASSERT_EQ(Length(v.v), 33);
    At(v.v, 32, row);
    ASSERT_EQ(Length(row.v), 64);
    EXPECT_EQ(Value_Kind(At(row.v, 63, e)), VALUE_BOOL);
    EXPECT_FALSE(e.Truthy());
}

TEST_F(NewGameTest, MapFollowsTheSpriteAndKeepsCellsOutsideIt) {
    // Rows follow the height, columns the width, 4 pixels a cell: 64 x 48 gives 12 x 16, held
    // as 16 columns of 12 rows.
    const struct {
        int32_t width, height, rows, columns;
    } kCases[] = {{64, 48, 12, 16}, {16, 32, 8, 4}, {32, 16, 4, 8}};
    for (const auto& c : kCases) {
        Local none;
        SetGlobal("Map", none.v);  // unset: the first write makes the arrays
        WorldMap(c.width, c.height);
        NewGame();
        Local map, row, e;
        GetGlobal("Map", map);
        ASSERT_EQ(Length(map.v), c.columns) << c.width << "x" << c.height << ": Map[column][row]";
        for (int32_t column = 0; column < c.columns; ++column) {
            At(map.v, column, row);
            ASSERT_EQ(Length(row.v), c.rows);
            EXPECT_EQ(Value_AsReal(At(row.v, c.rows - 1, e)), -1);
        }
    }
    // A visited cell outside a smaller map keeps its value; the cells inside are reset.
    Local map, row, one(1.0);
    GetGlobal("Map", map);
    At(map.v, 3, row);
    Element_Set(row, 2, one);
    Element_Set(row, 40, one);
    Element_Set(map, 3, row);
    SetGlobal("Map", map.v);
    NewGame();
    Local e;
    GetGlobal("Map", map);
    At(map.v, 3, row);
    EXPECT_EQ(Value_AsReal(At(row.v, 2, e)), -1);
    EXPECT_EQ(Value_AsReal(At(row.v, 40, e)), 1);
}

}  // namespace

}  // namespace newgame_test
