// The ds_grid_* built-ins and the grid accessors of compiled code: guarded and unguarded
// cell access, messages, results of set_pre/set_post, errors and argument forms.
#include <gtest/gtest.h>

#include <string>

#include "code/console.h"
#include "function/array_test_support.h"
#include "function/function_ds.h"
#include "function/function_ds_grid.h"
#include "function/function_registry.h"
#include "function/function_release_mode.h"
#include "platform/environment.h"
#include "support/ds_grid.h"

namespace ds_grid_builtins_test {

namespace {

using arrtest::Args;
using arrtest::ErrorOf;
using arrtest::Result;
using arrtest::Text;

// The missing-index checks below expect this one text, from the script built-ins and from the
// direct accessors alike.
constexpr const char* kMissing = "Data structure with index does not exist.";

// Teardown empties the grid table, so a test can count on its first grid getting index 0.
// DebugChecks is a global that some tests switch off; it is set back here so that a test that
// stops early cannot leave it off for the next one.
class DsGridBuiltinTest : public arrtest::BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        DataStructures_Register();
    }
    void TearDown() override {
        DebugChecks = true;
        DsGrids_ResetForTest();
        BuiltinTest::TearDown();
    }
};

// In a 3 x 2 grid x runs from 0 to 2 and y from 0 to 1, so each of these accesses is one step
// outside. Each prints one line and raises nothing.
TEST_F(DsGridBuiltinTest, OutOfBoundsCellsPrintAndStoreOrGiveNothing) {
    EXPECT_EQ(Do("ds_grid_create", 3.0, 2.0), "0");
    Console_BeginCapture();
    EXPECT_EQ(Do("ds_grid_get", 0.0, -1.0, 0.0), "undefined");
    Do("ds_grid_set", 0.0, 3.0, 0.0, 9.0);
    // A write that went through would give 9 here, the value stored; undefined tells that no cell
    // was written.
    EXPECT_EQ(Do("ds_grid_set_pre", 0.0, 0.0, 2.0, 9.0), "undefined");
    EXPECT_EQ(Console_EndCapture(),
              "Grid 0, index out of bounds reading [-1,0] - size is [3,2]\n"
              "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n"
              "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n");
    // The sum runs over the whole grid, so a refused 9 that landed in some other cell would show.
    EXPECT_EQ(Do("ds_grid_get_sum", 0.0, 0.0, 0.0, 2.0, 1.0), "0");
}

// set_post gives what the cell held before the write, set_pre what it holds after it. Cell (1,1)
// goes from 0 to 6 to 7, and both calls give 6.
TEST_F(DsGridBuiltinTest, SetPreAndSetPostResults) {
    Do("ds_grid_create", 2.0, 2.0);
    EXPECT_EQ(Do("ds_grid_set_post", 0.0, 0.0, 0.0, 5.0), "0");
    EXPECT_EQ(Do("ds_grid_get", 0.0, 0.0, 0.0), "5");
    EXPECT_EQ(Do("ds_grid_set_pre", 0.0, 1.0, 1.0, 6.0), "6");
    EXPECT_EQ(Do("ds_grid_set_post", 0.0, 1.0, 1.0, 7.0), "6");
}

TEST_F(DsGridBuiltinTest, MissingGridsRaiseAndWidthGivesZeroWhenTrapped) {
    Do("ds_grid_create", 1.0, 1.0);
    Do("ds_grid_destroy", 0.0);
    EXPECT_EQ(ErrorOf([&] { Do("ds_grid_destroy", 0.0); }), kMissing);
    EXPECT_EQ(ErrorOf([&] { Do("ds_grid_get", 0.0, 0.0, 0.0); }), kMissing);
    Do("ds_grid_create", 1.0, 1.0);
    // The second argument is the source grid. Index 4 was never created, so a missing source
    // raises just as a missing target does.
    EXPECT_EQ(ErrorOf([&] { Do("ds_grid_set_grid_region", 0.0, 4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0); }),
              kMissing);
    // With errors trapped the call returns instead of being abandoned, which lets the fallback
    // width of 0 be seen.
    Error_SetTrapped(true);
    EXPECT_EQ(Do("ds_grid_width", 8.0), "0");
    Error_SetTrapped(false);
}

TEST_F(DsGridBuiltinTest, HugeSizesRaiseInsteadOfOverflowing) {
    // 65536 x 65536 is 2^32 cells, which a 32-bit product would wrap to 0 and so let through.
    EXPECT_EQ(ErrorOf([&] { Do("ds_grid_create", 65536.0, 65536.0); }),
              "Grid size 65536 x 65536 is too large");
    Do("ds_grid_create", 2.0, 2.0);
    EXPECT_NE(ErrorOf([&] { Do("ds_grid_resize", 0.0, 2147483647.0, 2.0); }), "<no error>");
    // The refused resize must leave the old size in place, not a half-changed grid.
    EXPECT_EQ(Do("ds_grid_width", 0.0), "2");
    // A width of 0 is a valid size, and the height is still kept although there are no cells.
    Do("ds_grid_resize", 0.0, 0.0, 5.0);
    EXPECT_EQ(Do("ds_grid_width", 0.0), "0");
    EXPECT_EQ(Do("ds_grid_height", 0.0), "5");
}

// Release mode is switched on, used and switched off again within one test, since it changes which
// handlers the same built-in names reach.
TEST_F(DsGridBuiltinTest, ReleaseModeSwapsInTheQuietHandlers) {
    ReleaseMode_Register();
    Do("ds_grid_create", 2.0, 2.0);
    EXPECT_EQ(Do("qvl_release_mode", 1.0), "undefined");
    EXPECT_FALSE(DebugChecks);
    EXPECT_FALSE(Runtime_IsValidating());
    Console_BeginCapture();
    Do("ds_grid_set", 0.0, 5.0, 5.0, 1.0);
    // Only the reports go away: a write inside the grid still stores its value, which is read back
    // below as 4.
    Do("ds_grid_set", 0.0, 1.0, 1.0, 4.0);
    EXPECT_EQ(Do("ds_grid_get", 0.0, -1.0, 0.0), "undefined");
    EXPECT_EQ(Do("ds_grid_get", 0.0, 1.0, 1.0), "4");
    EXPECT_EQ(Do("ds_grid_get", 7.0, 0.0, 0.0), "undefined");  // missing grid: quiet, no access
    EXPECT_EQ(Console_EndCapture(), "");
    // 0.4 counts as false, so this turns release mode off and the out-of-bounds write below prints
    // again.
    Do("qvl_release_mode", 0.4);
    EXPECT_TRUE(DebugChecks);
    EXPECT_TRUE(Runtime_IsValidating());
    Console_BeginCapture();
    Do("ds_grid_set", 0.0, 5.0, 5.0, 1.0);
    EXPECT_NE(Console_EndCapture(), "");
    // The hook is global state and would otherwise outlast this test.
    Runtime_SetValidationSwapHook(nullptr);
}

// These calls go straight to the functions compiled code uses, without the built-in table, and
// must report the same texts as the built-ins.
TEST_F(DsGridBuiltinTest, CompiledCodeAccessors) {
    const int32_t grid = DsGrid_Create(2, 1);
    RValue v = arrtest::Num(3);
    DsGrid_Set(grid, 1, 0, &v);
    Result out;
    DsGrid_Get(&out.v, grid, 1, 0);
    EXPECT_EQ(Text(out.v), "3");
    Console_BeginCapture();
    DsGrid_Get(&out.v, grid, -1, 0);
    EXPECT_EQ(Console_EndCapture(), "Grid 0, index out of bounds reading [-1,0] - size is [2,1]\n");
    EXPECT_EQ(Text(out.v), "undefined");
    EXPECT_EQ(ErrorOf([&] { DsGrid_Set(grid + 1, 0, 0, &v); }), kMissing);
    // From here on the same kinds of bad access, a missing grid or a cell outside, must pass
    // quietly, with reads giving undefined.
    DebugChecks = false;
    DsGrid_Set(grid + 1, 0, 0, &v);  // nothing to write into, nothing raised
    DsGrid_Set(grid, 2, 0, &v);
    DsGrid_Get(&out.v, grid, 0, -1);
    EXPECT_EQ(Text(out.v), "undefined");
    DsGrid_Get(&out.v, grid + 5, 0, 0);
    EXPECT_EQ(Text(out.v), "undefined");
}

TEST_F(DsGridBuiltinTest, StoringAnArrayCreatesTheProxyAndKeepsItAlive) {
    Do("ds_grid_create", 1.0, 1.0);
    arrtest::Pool pool;
    RValue array = arrtest::Numbers(pool, {4, 5});
    // The array is passed through Args because the Do calls in these tests take plain numbers.
    Args set;
    set.Real(0).Real(0).Real(0).Value(array);
    Result r;
    arrtest::Call("ds_grid_set", r, set);
    ASSERT_NE(DsGrid_Find(0)->Proxy(), nullptr);
    EXPECT_EQ(Do("ds_grid_get", 0.0, 0.0, 0.0), "[ 4,5 ]");
}

// The region sets column 0 to 1, the disk of radius 0 adds 10 to cell (0,1) alone, and cell (1,2)
// becomes 3. The sum is 1 + 11 + 1 + 3 = 16.
TEST_F(DsGridBuiltinTest, AreaBuiltinsSortAndText) {
    Do("ds_grid_create", 2.0, 3.0);
    Do("ds_grid_set_region", 0.0, 0.0, 0.0, 0.0, 2.0, 1.0);
    Do("ds_grid_add_disk", 0.0, 0.0, 1.0, 0.0, 10.0);
    Do("ds_grid_set", 0.0, 1.0, 2.0, 3.0);
    EXPECT_EQ(Do("ds_grid_get_sum", 0.0, 0.0, 0.0, 1.0, 2.0), "16");
    EXPECT_EQ(Do("ds_grid_get_disk_max", 0.0, 0.0, 1.0, 1.0), "11");
    EXPECT_EQ(Do("ds_grid_value_x", 0.0, 0.0, 0.0, 1.0, 2.0, 3.0), "1");
    EXPECT_EQ(Do("ds_grid_value_disk_exists", 0.0, 0.0, 0.0, 0.4, 1.0), "1");
    // Descending by column 0: rows (1,0) (11,0) (1,3): 11 first.
    Args sort;
    sort.Real(0).Real(0).Bool(false);
    Result r;
    arrtest::Call("ds_grid_sort", r, sort);
    EXPECT_EQ(Do("ds_grid_get", 0.0, 0.0, 2.0), "1");
    EXPECT_EQ(Do("ds_grid_get", 0.0, 0.0, 0.0), "11");
    // The text of grid 0 is read into a 1 x 1 grid, so the writing below matches only if the size
    // came across with the cells.
    const std::string text = Do("ds_grid_write", 0.0);
    Do("ds_grid_create", 1.0, 1.0);
    Args read;
    read.Real(1).Text(text.c_str());
    arrtest::Call("ds_grid_read", r, read);
    EXPECT_EQ(Do("ds_grid_write", 1.0), text);
}

}  // namespace

}  // namespace ds_grid_builtins_test
