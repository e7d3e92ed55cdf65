// Script asset _INIT_AND_DEFAULT: the experience table and the common strings read at start.
#include <filesystem>
#include <fstream>

#include "game_files_support.h"

namespace init_test {

namespace {

using gametest::GameTest;

class InitTest : public GameTest {
protected:
    // Column x of row y of grid.
    static double Cell(const Local& grid, int x, int y) {
        Local out;
        CallBuiltin("ds_grid_get", out, grid, x, y);
        return out.Real();
    }
    static double Height(const Local& grid) {
        Local out;
        CallBuiltin("ds_grid_height", out, grid);
        return out.Real();
    }
};

TEST_F(InitTest, ExperienceTableRows) {
    Local grid;
    Call(qvl_Script_init_set_player_xp, grid);
    EXPECT_EQ(Height(grid), 99);
    const struct {
        int row;
        double need, total;
    } kRows[] = {{0, 0, 0},       {1, 50, 50},      {2, 70, 120},      {3, 190, 310},
                 {7, 1070, 3070}, {10, 2150, 8360}, {20, 8350, 60660}, {50, 50950, 881560}};
    for (const auto& r : kRows) {
        EXPECT_EQ(Cell(grid, 0, r.row), r.need) << r.row;
        EXPECT_EQ(Cell(grid, 1, r.row), r.total) << r.row;
    }
    // The closed form of the total holds up to the last row.
    const double n = 98;
    EXPECT_EQ(Cell(grid, 1, 98), 20 * n * (n + 1) * (n + 2) / 3 - 50 * n + 60);
}

TEST_F(InitTest, ExperienceTableOfFewLevels) {
    Local grid, undefined;
    Call(qvl_Script_init_set_player_xp, grid, 3.0);
    EXPECT_EQ(Height(grid), 3);
    EXPECT_EQ(Cell(grid, 1, 2), 120);
    Call(qvl_Script_init_set_player_xp, grid, 2.0);
    EXPECT_EQ(Height(grid), 2);
    EXPECT_EQ(Cell(grid, 0, 1), 50);
    Value_SetUndefined(&undefined.v);
    Call(qvl_Script_init_set_player_xp, grid, undefined);  // undefined takes the default
    EXPECT_EQ(Height(grid), 99);
}

// Release mode drops the grid accessors' argument checks but not their bounds: a row past
// the experience table's last reads as undefined.
TEST_F(InitTest, ReleaseModeKeepsGridBounds) {
    Local grid, out, off(0.0);
    Call(qvl_Script_init_set_player_xp, grid);
    Call(qvl_Script_init_set_macros, out);
    CallBuiltin("ds_grid_get", out, grid, 1.0, 120.0);
    EXPECT_TRUE(IsUndefined(out.v));
    CallBuiltin("ds_grid_get", out, grid, -1.0, 2.0);
    EXPECT_TRUE(IsUndefined(out.v));
    EXPECT_EQ(Cell(grid, 1, 98), 20.0 * 98 * 99 * 100 / 3 - 50 * 98 + 60);
    CallBuiltin("qvl_release_mode", out, off);
}

// The game's folder is the working directory and the data file's folder; the common strings
// are read from its DATA folder.
class CommonStringsTest : public gametest::GameFilesTest {
protected:
    void SetUp() override {
        gametest::GameFilesTest::SetUp();
        std::filesystem::create_directories(dir_ / "DATA");
    }
    void Write(const std::string& text) { std::ofstream(dir_ / "DATA" / "data_common_text") << text; }
};

TEST_F(CommonStringsTest, TextSplitOverLinesDecodesWhole) {
    Write("{\n  \"yes\": {\"ENG\": \"Yes\",\n          \"FRA\": \"Oui\"},\n  \"no\": \"No\"\n}\n");
    Local map, value, key("no");
    Call(qvl_Script_init_get_common_strings, map);
    ASSERT_EQ(Value_Kind(&map.v), VALUE_NUMBER);
    CallBuiltin("ds_map_find_value", value, map, key);
    EXPECT_EQ(Text(value.v), "No");
    CallBuiltin("ds_map_size", value, map);
    EXPECT_EQ(value.Real(), 2);
}

// The runtime's json_decode gives -1 only for a missing text, so a text that is no JSON
// object still gives a map, with the text kept under "default" (the script's undefined
// result stays for a -1).
TEST_F(CommonStringsTest, TextThatIsNoObjectIsKeptUnderDefault) {
    Write("{\"yes\": \"Yes\",\n");  // cut short
    Local map, value, key("default");
    Call(qvl_Script_init_get_common_strings, map);
    ASSERT_EQ(Value_Kind(&map.v), VALUE_NUMBER);
    CallBuiltin("ds_map_find_value", value, map, key);
    EXPECT_EQ(Text(value.v).rfind("{\"yes\": \"Yes\",", 0), 0u) << Text(value.v);
}

TEST_F(CommonStringsTest, MissingFileFailsAtTheFirstEndTest) {
    try {
        Local map;
        Call(qvl_Script_init_get_common_strings, map);
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_NE(std::string(e.what()).find("File is not opened for reading."), std::string::npos)
            << e.what();
        EXPECT_EQ(TraceOf(e), (std::vector<std::string>{"qvl_Script_init_get_common_strings (line 2)"}));
    }
}

}  // namespace

}  // namespace init_test
