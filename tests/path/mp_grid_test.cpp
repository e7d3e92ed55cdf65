// Motion-planning grids: the table's slots and size checks, cells and rectangles, blocking by
// instance, and the route search with and without diagonals.
#include "path/mp_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "function/collision_scene.h"
#include "path/path.h"

namespace mp_grid_test {

namespace {

using scenetest::MakeBoxSprite;
using scenetest::SceneTest;

class MPGridTest : public ::testing::Test {
protected:
    void SetUp() override { MPGrid_FreeAll(); }
    void TearDown() override { MPGrid_FreeAll(); }

    // A new grid at (left, top) with square cells; fails the test when refused.
    static CGrid* Make(int32_t columns, int32_t rows, int32_t cell, int32_t left = 0, int32_t top = 0) {
        const int32_t id = MPGrid_Create(left, top, columns, rows, cell, cell);
        EXPECT_GE(id, 0);
        return MPGrid_Get(id);
    }
    // Every cell of the grid as (column, row) pairs of the blocked ones.
    static std::vector<std::pair<int32_t, int32_t>> Blocked(const CGrid& grid) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t c = 0; c < grid.Columns(); ++c)
            for (int32_t r = 0; r < grid.Rows(); ++r)
                if (grid.GetCell(c, r) == MP_CELL_BLOCKED) out.emplace_back(c, r);
        return out;
    }
    // True when every cell is 0 or -1 (no search marks left behind).
    static bool OnlyFreeOrBlocked(const CGrid& grid) {
        for (int32_t c = 0; c < grid.Columns(); ++c)
            for (int32_t r = 0; r < grid.Rows(); ++r)
                if (grid.GetCell(c, r) != MP_CELL_FREE && grid.GetCell(c, r) != MP_CELL_BLOCKED) return false;
        return true;
    }
    // The path's control points as (x, y), each checked to carry speed 100.
    static std::vector<std::pair<float, float>> PointsOf(const CPath& path) {
        std::vector<std::pair<float, float>> out;
        for (int32_t i = 0; i < path.GetCount(); ++i) {
            EXPECT_EQ(path.GetPoint(i).speed, 100.0f);
            out.emplace_back(path.GetPoint(i).x, path.GetPoint(i).y);
        }
        return out;
    }
};

using Points = std::vector<std::pair<float, float>>;

TEST_F(MPGridTest, TableSlotsAndSizeChecks) {
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 2);
    MPGrid_Destroy(1);
    MPGrid_Destroy(1);   // an empty slot: nothing
    MPGrid_Destroy(-1);  // outside the table: nothing
    MPGrid_Destroy(99);
    int32_t highest = 0, length = 0;
    EXPECT_EQ(MPGrid_CountLive(&highest, &length), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(MPGrid_Get(1), nullptr);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);  // the first empty slot
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 3);  // then the table grows by one

    // Counts and sizes below 1, and cell counts beyond the cap (including products that
    // overflow 32 bits), are refused without touching the table.
    const struct {
        int32_t columns, rows, w, h;
    } refused[] = {{0, 4, 8, 8},   {4, 0, 8, 8},         {4, 4, 0, 8},         {4, 4, 8, -1},
                   {-3, -3, 8, 8}, {65536, 65536, 1, 1}, {INT32_MAX, 2, 1, 1}, {4097, 4097, 1, 1}};
    for (const auto& c : refused) {
        EXPECT_EQ(MPGrid_Create(0, 0, c.columns, c.rows, c.w, c.h), -1) << c.columns << "x" << c.rows;
    }
    EXPECT_EQ(MPGrid_CountLive(nullptr, &length), 4);
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(MPGrid_SizeAllowed(4096, 4096, 1, 1));

    MPGrid_FreeAll();
    EXPECT_EQ(MPGrid_CountLive(&highest, &length), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(length, 0);
}

TEST_F(MPGridTest, CellsOutsideReadBlockedAndIgnoreWrites) {
    CGrid* grid = Make(3, 2, 16);
    EXPECT_EQ(grid->GetCell(0, 0), MP_CELL_FREE);
    for (auto [c, r] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_EQ(grid->GetCell(c, r), MP_CELL_BLOCKED);
        grid->SetCell(c, r, MP_CELL_BLOCKED);
    }
    EXPECT_TRUE(Blocked(*grid).empty());
    grid->SetCell(2, 1, MP_CELL_BLOCKED);
    EXPECT_EQ(Blocked(*grid), (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
    grid->SetCell(2, 1, MP_CELL_FREE);
    grid->SetCell(0, 0, MP_CELL_BLOCKED);
    grid->ClearAll();
    EXPECT_TRUE(Blocked(*grid).empty());
}

TEST_F(MPGridTest, RectanglesCoverTruncatedCellRanges) {
    // A 4 x 3 grid of 10-pixel cells with its corner at (100, 50).
    const struct {
        int32_t x1, y1, x2, y2;
        std::vector<std::pair<int32_t, int32_t>> blocked;
    } cases[] = {
        {100, 50, 100, 50, {{0, 0}}},                          // one pixel
        {125, 75, 112, 61, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},  // corners in any order
        {91, 41, 95, 45, {{0, 0}}},             // less than a cell before the grid: truncation toward 0
        {80, 50, 89, 50, {}},                   // a whole cell before it: nothing
        {135, 65, 500, 500, {{3, 1}, {3, 2}}},  // clamped at the far side
        {140, 50, 150, 50, {}},                 // starts past the last column
        {INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}},
    };
    CGrid* grid = Make(4, 3, 10, 100, 50);
    for (const auto& c : cases) {
        grid->ClearAll();
        grid->SetRectangle(c.x1, c.y1, c.x2, c.y2, MP_CELL_BLOCKED);
        EXPECT_EQ(Blocked(*grid), c.blocked) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    // A rectangle far past a grid at the lowest coordinates, whose cell numbers do not fit in
    // 32 bits, touches nothing.
    CGrid* far = Make(2, 2, 1, INT32_MIN, INT32_MIN);
    far->SetRectangle(INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1, MP_CELL_BLOCKED);
    EXPECT_TRUE(Blocked(*far).empty());
    far->SetRectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, MP_CELL_BLOCKED);
    EXPECT_EQ(Blocked(*far).size(), 4u);

    // Clearing a rectangle frees only its cells.
    grid->SetRectangle(100, 50, 139, 79, MP_CELL_BLOCKED);
    grid->SetRectangle(100, 50, 119, 59, MP_CELL_FREE);
    EXPECT_EQ(Blocked(*grid).size(), 10u);
    EXPECT_EQ(grid->GetCell(0, 0), MP_CELL_FREE);
    EXPECT_EQ(grid->GetCell(1, 0), MP_CELL_FREE);
}

TEST_F(MPGridTest, RoutesBetweenCellCentres) {
    CPath path;
    // An open 4 x 1 grid of 32-pixel cells: start, centres of cells 1 and 2, goal.
    CGrid* row = Make(4, 1, 32);
    ASSERT_TRUE(row->FindPath(&path, 16, 16, 112, 16, false));
    EXPECT_EQ(PointsOf(path), (Points{{16, 16}, {48, 16}, {80, 16}, {112, 16}}));
    EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT);
    EXPECT_FALSE(path.GetClosed());
    // Start and goal in one cell: the two exact points.
    ASSERT_TRUE(row->FindPath(&path, 3, 4, 30, 31, true));
    EXPECT_EQ(PointsOf(path), (Points{{3, 4}, {30, 31}}));

    // Offset grid, cells 5 x 7: centres use integer halves (2 and 3).
    const int32_t id = MPGrid_Create(10, 20, 3, 1, 5, 7);
    ASSERT_TRUE(MPGrid_Get(id)->FindPath(&path, 10, 20, 24, 26, false));
    EXPECT_EQ(PointsOf(path), (Points{{10, 20}, {17, 23}, {24, 26}}));
    EXPECT_TRUE(OnlyFreeOrBlocked(*MPGrid_Get(id)));
}

TEST_F(MPGridTest, FailuresLeaveGridAndPathAlone) {
    CPath path;
    path.AddPoint(1, 2, 50);
    auto unchanged = [&] {
        EXPECT_EQ(path.GetCount(), 1);
        EXPECT_EQ(path.GetPoint(0).speed, 50.0f);
        EXPECT_EQ(path.GetPoint(0).x, 1.0f);
    };
    // A 3 x 1 grid with the middle blocked: no route, with or without diagonals.
    CGrid* row = Make(3, 1, 32);
    row->SetCell(1, 0, MP_CELL_BLOCKED);
    EXPECT_FALSE(row->FindPath(&path, 16, 16, 80, 16, false));
    EXPECT_FALSE(row->FindPath(&path, 16, 16, 80, 16, true));
    unchanged();
    EXPECT_TRUE(OnlyFreeOrBlocked(*row));
    // Blocked start or goal cell.
    EXPECT_FALSE(row->FindPath(&path, 40, 16, 16, 16, false));
    EXPECT_FALSE(row->FindPath(&path, 16, 16, 40, 16, false));
    // Points on the right or bottom edge (or before the left and top) lie outside.
    CGrid* open = Make(2, 2, 10);
    const std::pair<int32_t, int32_t> outside[] = {{20, 5}, {5, 20}, {-1, 5}, {5, -1}};
    for (auto [x, y] : outside) {
        EXPECT_FALSE(open->FindPath(&path, x, y, 5, 5, false)) << x << "," << y;
        EXPECT_FALSE(open->FindPath(&path, 5, 5, x, y, false)) << x << "," << y;
    }
    unchanged();
    EXPECT_TRUE(open->FindPath(&path, 19, 19, 0, 0, false));
}

TEST_F(MPGridTest, DiagonalsNeedBothSideCellsFree) {
    CPath path;
    CGrid* grid = Make(3, 3, 32);
    // Both cells beside the diagonal blocked: no route at all.
    grid->SetCell(1, 0, MP_CELL_BLOCKED);
    grid->SetCell(0, 1, MP_CELL_BLOCKED);
    EXPECT_FALSE(grid->FindPath(&path, 16, 16, 48, 48, true));
    // One of them blocked: the diagonal is still refused and the route goes round through
    // the centre of cell (0, 1).
    grid->SetCell(0, 1, MP_CELL_FREE);
    ASSERT_TRUE(grid->FindPath(&path, 16, 16, 48, 48, true));
    EXPECT_EQ(PointsOf(path), (Points{{16, 16}, {16, 48}, {48, 48}}));
    EXPECT_TRUE(OnlyFreeOrBlocked(*grid));

    // On an open 4 x 4 grid the route from corner to corner runs along the diagonal.
    CGrid* open = Make(4, 4, 10);
    ASSERT_TRUE(open->FindPath(&path, 0, 0, 39, 39, true));
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {15, 15}, {25, 25}, {39, 39}}));
    // A diagonal is judged by what its side cells held when the search took the cell, not by
    // whether they are blocked: here cells reached earlier refuse the diagonals a shorter route
    // needs, so the route takes 5 steps (6 points) where 4 would do.
    CGrid* bent = Make(3, 4, 10);
    bent->SetCell(0, 3, MP_CELL_BLOCKED);
    bent->SetCell(1, 1, MP_CELL_BLOCKED);
    ASSERT_TRUE(bent->FindPath(&path, 5, 5, 25, 35, true));
    EXPECT_EQ(path.GetCount(), 6);
    // Without diagonals it takes the fewest orthogonal steps (6 steps: 7 points).
    ASSERT_TRUE(open->FindPath(&path, 0, 0, 39, 39, false));
    EXPECT_EQ(path.GetCount(), 7);
}

TEST_F(MPGridTest, ShortestRouteThroughAWall) {
    // A 5 x 5 grid with a wall down column 2 open only at the bottom row.
    CGrid* grid = Make(5, 5, 10);
    grid->SetRectangle(20, 0, 29, 39, MP_CELL_BLOCKED);
    CPath path;
    ASSERT_TRUE(grid->FindPath(&path, 5, 5, 45, 5, false));
    // 4 down, 4 across, 4 up: 12 steps, 13 points, every step one cell, none in the wall.
    ASSERT_EQ(path.GetCount(), 13);
    for (int32_t i = 1; i < path.GetCount(); ++i) {
        const PathPoint& a = path.GetPoint(i - 1);
        const PathPoint& b = path.GetPoint(i);
        EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 10.0f) << i;
        EXPECT_NE(grid->GetCell(static_cast<int32_t>(b.x) / 10, static_cast<int32_t>(b.y) / 10),
                  MP_CELL_BLOCKED);
    }
}

TEST_F(MPGridTest, WideSearchGrowsTheQueueInOrder) {
    // From the centre of a 1200 x 1200 grid with diagonals the frontier passes 4096 cells,
    // so the queue must grow while it wraps; the route must still be connected and go
    // straight along the diagonal.
    CGrid* grid = Make(1200, 1200, 1);
    CPath path;
    ASSERT_TRUE(grid->FindPath(&path, 600, 600, 0, 0, true));
    ASSERT_GE(path.GetCount(), 2);
    EXPECT_EQ(path.GetPoint(0).x, 600.0f);
    EXPECT_EQ(path.GetPoint(path.GetCount() - 1).x, 0.0f);
    for (int32_t i = 1; i < path.GetCount(); ++i) {
        EXPECT_LE(std::abs(path.GetPoint(i).x - path.GetPoint(i - 1).x), 1.0f);
        EXPECT_LE(std::abs(path.GetPoint(i).y - path.GetPoint(i - 1).y), 1.0f);
    }
    EXPECT_EQ(path.GetCount(), 601);
    EXPECT_TRUE(OnlyFreeOrBlocked(*grid));
}

// ---- Blocking by instance --------------------------------------------------------------------

class MPGridInstanceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MPGrid_FreeAll();
        insttest::MakeObject(0);
    }
    void TearDown() override {
        MPGrid_FreeAll();
        SceneTest::TearDown();
    }
    static int32_t CountBlocked(const CGrid& grid) {
        int32_t n = 0;
        for (int32_t c = 0; c < grid.Columns(); ++c)
            for (int32_t r = 0; r < grid.Rows(); ++r) n += grid.GetCell(c, r) == MP_CELL_BLOCKED;
        return n;
    }
};

TEST_F(MPGridInstanceTest, BoxCoversCellsWithAMargin) {
    CSprite* box = MakeBoxSprite(16, 16);
    CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 4, 4, 16, 16));
    // A box exactly on one cell touches only that cell, in both collision modes.
    for (bool integer : {false, true}) {
        Collision_SetIntegerMode(integer);
        grid->ClearAll();
        CInstance* in = Place(0, 16, 16, box->index);
        grid->AddInstance(in, false);
        EXPECT_EQ(CountBlocked(*grid), 1) << integer;
        EXPECT_EQ(grid->GetCell(1, 1), MP_CELL_BLOCKED);
        in->SetPosition(-100, -100);
    }
    Collision_SetIntegerMode(false);
    // Straddling four cells; partly before the grid (clamped); wholly outside (nothing).
    grid->ClearAll();
    grid->AddInstance(Place(0, 40, 40, box->index), false);
    EXPECT_EQ(CountBlocked(*grid), 4);
    EXPECT_EQ(grid->GetCell(2, 2), MP_CELL_BLOCKED);
    EXPECT_EQ(grid->GetCell(3, 3), MP_CELL_BLOCKED);
    grid->ClearAll();
    grid->AddInstance(Place(0, -8, 40, box->index), false);
    EXPECT_EQ(CountBlocked(*grid), 2);
    EXPECT_EQ(grid->GetCell(0, 2), MP_CELL_BLOCKED);
    EXPECT_EQ(grid->GetCell(0, 3), MP_CELL_BLOCKED);
    grid->ClearAll();
    grid->AddInstance(Place(0, 200, -40, box->index), false);
    EXPECT_EQ(CountBlocked(*grid), 0);
}

TEST_F(MPGridInstanceTest, RotatedRectangleSpritesAreTestedPerCell) {
    // A 32 x 32 sprite turned 45 degrees about its centre over a 7 x 7 grid of 8-pixel cells:
    // its bounding box covers every cell, the diamond itself misses the corners.
    CSprite* plain = MakeBoxSprite(32, 32, 16, 16);
    CSprite* rotated = MakeBoxSprite(32, 32, 16, 16);
    rotated->rotatedBox = true;
    CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 7, 7, 8, 8));
    CInstance* in = Place(0, 28, 28, plain->index);
    in->SetImageAngle(45);
    grid->AddInstance(in, false);
    EXPECT_EQ(CountBlocked(*grid), 49);

    grid->ClearAll();
    in->SetSprite(rotated->index);
    grid->AddInstance(in, false);
    EXPECT_EQ(grid->GetCell(0, 0), MP_CELL_FREE);
    EXPECT_EQ(grid->GetCell(6, 6), MP_CELL_FREE);
    EXPECT_EQ(grid->GetCell(3, 3), MP_CELL_BLOCKED);
    EXPECT_EQ(grid->GetCell(3, 0), MP_CELL_BLOCKED);
    const int32_t diamond = CountBlocked(*grid);
    EXPECT_LT(diamond, 49);
    // A mask sprite of its own turns the rule off: blocked by box again.
    in->SetMask(plain->index);
    grid->AddInstance(in, false);
    EXPECT_EQ(CountBlocked(*grid), 49);
    // Asked for precision, the cells already blocked stay blocked.
    grid->AddInstance(in, true);
    EXPECT_EQ(CountBlocked(*grid), 49);
}

}  // namespace

}  // namespace mp_grid_test
