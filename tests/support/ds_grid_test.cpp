// Grids: sizing and resizing, cell updates on cells, rectangles, disks and regions of
// grids, statistics, searches, sorting, shuffling and the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "function/array_test_support.h"
#include "support/ds_grid.h"
#include "support/random.h"

namespace ds_grid_test {

namespace {

using arrtest::Num;
using arrtest::Pool;
using arrtest::Result;
using arrtest::Str;
using arrtest::Text;

// DebugChecks, the comparison precision and the error state are global, so each is put back after
// every test. Error state is also cleared before a test, in case something that ran earlier left
// an error behind.
class DsGridTest : public ::testing::Test {
protected:
    void SetUp() override { Error_ResetStateForTest(); }
    void TearDown() override {
        DsGrids_ResetForTest();
        DebugChecks = true;
        DsPrecision_Set(1e-08);
        Error_ResetStateForTest();
    }
};

// The grid's cells as text, row by row: "a b c|d e f".
std::string Rows(const CDS_Grid& grid) {
    // Separators go before each item except the first, so the text has none at either end and can
    // be compared whole.
    std::string out;
    for (int32_t y = 0; y < grid.GetHeight(); ++y) {
        if (y > 0) out += "|";
        for (int32_t x = 0; x < grid.GetWidth(); ++x) {
            if (x > 0) out += " ";
            out += Text(*grid.Cell(x, y));
        }
    }
    return out;
}

// A grid filled with x + 10 y.
void FillIndexed(CDS_Grid* grid) {
    // Up to a width of 10 each value names its own cell: 21 can only have come from x 1, y 2. A
    // misplaced cell therefore shows in the text of the rows.
    for (int32_t y = 0; y < grid->GetHeight(); ++y) {
        for (int32_t x = 0; x < grid->GetWidth(); ++x) {
            RValue v = Num(x + 10 * y);
            grid->Set(x, y, &v);
        }
    }
}

TEST_F(DsGridTest, SizesAndResizeKeepOverlap) {
    CDS_Grid grid(3, 2);
    EXPECT_EQ(Rows(grid), "0 0 0|0 0 0");
    // Cells lie in one block row by row: x 2, y 1 in a grid 3 wide is 2 + 1 * 3 = 5 places after
    // the first.
    EXPECT_EQ(grid.Cell(2, 1), grid.Cell(0, 0) + 5);
    EXPECT_EQ(grid.Cell(3, 0), nullptr);
    EXPECT_EQ(grid.Cell(-1, 0), nullptr);

    // A grid without cells still remembers the size that is not 0.
    CDS_Grid flat(0, 5);
    EXPECT_EQ(flat.GetWidth(), 0);
    EXPECT_EQ(flat.GetHeight(), 5);
    EXPECT_EQ(flat.Cell(0, 0), nullptr);

    CDS_Grid square(3, 3);
    FillIndexed(&square);
    // Going from 3 x 3 to 2 x 4 drops column 2 and adds row 3. Kept cells stay at their x and y
    // although the row length changed, and new cells read as 0.
    ASSERT_TRUE(square.Resize(2, 4));
    EXPECT_EQ(Rows(square), "0 1|10 11|20 21|0 0");
}

TEST_F(DsGridTest, SizesWhoseProductOverflowsAreRefused) {
    CDS_Grid huge(65536, 65536);  // 2^32 cells: would wrap a 32-bit product to 0
    // A constructor has no result to report a refusal with, so the refused grid is left with both
    // sizes 0.
    EXPECT_EQ(huge.GetWidth(), 0);
    EXPECT_EQ(huge.GetHeight(), 0);
    CDS_Grid grid(2, 2);
    FillIndexed(&grid);
    EXPECT_FALSE(grid.Resize(INT32_MAX, INT32_MAX));
    EXPECT_FALSE(grid.Resize(1 << 14, 1 << 13));  // 2^27 cells: past the limit
    // Neither refused resize may have touched the cells or the size.
    EXPECT_EQ(Rows(grid), "0 1|10 11");
    // A negative size means no cells at all, so the huge other size does not count against the
    // limit.
    EXPECT_TRUE(DsGrid_SizeAllowed(-5, 1 << 30));
}

TEST_F(DsGridTest, CellUpdateRules) {
    Pool pool;
    struct Case {
        const char* name;
        int32_t op;
        RValue cell;
        RValue value;
        const char* expected;
    };
    // Adding joins two strings and sums two numbers, with true counting as 1; when one side is a
    // string and the other a number, the new value replaces the cell. Multiplying with a string on
    // either side leaves the cell as it is, and so does an operation number that is not known.
    const Case cases[] = {
        {"string + string", GRID_OP_ADD, Str(pool, "ab"), Str(pool, "cd"), "abcd"},
        {"string + real", GRID_OP_ADD, Str(pool, "ab"), Num(5), "5"},
        {"real + string", GRID_OP_ADD, Num(5), Str(pool, "x"), "x"},
        {"bool + real", GRID_OP_ADD, arrtest::BoolValue(true), Num(1), "2"},
        {"real * string", GRID_OP_MULTIPLY, Num(3), Str(pool, "x"), "3"},
        {"string * real", GRID_OP_MULTIPLY, Str(pool, "y"), Num(3), "y"},
        {"real * real", GRID_OP_MULTIPLY, Num(3), Num(4), "12"},
        {"set", GRID_OP_SET, Num(3), Str(pool, "z"), "z"},
        {"unknown op", 9, Num(3), Num(4), "3"},
    };
    for (const Case& c : cases) {
        // The update works in place, so it gets a copy of the cell and the case table stays as
        // written.
        Result cell;
        Value_Copy(&cell.v, &c.cell);
        GridCell_Apply(c.op, &cell.v, &c.value);
        EXPECT_EQ(Text(cell.v), c.expected) << c.name;
    }
}

TEST_F(DsGridTest, LongConcatenationHasNoFixedLimit) {
    Pool pool;
    // Joining two strings of 3,000 characters must give all 6,000; a fixed buffer for the joined
    // text would cut it short or overrun.
    const std::string half(3000, 'q');
    Result cell;
    Value_InitString(&cell.v, half.c_str());
    RValue more = Str(pool, half.c_str());
    GridCell_Apply(GRID_OP_ADD, &cell.v, &more);
    EXPECT_EQ(Text(cell.v), half + half);
}

TEST_F(DsGridTest, ApplyAtOutsidePrintsAndChangesNothing) {
    CDS_Grid grid(2, 2);
    RValue five = Num(5);
    Console_BeginCapture();
    // The 7 is only the grid number to print in the message; this local grid is not in any table
    // under it.
    grid.ApplyAt(7, GRID_OP_ADD, 2, 0, &five);
    grid.ApplyAt(7, GRID_OP_ADD, 1, 1, &five);
    EXPECT_EQ(Console_EndCapture(), "Grid 7, index out of bounds writing [2,0] - size is [2,2]\n");
    EXPECT_EQ(Rows(grid), "0 0|0 5");
}

TEST_F(DsGridTest, RegionsTakeCornersInAnyOrderAndClip) {
    CDS_Grid grid(3, 3);
    RValue one = Num(1);
    // The corners come reversed and lie outside on every side. Put in order and clipped they are
    // (0,0) to (2,2), the whole grid.
    grid.ApplyRegion(GRID_OP_SET, 5, 5, -1, -1, &one);
    EXPECT_EQ(Rows(grid), "1 1 1|1 1 1|1 1 1");
    RValue two = Num(2);
    // Corners (2,0) and (1,1) span x 1 to 2 and y 0 to 1, so four cells go from 1 to 3.
    grid.ApplyRegion(GRID_OP_ADD, 2, 0, 1, 1, &two);
    EXPECT_EQ(Rows(grid), "1 3 3|1 3 3|1 1 1");
    // The x range ends far left of the grid while the y range does cross it, so nothing may be
    // doubled. Sizes this close to the lowest integer would also overflow if a width or offset
    // were computed carelessly in 32 bits.
    grid.ApplyRegion(GRID_OP_MULTIPLY, INT32_MIN, INT32_MIN, INT32_MIN + 1, 5, &two);
    EXPECT_EQ(Rows(grid), "1 3 3|1 3 3|1 1 1");  // entirely outside
}

TEST_F(DsGridTest, DisksCoverCellsWithinTheRadius) {
    struct Case {
        double cx, cy, r;
        const char* expected;
    };
    // A cell belongs to the disk when its x, y point is at most r from the centre. Radius 1 takes
    // the four direct neighbours, at exactly 1, but not the diagonals at about 1.41. Around (1.5,
    // 1.5) the nearest points are about 0.71 away, so radius 0.5 takes none. A negative radius or
    // a NaN centre covers nothing, and a huge radius is clipped to the grid.
    const Case cases[] = {
        {1, 1, 1, "0 1 0|1 1 1|0 1 0"},       {1, 1, 0, "0 0 0|0 1 0|0 0 0"},
        {1.5, 1.5, 0.5, "0 0 0|0 0 0|0 0 0"}, {1, 1, -1, "0 0 0|0 0 0|0 0 0"},
        {10, 10, 2, "0 0 0|0 0 0|0 0 0"},     {std::nan(""), 1, 1, "0 0 0|0 0 0|0 0 0"},
        {0, 0, 1e9, "1 1 1|1 1 1|1 1 1"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(3, 3);
        RValue one = Num(1);
        grid.ApplyDisk(GRID_OP_SET, c.cx, c.cy, c.r, &one);
        EXPECT_EQ(Rows(grid), c.expected) << c.cx << "," << c.cy << " r " << c.r;
    }
}

TEST_F(DsGridTest, GridRegionOntoItselfMovesLikeABlock) {
    struct Case {
        int32_t x1, y1, x2, y2, x, y;
    };
    // A plain left-to-right copy would overwrite cells before they are read. In the first case row
    // 0, "0 1 2 3", must become "0 0 1 2", not "0 0 0 0".
    const Case cases[] = {
        {0, 0, 2, 2, 1, 0},   // one column right
        {1, 1, 3, 3, 0, 0},   // up and left
        {0, 0, 3, 3, 1, 1},   // down and right
        {0, 0, 3, 3, -1, 0},  // destination left of the grid: first source column skipped
        {3, 3, 0, 0, 2, -2},  // corners reversed, destination above the grid
    };
    for (const Case& c : cases) {
        CDS_Grid self(4, 4);
        FillIndexed(&self);
        CDS_Grid separate(4, 4);
        FillIndexed(&separate);
        CDS_Grid source(4, 4);
        FillIndexed(&source);
        self.ApplyGridRegion(GRID_OP_SET, &self, c.x1, c.y1, c.x2, c.y2, c.x, c.y);
        // The reference result comes from a source that is never written to, so it cannot suffer
        // from overlap.
        separate.ApplyGridRegion(GRID_OP_SET, &source, c.x1, c.y1, c.x2, c.y2, c.x, c.y);
        EXPECT_EQ(Rows(self), Rows(separate)) << c.x << "," << c.y;
    }
    CDS_Grid target(4, 1);
    CDS_Grid source(4, 1);
    FillIndexed(&source);
    // Source column 0 would land at x -1 and is skipped; columns 1 to 3 land at 0 to 2, and the
    // last target cell keeps its 0.
    target.ApplyGridRegion(GRID_OP_SET, &source, 0, 0, 3, 0, -1, 0);
    EXPECT_EQ(Rows(target), "1 2 3 0");
    CDS_Grid added(4, 1);
    FillIndexed(&added);
    // The operation applies to region copies too: each cell gets the source cell added, so 3
    // becomes 3 + 3 = 6.
    added.ApplyGridRegion(GRID_OP_ADD, &source, 0, 0, 3, 0, 0, 0);
    EXPECT_EQ(Rows(added), "0 2 4 6");
}

TEST_F(DsGridTest, ExtremesWarnAboutMixedKindsOnlyWithDebugChecks) {
    Pool pool;
    CDS_Grid grid(1, 3);
    RValue three = Num(3);
    RValue a = Str(pool, "a");
    RValue seven = Num(7);
    grid.Set(0, 0, &three);
    grid.Set(0, 1, &a);
    grid.Set(0, 2, &seven);
    Result max;
    Console_BeginCapture();
    grid.GetMax(&max.v, 0, 0, 0, 2);
    // The area holds two numbers and a string, and the warning comes once per call, not once per
    // mixed pair.
    EXPECT_EQ(Console_EndCapture(),
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    Result expectedMax;
    {
        // The greatest by the comparison rules, whatever kind it is.
        const RValue* best = grid.Cell(0, 0);
        // The expected cell is picked with the same comparison the grid values are ordered by, so
        // the test does not fix how numbers and strings rank.
        for (int y = 1; y < 3; ++y) {
            if (DsValue_Compare(best, grid.Cell(0, y)) < 0) best = grid.Cell(0, y);
        }
        Value_Copy(&expectedMax.v, best);
    }
    EXPECT_EQ(Text(max.v), Text(expectedMax.v));
    DebugChecks = false;
    Result min;
    Console_BeginCapture();
    grid.GetMin(&min.v, 0, 0, 0, 2);
    // Radius 1 around (0,1) covers all three cells, so the disk meets the same mix of kinds.
    grid.GetDiskMin(&min.v, 0, 1, 1);
    EXPECT_EQ(Console_EndCapture(), "");
    DebugChecks = true;
    Console_BeginCapture();
    grid.GetDiskMin(&min.v, 0, 1, 1);
    EXPECT_EQ(Console_EndCapture(),
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    // An empty area leaves the result untouched.
    Result untouched;
    // 42 is a marker that no cell holds; finding it afterwards shows that the result was not
    // written.
    Value_SetReal(&untouched.v, 42);
    grid.GetMax(&untouched.v, 5, 5, 6, 6);
    EXPECT_EQ(untouched.v.real, 42);
}

TEST_F(DsGridTest, MeanSkipsNonRealsAndSumRaisesOnThem) {
    Pool pool;
    CDS_Grid grid(3, 1);
    RValue one = Num(1);
    RValue two = Num(2);
    RValue x = Str(pool, "x");
    grid.Set(0, 0, &one);
    grid.Set(1, 0, &two);
    grid.Set(2, 0, &x);
    Result r;
    // The string counts neither in the sum nor in the number of cells: (1 + 2) / 2 is 1.5, where
    // dividing by three cells would give 1.
    grid.GetMean(&r.v, 0, 0, 2, 0);
    EXPECT_EQ(r.v.real, 1.5);
    // This disk also takes in the string cell, yet it skips it, while the rectangle sum below
    // raises an error on the same cells.
    grid.GetDiskSum(&r.v, 1, 0, 1);
    EXPECT_EQ(r.v.real, 3);
    grid.GetDiskMean(&r.v, 1, 0, 1);
    EXPECT_EQ(r.v.real, 1.5);
    // The marker -1 tells a result left alone from one that was set before the error was raised.
    Value_SetReal(&r.v, -1);
    const std::string error = arrtest::ErrorOf([&] { grid.GetSum(&r.v, 0, 0, 2, 0); });
    EXPECT_NE(error, "<no error>");
    EXPECT_EQ(r.v.real, -1);  // abandoned
    grid.GetSum(&r.v, 0, 0, 1, 0);
    EXPECT_EQ(r.v.real, 3);
    // An area without cells gives a mean of 0 instead of dividing by zero.
    grid.GetMean(&r.v, 9, 9, 9, 9);
    EXPECT_EQ(r.v.real, 0);
}

// The 4 is stored at (2,0) and (1,3). Going down each column in turn meets (1,3) first; going row
// by row would meet (2,0) first and give x 2 and y 0.
TEST_F(DsGridTest, SearchesReportTheFirstCellInColumnOrder) {
    CDS_Grid grid(3, 4);
    RValue v = Num(4);
    grid.Set(2, 0, &v);
    grid.Set(1, 3, &v);
    Result r;
    grid.ValueX(&r.v, 0, 0, 2, 3, &v);
    EXPECT_EQ(r.v.real, 1);
    grid.ValueY(&r.v, 0, 0, 2, 3, &v);
    EXPECT_EQ(r.v.real, 3);
    grid.ValueExists(&r.v, 2, 0, 2, 3, &v);
    EXPECT_EQ(r.v.real, 1);
    RValue absent = Num(9);
    grid.ValueX(&r.v, 0, 0, 2, 3, &absent);
    // -1 can never be a cell position, so it stands for a value that was not found.
    EXPECT_EQ(r.v.real, -1);
    grid.ValueExists(&r.v, 0, 0, 2, 3, &absent);
    EXPECT_EQ(r.v.real, 0);
    grid.ValueDiskX(&r.v, 2, 0, 0.5, &v);
    EXPECT_EQ(r.v.real, 2);
    // This disk covers only (0,0), (1,0) and (0,1), none of which holds the 4.
    grid.ValueDiskY(&r.v, 0, 0, 1, &v);
    EXPECT_EQ(r.v.real, -1);
    // The centre lies between rows: (1,2) and (1,3) are both 0.5 away, within 0.6, and (1,3) holds
    // the 4.
    grid.ValueDiskExists(&r.v, 1, 2.5, 0.6, &v);
    EXPECT_EQ(r.v.real, 1);
}

TEST_F(DsGridTest, SortReordersWholeRowsAndIgnoresColumnsOutside) {
    Pool pool;
    CDS_Grid grid(2, 3);
    // Each tag belongs to its key, so a sort that moved only the key column would part 5 from "e".
    const double keys[] = {5, 1, 3};
    const char* tags[] = {"e", "a", "c"};
    for (int y = 0; y < 3; ++y) {
        RValue k = Num(keys[y]);
        RValue t = Str(pool, tags[y]);
        grid.Set(0, y, &k);
        grid.Set(1, y, &t);
    }
    grid.Sort(0, 1);
    EXPECT_EQ(Rows(grid), "1 a|3 c|5 e");
    // The sort column may hold strings as well, and a direction of -1 reverses the order.
    grid.Sort(1, -1);
    EXPECT_EQ(Rows(grid), "5 e|3 c|1 a");
    // Columns 2 and -1 do not exist in a grid 2 wide; the rows must keep the descending order made
    // just before.
    grid.Sort(2, 1);
    grid.Sort(-1, 1);
    EXPECT_EQ(Rows(grid), "5 e|3 c|1 a");
}

TEST_F(DsGridTest, ShuffleKeepsEveryValue) {
    // The fixed seed makes the last check repeatable; with a random seed a shuffle could now and
    // then give back the original order.
    Random_SetSeed(12345);
    CDS_Grid grid(4, 3);
    FillIndexed(&grid);
    grid.Shuffle();
    std::vector<double> seen;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) seen.push_back(grid.Cell(x, y)->real);
    }
    std::vector<double> sorted = seen;
    // Sorting a copy shows that no value was lost or doubled, while the unsorted one is kept to
    // show that the order did change.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
    EXPECT_NE(seen, (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
}

TEST_F(DsGridTest, TextHasKnownFormAndRoundTrips) {
    CDS_Grid grid(2, 1);
    RValue five = Num(5);
    RValue undefined = arrtest::Undefined();
    grid.Set(0, 0, &five);
    grid.Set(1, 0, &undefined);
    // The exact text is pinned because a round trip alone would miss a change made to writer and
    // reader together, which would leave texts saved earlier unreadable.
    EXPECT_EQ(grid.WriteToString(), "5B020000020000000100000000000000000000000000144005000000");
    CDS_Grid tall(2, 3);
    FillIndexed(&tall);
    // Starting from another size shows that reading takes the size from the text and not from the
    // grid.
    CDS_Grid back(1, 1);
    ASSERT_TRUE(back.ReadFromString(tall.WriteToString().c_str(), false));
    EXPECT_EQ(Rows(back), Rows(tall));
    // Lowercase digits read the same.
    std::string lower = tall.WriteToString();
    // tolower is undefined for negative values, which a plain char may hold, hence the step
    // through unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CDS_Grid fromLower(1, 1);
    ASSERT_TRUE(fromLower.ReadFromString(lower.c_str(), false));
    EXPECT_EQ(Rows(fromLower), Rows(tall));
}

TEST_F(DsGridTest, RefusedTextsLeaveTheGridAsItWas) {
    CDS_Grid grid(2, 2);
    FillIndexed(&grid);
    const char* refused[] = {
        "5C02000001000000010000000000000000000000",  // version 604
        "5B020000FFFF0000FFFF000000000000",          // 65535 x 65535 cells: past the limit
        "5B020000000001000000010000000000",          // 2^32 cells: would wrap to 0
        "5B02000010000000100000000000000000000000",  // 256 cells, one record
    };
    // The same grid takes every text in turn and is checked after each, so a refused read that had
    // already resized or overwritten it would be caught at the text that did it.
    for (const char* text : refused) {
        EXPECT_FALSE(grid.ReadFromString(text, false)) << text;
        EXPECT_EQ(Rows(grid), "0 1|10 11") << text;
    }
    // A grid with no cells keeps the sizes the text gives.
    ASSERT_TRUE(grid.ReadFromString("5B0200000000000005000000", false));
    EXPECT_EQ(grid.GetWidth(), 0);
    EXPECT_EQ(grid.GetHeight(), 5);
}

TEST_F(DsGridTest, StoringAnArrayMakesTheProxy) {
    Pool pool;
    CDS_Grid grid(2, 2);
    RValue s = Str(pool, "s");
    grid.Set(0, 0, &s);
    RValue n = Num(1);
    // Strings and numbers alone must not make a proxy; only the array stored further down does.
    grid.ApplyRegion(GRID_OP_SET, 0, 0, 1, 0, &n);
    EXPECT_EQ(grid.Proxy(), nullptr);
    RValue array = arrtest::Numbers(pool, {1});
    grid.Set(1, 1, &array);
    EXPECT_NE(grid.Proxy(), nullptr);
    CDS_Grid copy(1, 1);
    // Copying brings an array into a grid that had none, so the copy needs a proxy as well, and it
    // takes over the source's size along with its cells.
    copy.Copy(&grid);
    EXPECT_NE(copy.Proxy(), nullptr);
    EXPECT_EQ(Rows(copy), Rows(grid));
}

}  // namespace

}  // namespace ds_grid_test
