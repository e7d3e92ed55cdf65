// The background layers of a room tiled afresh: edge and corner tiles for base cells with
// empty sides, random variants of base cells, the back layer's copy turned by 180 degrees, and
// a background layer without a tile set skipped with a warning.
#include "autotile_support.h"
#include "room/layer.h"

namespace autotile_background_test {

namespace {

using gametest::AutotileRoomTest;

class AutotileBackgroundTest : public AutotileRoomTest {
protected:
    void SetUp() override {
        AutotileRoomTest::SetUp();
        if (HasFatalFailure()) return;
        MakeRoom(384, 224);  // 24 x 14 cells
        // As a room's own layer: its tilemap carries the layer's name (the runner's
        // layer_tilemap_get_id, which the back copy uses, finds only such tilemaps).
        CLayer* layer = Layer_GetFromName(g_CurrentRoom, "TILES_BG");
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->elements.first, nullptr);
        layer->elements.first->name = layer->name;
        background_ = Tilemap(3);
        back_ = Tilemap(4);
    }
    // The cells listed get tile 1, every other cell stays empty.
    void Fill(std::initializer_list<std::pair<double, double>> cells) {
        for (const auto& [x, y] : cells) Put(background_, x, y, 1);
    }
    void Borders(const char* layer = "TILES_BG") {
        Local out, name;
        Value_SetString(&name.v, layer);
        Call(qvl_Script_autotile_layer_background_randomize_borders, out, name);
    }

    double background_ = -1, back_ = -1;
};

TEST_F(AutotileBackgroundTest, BaseCellsWithEmptySidesBecomeTheirEdgeTiles) {
    Fill({{2, 2}});                                  // a lone cell
    Fill({{6, 1}, {6, 2}, {6, 3}});                  // a vertical strip
    Fill({{10, 8}, {11, 8}, {12, 8}});               // a horizontal strip
    Fill({{16, 4}, {17, 4}, {16, 5}, {17, 5}});      // a square of four
    Put(background_, 20, 10, 3);                     // not the base tile
    for (double x = 0; x < 24; ++x) Put(background_, x, 13, 1);  // the bottom row, full
    Borders();
    EXPECT_EQ(Index(background_, 2, 2), 14);
    EXPECT_EQ(Index(background_, 6, 1), 25);
    EXPECT_EQ(Index(background_, 6, 2), 19);
    EXPECT_EQ(Index(background_, 6, 3), 26);
    EXPECT_EQ(Row(background_, 8, 10, 12), (std::vector<double>{27, 14, 28}));
    const double topLeft = Index(background_, 16, 4), topRight = Index(background_, 17, 4);
    const double bottomLeft = Index(background_, 16, 5), bottomRight = Index(background_, 17, 5);
    EXPECT_TRUE(topLeft == 10 || topLeft == 12) << topLeft;
    EXPECT_TRUE(topRight == 11 || topRight == 13) << topRight;
    EXPECT_TRUE(bottomLeft == 15 || bottomLeft == 17) << bottomLeft;
    EXPECT_TRUE(bottomRight == 16 || bottomRight == 18) << bottomRight;
    EXPECT_EQ(Index(background_, 20, 10), 3);
    // The bottom row: below it lies outside the grid (filled), above it nothing: tile 5,
    // except at the ends, whose outer side is outside too.
    EXPECT_EQ(Row(background_, 13, 0, 2), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(Index(background_, 23, 13), 5);
}

TEST_F(AutotileBackgroundTest, FullLayerKeepsItsBaseTilesAndABaseOfMinusOneChangesNothing) {
    for (double y = 0; y < 14; ++y)
        for (double x = 0; x < 24; ++x) Put(background_, x, y, 1);
    Borders();
    EXPECT_EQ(Row(background_, 0, 0, 23), std::vector<double>(24, 1));
    EXPECT_EQ(Row(background_, 13, 0, 23), std::vector<double>(24, 1));

    Put(background_, 5, 5, 0);
    Local out, name("TILES_BG"), none(-1.0);
    Call(qvl_Script_autotile_layer_background_randomize_borders, out, name, none);
    Call(qvl_Script_autotile_layer_background_randomize, out, name, none);
    EXPECT_EQ(Index(background_, 5, 4), 1);
}

TEST_F(AutotileBackgroundTest, VariantsReplaceAThirdOfTheBaseCellsTheyFallOn) {
    Local out, name("TILES_BG"), one(1.0), tiles, rates;
    MakeArray(tiles, {2});
    MakeArray(rates, {1});
    int twos = 0;
    for (int run = 0; run < 5; ++run) {
        for (double y = 0; y < 14; ++y)
            for (double x = 0; x < 24; ++x) Put(background_, x, y, x == 0 ? 7 : 1);
        Call(qvl_Script_autotile_layer_background_randomize, out, name, one, tiles, rates);
        for (double y = 0; y < 14; ++y) {
            EXPECT_EQ(Index(background_, 0, y), 7);  // not a base cell
            for (double x = 1; x < 24; ++x) {
                const double t = Index(background_, x, y);
                ASSERT_TRUE(t == 1 || t == 2) << t;
                twos += t == 2;
            }
        }
    }
    EXPECT_NEAR(twos / (5 * 23.0 * 14), 0.33, 0.06);

    // The defaults: 2 or 3 with 0.125 x 0.33 each, 4 or 9 with 0.0625 x 0.33 each.
    for (double y = 0; y < 14; ++y)
        for (double x = 0; x < 24; ++x) Put(background_, x, y, 1);
    int changed = 0;
    for (int run = 0; run < 10; ++run) {
        Call(qvl_Script_autotile_layer_background_randomize, out, name);
        for (double y = 0; y < 14; ++y)
            for (double x = 0; x < 24; ++x) {
                const double t = Index(background_, x, y);
                ASSERT_TRUE(t == 1 || t == 2 || t == 3 || t == 4 || t == 9) << t;
                if (t != 1) ++changed, Put(background_, x, y, 1);
            }
    }
    EXPECT_NEAR(changed / (10.0 * 24 * 14), 0.375 * 0.33, 0.03);
}

TEST_F(AutotileBackgroundTest, BackLayerTakesTheBackgroundTurnedHalfAround) {
    Put(background_, 0, 0, 1);
    Put(background_, 23, 13, 2);
    Put(background_, 0, 5, 3);
    Local tile, mirrored, out;
    CallBuiltin("tile_set_mirror", tile, Local(4.0), Local(1.0));
    Put(background_, 7, 2, tile.Real());
    Put(back_, 10, 10, 9);  // its source cell (13, 3) is empty
    Call(qvl_Script_autotile_layer_background_create_blur, out);
    EXPECT_EQ(Index(back_, 23, 13), 1);
    EXPECT_EQ(Index(back_, 0, 0), 2);
    EXPECT_EQ(Index(back_, 23, 8), 3);
    EXPECT_EQ(Index(back_, 16, 11), 4);
    EXPECT_FALSE(Mirrored(back_, 16, 11));  // indices only
    EXPECT_EQ(Index(back_, 10, 10), 9);
    EXPECT_EQ(Filled(back_), 5);
}

// A background layer made without a tile set (a room without its own "TILES_BG") has no tile
// size: each script that walks it warns and leaves it, and the work after it still runs. (The
// back copy finds no tilemap named after such a layer and copies nothing.)
TEST_F(AutotileBackgroundTest, LayerWithoutATileSetIsSkippedWithAWarning) {
    Local out, layer, name("TILES_BG"), backName("TILES_BG_BACK");
    CallBuiltin("layer_get_id", layer, name);
    CallBuiltin("layer_destroy", out, layer);
    Call(qvl_Script_autotile_set_layer, out, 3.0, name, 50.0, -1.0);
    const double bare = TilemapNamed("TILES_BG");
    ASSERT_NE(bare, -1);
    Put(bare, 3, 3, 1);
    Put(back_, 4, 4, 1);
    (void)LogLines();
    Call(qvl_Script_autotile_layer_background_create_blur, out);
    Call(qvl_Script_autotile_layer_background_randomize_borders, out, name);
    Call(qvl_Script_autotile_layer_background_randomize, out, name);
    Call(qvl_Script_autotile_layer_background_randomize_borders, out, backName);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_TRUE(IsWarning(line)) << line;
        EXPECT_NE(line.find("Background layer TILES_BG has no tile set"), std::string::npos) << line;
    }
    EXPECT_EQ(Index(bare, 3, 3), 1);
    EXPECT_EQ(Index(back_, 4, 4), 14);  // the back layer was still dressed up
    EXPECT_EQ(Filled(back_), 1);
}

}  // namespace

}  // namespace autotile_background_test
