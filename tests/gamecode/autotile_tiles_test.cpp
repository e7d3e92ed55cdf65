// The autotiler's tile writing and tile choice: the one cell writer (the room's bound, filled
// cells, mirror and flip bits kept), the weighted choice among candidates, a cell's rate pair,
// and the alternative-tile grid rebuilt for a room (its size, water, and its cone patches
// checked against the cone they must make).
#include <algorithm>
#include <cmath>
#include <set>

#include "autotile_support.h"

namespace autotile_tiles_test {

namespace {

using gametest::AutotileRoomTest;

class AutotileTilesTest : public AutotileRoomTest {
protected:
    static std::vector<double> Numbers(const Local& array) {
        std::vector<double> numbers;
        if (Value_Kind(&array.v) != VALUE_ARRAY) return numbers;
        for (int32_t i = 0; i < array.v.arr->length; ++i) numbers.push_back(Value_AsReal(&array.v.arr->elements[i]));
        return numbers;
    }
    double Choose(const std::vector<double>& tiles, const std::vector<double>& rates) {
        Local t, r, out;
        MakeArray(t, tiles);
        MakeArray(r, rates);
        Call(qvl_Script_autotile_get_tile_index, out, t, r);
        return out.Real();
    }
    // The grid's cells, column by column.
    std::vector<std::vector<double>> Grid() {
        Local grid, w, h;
        State("tilemap_alt_grid", grid);
        CallBuiltin("ds_grid_width", w, grid);
        CallBuiltin("ds_grid_height", h, grid);
        std::vector<std::vector<double>> cells(static_cast<size_t>(w.Real()),
                                               std::vector<double>(static_cast<size_t>(h.Real())));
        for (size_t x = 0; x < cells.size(); ++x)
            for (size_t y = 0; y < cells[x].size(); ++y) {
                Local v;
                CallBuiltin("ds_grid_get", v, grid, static_cast<double>(x), static_cast<double>(y));
                cells[x][y] = v.Real();
            }
        return cells;
    }
    void SetAltGrid(double rate) {
        Local out;
        Call(qvl_Script_autotile_room_set_alt_grid, out, rate);
    }
};

TEST_F(AutotileTilesTest, CellWriterKeepsToTheRoomAndLeavesFilledCellsWhenAsked) {
    MakeRoom(400, 216);
    const double main = Tilemap(0);
    Local out, yes, no;
    SetBool(yes, true);
    SetBool(no, false);
    // The tilemap has 26 columns, the room 25 cells (400 / 16 = 25): column 25 is beyond it.
    const struct {
        double x, y;
        bool written;
    } kCells[] = {{24, 3, true}, {25, 3, false}, {-1, 3, false}, {3, 13, true}, {3, 14, false}, {3, -1, false}};
    for (const auto& c : kCells) {
        Call(qvl_Script_autotile_room_set_tile, out, main, c.x, c.y, 9.0);
        if (c.x >= 0 && c.y >= 0) {
            EXPECT_EQ(Index(main, c.x, c.y), c.written ? 9 : 0) << c.x << "," << c.y;
        }
    }
    EXPECT_EQ(Filled(main), 2);

    Put(main, 1, 1, 12);
    Call(qvl_Script_autotile_room_set_tile, out, main, 1.0, 1.0, 5.0, no);
    EXPECT_EQ(Index(main, 1, 1), 12);  // filled: kept
    Call(qvl_Script_autotile_room_set_tile, out, main, 2.0, 1.0, 5.0, no);
    EXPECT_EQ(Index(main, 2, 1), 5);  // empty: written

    // Mirror and flip are only ever set: rewriting a mirrored cell keeps the bit.
    Call(qvl_Script_autotile_room_set_tile, out, main, 4.0, 1.0, 7.0, yes, yes);
    EXPECT_TRUE(Mirrored(main, 4, 1));
    Call(qvl_Script_autotile_room_set_tile, out, main, 4.0, 1.0, 5.0, yes, no);
    EXPECT_EQ(Index(main, 4, 1), 5);
    EXPECT_TRUE(Mirrored(main, 4, 1));
    Local flip;
    Call(qvl_Script_autotile_room_set_tile, out, main, 6.0, 1.0, 3.0, yes, no, yes);
    CallBuiltin("tile_get_flip", flip, Local(TileAt(main, 6, 1)));
    EXPECT_TRUE(flip.Truthy());
    EXPECT_FALSE(Mirrored(main, 6, 1));
}

TEST_F(AutotileTilesTest, ChoiceWalksTheRunningSumOfTheRates) {
    const struct {
        std::vector<double> tiles, rates;
        std::set<double> results;
    } kCases[] = {
        {{3, 8}, {1, 0}, {3}},
        {{3, 8}, {0, 0}, {0}},
        {{3, 8}, {-0.2, 1.2}, {8}},  // a grid value above 1: always the alternative
        {{3, 8}, {0, 1}, {8}},
        {{3}, {0.5, 0.5}, {3, 0}},   // only as many candidates as both arrays hold
        {{3, 8}, {0.25}, {3, 0}},
    };
    for (const auto& c : kCases) {
        std::set<double> seen;
        for (int i = 0; i < 200; ++i) seen.insert(Choose(c.tiles, c.rates));
        EXPECT_EQ(seen, c.results) << c.rates.front();
    }
    // ([3, 8], [0.25]) takes its one candidate a quarter of the time.
    int threes = 0;
    for (int i = 0; i < 2000; ++i) threes += Choose({3, 8}, {0.25}) == 3;
    EXPECT_NEAR(threes / 2000.0, 0.25, 0.05);
}

TEST_F(AutotileTilesTest, RateOfACellIsItsGridValueAndNothingLeftOrAboveTheRoom) {
    MakeRoom(384, 216);
    Local grid, out;
    State("tilemap_alt_grid", grid);
    CallBuiltin("ds_grid_set", out, grid, 0.0, 2.0, Local(0.75));
    CallBuiltin("ds_grid_set", out, grid, 3.0, 0.0, Local(0.5));
    const struct {
        double x, y;
        std::vector<double> rates;
    } kCases[] = {
        {-8, 40, {0.25, 0.75}},  // -8 div 16 is 0: cell (0, 2)
        {15.9, 47, {0.25, 0.75}},
        {-16, 40, {1, 0}},
        {48, -16, {1, 0}},
        {48, -1, {0.5, 0.5}},
        {100, 100, {1, 0}},  // the grid's own value 0
    };
    for (const auto& c : kCases) {
        Local rates;
        Call(qvl_Script_autotile_get_tile_rate, rates, c.x, c.y);
        EXPECT_EQ(Numbers(rates), c.rates) << c.x << "," << c.y;
    }
}

TEST_F(AutotileTilesTest, GridTakesTheBaseRateAndMoreOverWater) {
    MakeRoom(384, 216);
    Local out, base(0.1);
    Call(qvl_Script_autotile_set_tilemap_alt_grid_rate, out, 0.0, base);
    // Two bodies of water overlapping in cells (5..6, 3); one reaching past the grid.
    Place(obj::o_Block_Water, 48, 48, 4, 1);
    Place(obj::o_Block_Water, 80, 48, 3, 2);
    Place(obj::o_Block_Water, 368, 200, 4, 4);
    SetAltGrid(0);  // patches of strength 0 add nothing
    const auto cells = Grid();
    ASSERT_EQ(cells.size(), 25u);
    ASSERT_EQ(cells[0].size(), 14u);
    for (size_t x = 0; x < 25; ++x) {
        for (size_t y = 0; y < 14; ++y) {
            int waters = 0;
            waters += x >= 3 && x <= 6 && y == 3;
            waters += x >= 5 && x <= 7 && y >= 3 && y <= 4;
            waters += x >= 23 && y >= 12;
            EXPECT_NEAR(cells[x][y], 0.1 + 0.16 * waters, 1e-12) << x << "," << y;
        }
    }
}

// Each patch is a cone: a cell at distance d <= r from its centre gains strength / r for
// every disk radius from ceil(d) to r. The draws come in the order the grid is built with
// (the number of patches, then per patch its centre, radius and strength), so the same seed
// gives the expected grid here.
TEST_F(AutotileTilesTest, PatchesAreOneToFourConesInARoomOfOneScreen) {
    MakeRoom(384, 216);
    Local out, base(0.2);
    Call(qvl_Script_autotile_set_tilemap_alt_grid_rate, out, 0.0, base);
    const double w = 25, h = 14, rate = 0.4;
    std::set<int> counts;
    for (int seed = 1; seed <= 40; ++seed) {
        Seed(seed);
        SetAltGrid(rate);
        const auto cells = Grid();

        Seed(seed);
        std::vector<std::vector<double>> expected(25, std::vector<double>(14, 0.2));
        Local n;
        Call(qvl_Script_irand, n, std::floor((w + h) / 16) + 1);
        const int count = 1 + static_cast<int>(n.Real());
        counts.insert(count);
        for (int p = 0; p < count; ++p) {
            Local cx, cy, r, strength;
            Call(qvl_Script_irand, cx, w - 1);
            Call(qvl_Script_irand, cy, h - 1);
            Call(qvl_Script_irand, r, 2.0, 16.0);
            Call(qvl_Script_rand, strength, rate, 1.0);
            ASSERT_GE(strength.Real(), rate);
            for (int x = 0; x < 25; ++x)
                for (int y = 0; y < 14; ++y) {
                    const double d = std::sqrt(std::pow(x - cx.Real(), 2) + std::pow(y - cy.Real(), 2));
                    if (d <= r.Real())
                        expected[x][y] += strength.Real() / r.Real() * (r.Real() - std::ceil(d) + 1);
                }
        }
        for (int x = 0; x < 25; ++x)
            for (int y = 0; y < 14; ++y) ASSERT_NEAR(cells[x][y], expected[x][y], 1e-9) << seed << ": " << x << "," << y;
    }
    EXPECT_EQ(*counts.begin(), 1);
    EXPECT_EQ(*counts.rbegin(), 4);
}

TEST_F(AutotileTilesTest, IrandDrawsWholeNumbersBetweenTheRoundedBoundsInEitherOrder) {
    const struct {
        double a, b, low, high;
    } kCases[] = {{3, 0, 0, 3}, {2, 16, 2, 16}, {16, 2, 2, 16}, {2.6, 4.4, 3, 4}, {-1.5, 1, -2, 1}};
    for (const auto& c : kCases) {
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            Local v;
            Call(qvl_Script_irand, v, c.a, c.b);
            seen.insert(v.Real());
        }
        EXPECT_EQ(*seen.begin(), c.low) << c.a << "," << c.b;
        EXPECT_EQ(*seen.rbegin(), c.high) << c.a << "," << c.b;
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.a << "," << c.b;
    }
    Local v;
    Call(qvl_Script_irand, v, 0.4);
    EXPECT_EQ(v.Real(), 0);  // b defaults to 0
}

}  // namespace

}  // namespace autotile_tiles_test
