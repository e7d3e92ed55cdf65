// The room painter: the tiles of solid blocks from their neighbours (corners, edges, interior,
// the room's border, cells beside platforms), the alternative variants and mirroring by tile
// set and rate, fake walls in their own layer, the decorations, grass and vines of surfaces,
// and the platform and slope tiles.
#include <set>

#include "autotile_support.h"
#include "game_assets.h"
#include "support/random.h"

namespace autotile_paint_test {

namespace {

using gametest::AutotileRoomTest;

class AutotilePaintTest : public AutotileRoomTest {
protected:
    void SetUp() override {
        AutotileRoomTest::SetUp();
        if (HasFatalFailure()) return;
        MakeRoom(384, 216);
        main_ = Tilemap(0);
    }
    // A room of the tile set and rate, with the main tilemap read again.
    void Remake(double tileset, double v) {
        MakeRoom(384, 216, tileset, v);
        main_ = Tilemap(0);
    }
    void SetDeco(double entry, const std::vector<double>& first, const std::vector<double>& second) {
        Local out, a, b;
        MakeArray(a, first);
        MakeArray(b, second);
        Call(qvl_Script_autotile_set_deco_list, out, entry, a, b);
    }
    void PaintFakeWallsOnly() {
        Local out, yes;
        AsController(qvl_Script_autotile_room_paint, out, SetBool(yes, true));
    }
    // Every decoration tile of a layer's row, by column (0 where there is none).
    std::vector<double> Decorations(int32_t slot, double y) { return Row(Tilemap(slot), y, 0, 23); }

    static constexpr double kGrass = game_asset::object_o_env_fg_grass;

    double main_ = -1;
};

TEST_F(AutotilePaintTest, SmallBlocksTakeTheirCornersAndEdges) {
    Place(obj::o_Block, 160, 96);        // a lone cell at (10, 6)
    Place(obj::o_Block, 48, 32, 3, 1);   // three cells (3..5, 2)
    Place(obj::o_Block, 224, 48, 6, 4);  // a block of 6 x 4 at (14..19, 3..6)
    Paint();
    EXPECT_EQ(Index(main_, 10, 6), 2);
    EXPECT_FALSE(Mirrored(main_, 10, 6));
    EXPECT_EQ(Row(main_, 2, 3, 5), (std::vector<double>{2, 10, 4}));
    EXPECT_EQ(Row(main_, 3, 14, 19), (std::vector<double>{2, 3, 3, 3, 3, 4}));
    EXPECT_EQ(Row(main_, 4, 14, 19), (std::vector<double>{9, 10, 10, 10, 10, 11}));
    EXPECT_EQ(Row(main_, 5, 14, 19), (std::vector<double>{9, 10, 10, 10, 10, 11}));
    EXPECT_EQ(Row(main_, 6, 14, 19), (std::vector<double>{16, 17, 17, 17, 17, 18}));
    EXPECT_EQ(Filled(main_), 1 + 3 + 24);
}

TEST_F(AutotilePaintTest, AlternativesFollowTheRateExceptOnTheDefaultTileSet) {
    const struct {
        double tileset, v;
        bool alternative;  // every cell but the interior is its tile + 42
    } kCases[] = {{kAltTileset, 0, false}, {kAltTileset, 1, true}, {kAltTileset, 1.5, true}, {kMainTileset, 1, false}};
    const std::vector<std::vector<double>> kRules = {
        {2, 3, 3, 3, 3, 4}, {9, 0, 0, 0, 0, 11}, {9, 0, 0, 0, 0, 11}, {16, 17, 17, 17, 17, 18}};
    const std::set<double> kInterior = {10, 5, 6, 34, 41};
    for (const auto& c : kCases) {
        Remake(c.tileset, c.v);
        Place(obj::o_Block, 224, 48, 6, 4);
        Place(obj::o_Block, 160, 96);
        Paint();
        EXPECT_EQ(Index(main_, 10, 6), c.alternative ? 44 : 2) << c.tileset << " " << c.v;
        bool mirrored = false;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 6; ++i) {
                const double t = Index(main_, 14 + i, 3 + j), rule = kRules[j][i];
                mirrored = mirrored || Mirrored(main_, 14 + i, 3 + j);
                if (rule == 0) {
                    // Interior: the pick, never an alternative; the default set shows 10.
                    if (c.tileset == kMainTileset) {
                        EXPECT_EQ(t, 10);
                    } else {
                        EXPECT_TRUE(kInterior.count(t)) << t;
                    }
                } else {
                    EXPECT_EQ(t, rule + (c.alternative ? 42 : 0)) << i << "," << j;
                }
            }
        }
        if (c.tileset == kMainTileset) {
            EXPECT_FALSE(mirrored);
        }
        Clear(obj::o_Block);
    }
}

TEST_F(AutotilePaintTest, RoomBorderCellsAreNeverInterior) {
    // A block over the whole room and beyond its last half row: 24 x 14 cells.
    Place(obj::o_Block, 0, 0, 24, 14);
    Paint();
    const std::set<double> kPick = {10, 5, 6, 34, 41};
    // The top row has solid left, right and below, but no room above it to show a top: 10.
    for (double x = 1; x < 23; ++x) EXPECT_EQ(Index(main_, x, 0), 10) << x;
    // The bottom row (its centre on the room's edge): solid above and on both sides, a pick.
    for (double x = 1; x < 23; ++x) EXPECT_TRUE(kPick.count(Index(main_, x, 13))) << x;
    // Inside, the interior pick (10 with the default tile set).
    EXPECT_EQ(Index(main_, 12, 6), 10);
    EXPECT_EQ(Filled(main_), 24 * 14);
}

TEST_F(AutotilePaintTest, CellsBesideAPlatformShowIt) {
    Place(obj::o_Block, 160, 96);
    Place(obj::o_Platform, 176, 96);  // on the block's right
    Place(obj::o_Block, 96, 96);
    Place(obj::o_Platform, 80, 96);  // on the block's left
    Paint();
    EXPECT_EQ(Index(main_, 10, 6), 21);
    EXPECT_EQ(Index(main_, 6, 6), 22);
}

TEST_F(AutotilePaintTest, FakeWallsPaintTheirOwnLayerAsIfAllAroundWereSolid) {
    // Ordinary blocks on both sides of a fake wall at (10, 6).
    Place(obj::o_Block, 144, 96);
    Place(obj::o_Block_Fake, 160, 96);
    Place(obj::o_Block, 176, 96);
    // A fake wall opening upward: one cell further left and right, on its own row (the cells
    // beyond it are not solid, so its first cell is a corner too).
    QBObjectBase* wide = Place(obj::o_Block_Fake, 64, 160, 3, 1);
    Local yes;
    Set(wide, "TOP", SetBool(yes, true));
    Paint();
    const double fakes = TilemapNamed("TILES_MAIN_FAKE");
    ASSERT_NE(fakes, -1);
    Local layer, depth, name("TILES_MAIN_FAKE");
    CallBuiltin("layer_get_id", layer, name);
    CallBuiltin("layer_get_depth", depth, layer);
    EXPECT_EQ(depth.Real(), -51);
    // The ordinary blocks take the fake wall for empty space, the wall takes them as solid.
    EXPECT_EQ(Row(main_, 6, 9, 11), (std::vector<double>{2, 0, 2}));
    EXPECT_EQ(Index(fakes, 10, 6), 10);
    EXPECT_EQ(Row(fakes, 10, 3, 7), (std::vector<double>{2, 2, 10, 4, 4}));
    EXPECT_EQ(Filled(fakes), 6);
    EXPECT_EQ(Filled(Tilemap(1)) + Filled(Tilemap(2)), 0);
}

TEST_F(AutotilePaintTest, BrokenFakeWallGoesAndTheCachedModePaintsOnlyFakeWalls) {
    Local out, id(3.0);
    Call(qvl_Script_default_set_file, out);  // every event flag -1
    QBObjectBase* broken = Place(obj::o_Block_Fake, 160, 96);
    Set(broken, "FLAG_ID", id);
    QBObjectBase* standing = Place(obj::o_Block_Fake, 96, 96);
    Set(standing, "FLAG_ID", Local(4.0));
    Place(obj::o_Block, 32, 96);
    Call(qvl_Script_flag_set, out, 10.0, 3.0, 1.0);
    PaintFakeWallsOnly();
    room_->RemoveMarkedInstances(false);
    const double fakes = TilemapNamed("TILES_MAIN_FAKE");
    EXPECT_EQ(Index(fakes, 6, 6), 2);
    EXPECT_EQ(Index(fakes, 10, 6), 0);
    EXPECT_EQ(Count(obj::o_Block_Fake), 1);
    EXPECT_EQ(Filled(main_), 0);
    EXPECT_EQ(Filled(fakes), 1);
}

TEST_F(AutotilePaintTest, CachedModeWithoutFakeWallsWritesNothing) {
    Place(obj::o_Block, 32, 96, 4, 2);
    Place(obj::o_Platform, 160, 96, 3, 1);
    PaintFakeWallsOnly();
    EXPECT_EQ(TilemapNamed("TILES_MAIN_FAKE"), -1);
    EXPECT_EQ(Filled(main_), 0);
}

// The decoration lists at [[0], [0]] show nothing, yet plain top cells still get their grass.
TEST_F(AutotilePaintTest, EmptyDecorationListsShowNothingButGrassGrows) {
    Remake(kAltTileset, 0);
    Place(obj::o_Block, 32, 160, 6, 2);  // top row (2..7, 10): 4 top surfaces between corners
    Paint();
    EXPECT_EQ(Filled(Tilemap(1)) + Filled(Tilemap(2)), 0);
    EXPECT_EQ(Count(kGrass), 4);
    EXPECT_EQ(Count(obj::o_env_Vines), 0);  // plain bottom cells never get vines
}

// No decoration repeats the one placed before it on its layer. Each decoration draws a tile
// for both layers until neither repeats, at most 16 times: lists of four drawable tiles (the
// last of five is practically never drawn) leave a chance of about 2 in a million that the
// draw gives up, so a repeat here is the painter's fault, not the roll's.
TEST_F(AutotilePaintTest, SuccessiveDecorationsNeverShareATile) {
    for (int seed = 1; seed <= 5; ++seed) {
        Seed(seed);
        Remake(kAltTileset, 1);
        SetDeco(0, {4, 5, 6, 7, 8}, {4, 5, 6, 7, 8});
        SetDeco(1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
        Place(obj::o_Block, 0, 160, 24, 2);
        Paint();
        // Decorations stand in row 9 of one layer or the other, in the order they were placed.
        const std::vector<double> fg = Decorations(1, 9), bg = Decorations(2, 9);
        std::vector<std::pair<int32_t, double>> placed;  // (layer, tile)
        for (size_t x = 0; x < fg.size(); ++x) {
            ASSERT_FALSE(fg[x] != 0 && bg[x] != 0) << x;
            if (fg[x] != 0) placed.push_back({1, fg[x]});
            if (bg[x] != 0) placed.push_back({2, bg[x]});
        }
        ASSERT_GE(placed.size(), 6u) << seed;
        for (size_t k = 1; k < placed.size(); ++k) {
            if (placed[k].first == placed[k - 1].first) {
                EXPECT_NE(placed[k].second, placed[k - 1].second) << seed << ": decoration " << k;
            }
        }
        Clear(obj::o_Block);
    }
}

// A list that can only give one tile would repeat it forever: the draw gives up and the tile
// is placed again.
TEST_F(AutotilePaintTest, DecorationDrawGivesUpOnAListOfOneRepeatingTile) {
    Remake(kAltTileset, 1);
    SetDeco(0, {0}, {0});
    SetDeco(1, {5}, {5});
    Place(obj::o_Block, 0, 160, 24, 2);
    Paint();
    const std::vector<double> fg = Decorations(1, 9);
    const auto fives = std::count(fg.begin(), fg.end(), 5.0);
    EXPECT_GE(fives, 2);
    EXPECT_EQ(fives + std::count(fg.begin(), fg.end(), 0.0), static_cast<long>(fg.size()));
}

TEST_F(AutotilePaintTest, SurfacesUnderWaterOrAFakeWallAndUnderOvergrownCells) {
    Remake(kAltTileset, 1);
    SetDeco(0, {1, 2, 3}, {1, 2, 3});
    SetDeco(1, {4, 5, 6}, {4, 5, 6});
    Place(obj::o_Block, 0, 160, 12, 2);         // its top row under water
    Place(obj::o_Block_Water, 0, 144, 12, 1);
    Place(obj::o_Block, 224, 160, 10, 2);       // its top row under a fake wall
    Place(obj::o_Block_Fake, 224, 144, 10, 1);
    Place(obj::o_Block, 0, 16, 24, 2);          // a ceiling: bottom surfaces in row 2
    Paint();
    // Under water every decoration goes to the background layer.
    const std::vector<double> fg = Decorations(1, 9), bg = Decorations(2, 9);
    int behind = 0;
    for (int x = 1; x < 11; ++x) {
        EXPECT_EQ(fg[x], 0) << x;
        behind += bg[x] != 0;
    }
    EXPECT_GE(behind, 3);
    // Under the fake wall: neither decorations nor grass.
    for (int x = 15; x < 23; ++x) EXPECT_EQ(fg[x] + bg[x], 0) << x;
    for (const auto& [x, y] : Positions(kGrass)) {
        if (y > 100) {
            EXPECT_LT(x, 224) << x;  // grass of the two lower blocks
        }
    }
    // Overgrown bottom cells grow vines two thirds of the time: the ceiling has 22 between
    // its corners.
    int vines = 0;
    for (const auto& [x, y] : Positions(obj::o_env_Vines)) vines += y < 100;
    EXPECT_GE(vines, 6);
    EXPECT_LE(vines, 22);
}

TEST_F(AutotilePaintTest, DefaultTileSetGrowsNoGrass) {
    Remake(kMainTileset, 0);
    Place(obj::o_Block, 32, 160, 6, 2);
    Paint();
    EXPECT_EQ(Count(kGrass), 0);
}

TEST_F(AutotilePaintTest, PlatformsHaveEndsWhereNoBlockTouchesThem) {
    const struct {
        double v, blockLeft, blockRight, width;
        std::vector<double> tiles;
    } kCases[] = {
        {0, false, false, 4, {23, 24, 24, 25}}, {1, false, false, 4, {65, 66, 66, 67}},
        {0, true, false, 4, {24, 24, 24, 25}},  {0, false, true, 4, {23, 24, 24, 24}},
        {0, false, false, 2, {23, 25}},         {0, true, false, 1, {25}},
        {0, false, true, 1, {23}},              {0, true, true, 1, {25}},
        {0, false, false, 1, {1}},              {1, false, false, 1, {43}},
    };
    for (const auto& c : kCases) {
        Remake(kAltTileset, c.v);
        Place(obj::o_Platform, 160, 96, c.width, 1);
        if (c.blockLeft) Place(obj::o_Block, 144, 96);
        if (c.blockRight) Place(obj::o_Block, 160 + 16 * c.width, 96);
        Paint();
        EXPECT_EQ(Row(main_, 6, 10, 9 + c.width), c.tiles) << c.v << " " << c.blockLeft << c.blockRight << c.width;
        Clear(obj::o_Block);
        Clear(obj::o_Platform);
    }
    // A moving platform makes its own tiles.
    Remake(kAltTileset, 0);
    Place(static_cast<double>(game_asset::object_o_Platform_Moving), 160, 96, 4, 1);
    Paint();
    EXPECT_EQ(Filled(main_), 0);
}

TEST_F(AutotilePaintTest, SlopesPaintTheirTilesWhereTheyStand) {
    const struct {
        double object, first;
        double dx, dy;  // where the second tile goes (none when both are 0)
        double step;    // the second tile is the first + step
    } kCases[] = {
        {obj::o_Slope45_TL, 8, 0, 0, 0},     {obj::o_Slope45_TR, 7, 0, 0, 0},
        {obj::o_SlopeLong_CL, 15, 0, 0, 0},  {obj::o_SlopeLong_CR, 14, 0, 0, 0},
        {obj::o_SlopeLong_TL, 30, 1, 0, 1},  {obj::o_SlopeLong_TR, 28, 1, 0, 1},
        {obj::o_SlopeLong_BL, 37, 1, 0, 1},  {obj::o_SlopeLong_BR, 35, 1, 0, 1},
        {obj::o_SlopeVeryLong_L, 33, 0, 1, 7}, {obj::o_SlopeVeryLong_R, 32, 0, 1, 7},
    };
    for (const double v : {0.0, 1.0}) {
        for (const auto& c : kCases) {
            Remake(kAltTileset, v);
            Place(c.object, 160, 96);
            Paint();
            const double first = c.first + 42 * v;
            EXPECT_EQ(Index(main_, 10, 6), first) << c.object << " " << v;
            if (c.step != 0) {
                EXPECT_EQ(Index(main_, 10 + c.dx, 6 + c.dy), first + c.step) << c.object << " " << v;
            }
            EXPECT_EQ(Filled(main_), c.step != 0 ? 2 : 1) << c.object;
            Clear(c.object);
        }
    }
    // A slope that paints no tile.
    Remake(kAltTileset, 0);
    QBObjectBase* hidden = Place(obj::o_SlopeLong_TL, 160, 96);
    Local no;
    Set(hidden, "DRAW_TILE", SetBool(no, false));
    Paint();
    EXPECT_EQ(Filled(main_), 0);
}

// The choice between a tile and its alternative takes neither when its second draw falls
// within the comparison margin of the sum (about once in 10^5 cells). With the margin widened
// the generator's state before such a choice is found quickly; a lone block's cell and a
// slope draw exactly those two numbers from it, and keep their base tiles: no hole in the
// wall, and no slope whose second cell turned into tile 1.
TEST_F(AutotilePaintTest, ChoiceTakingNeitherTileKeepsTheBaseTile) {
    Local out, epsilon, wide(0.1), tiles, rates, chosen;
    CallBuiltin("math_get_epsilon", epsilon);
    CallBuiltin("math_set_epsilon", out, wide);
    MakeArray(tiles, {2, 44});
    MakeArray(rates, {0.5, 0.5});
    RandomState before{};
    bool found = false;
    for (int i = 0; i < 10000 && !found; ++i) {
        Random_SaveState(&before);
        Call(qvl_Script_autotile_get_tile_index, chosen, tiles, rates);
        found = chosen.Real() == 0;
    }
    ASSERT_TRUE(found);

    Remake(kAltTileset, 0.5);
    Place(obj::o_Block, 160, 96);
    Random_RestoreState(&before);
    Paint();
    EXPECT_EQ(Index(main_, 10, 6), 2);

    Remake(kAltTileset, 0.5);
    Clear(obj::o_Block);
    Place(obj::o_SlopeLong_TL, 64, 128);
    Random_RestoreState(&before);
    Paint();
    EXPECT_EQ(Row(main_, 8, 4, 5), (std::vector<double>{30, 31}));
    CallBuiltin("math_set_epsilon", out, epsilon);
}

}  // namespace

}  // namespace autotile_paint_test
