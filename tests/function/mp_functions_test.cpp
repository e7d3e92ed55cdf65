// The motion-planning built-ins: their rows in registrar order, the grid handlers' argument
// and id rules, blocking by the instances an object argument selects, the copy into a
// ds_grid, and the planner handlers' path and self checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision_scene.h"
#include "function/function_mp.h"
#include "function/function_registry.h"
#include "path/mp_grid.h"
#include "path/mp_plan.h"
#include "path/path.h"
#include "path/path_table.h"
#include "support/ds_grid.h"

namespace mp_functions_test {

namespace {

using scenetest::CallInto;
using scenetest::CallReal;
using scenetest::ErrorOf;
using scenetest::MakeBoxSprite;
using scenetest::Num;
using scenetest::Result;

// Shared by the grid and planner tests, because both kinds of path handler must raise the same
// text.
const char* const kMissingPath = "Trying to assign to a non-existing path.";

TEST(MPFunctionRows, NamesAndCountsInRegistrarOrder) {
    // The order matters as much as the contents: the second half of the test uses each position
    // here as the id the registrar must give that row.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"mp_linear_step", 4},
        {"mp_linear_path", 5},
        {"mp_linear_step_object", 4},
        {"mp_linear_path_object", 5},
        {"mp_potential_settings", 4},
        {"mp_potential_step", 4},
        {"mp_potential_path", 6},
        {"mp_potential_step_object", 4},
        {"mp_potential_path_object", 6},
        {"mp_grid_create", 6},
        {"mp_grid_destroy", 1},
        {"mp_grid_clear_all", 1},
        {"mp_grid_clear_cell", 3},
        {"mp_grid_clear_rectangle", 5},
        {"mp_grid_add_cell", 3},
        {"mp_grid_get_cell", 3},
        {"mp_grid_add_rectangle", 5},
        {"mp_grid_add_instances", 3},
        {"mp_grid_path", 7},
        {"mp_grid_draw", 1},
        {"mp_grid_to_ds_grid", 1},
    };
    // The table is checked first as plain data, without registering anything.
    std::vector<std::pair<std::string, int32_t>> rows;
    for (const MPFunctionRow& row : MPFunctions_Rows()) {
        EXPECT_NE(row.handler, nullptr) << row.name;
        rows.emplace_back(row.name, row.argumentCount);
    }
    EXPECT_EQ(rows, expected);

    // Emptying the table makes the first registered row id 0, which lets ids index both the
    // expected list and the row table below.
    Function_Clear();
    MPFunctions_Register();
    // Fatal on purpose: the loop indexes expected by id, and a larger count would read past its
    // end.
    ASSERT_EQ(Function_GetCount(), static_cast<int32_t>(expected.size()));
    for (int32_t id = 0; id < Function_GetCount(); ++id) {
        const BuiltinFunction* entry = nullptr;
        Function_GetInfo(id, &entry, nullptr, nullptr);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, expected[static_cast<size_t>(id)].first);
        EXPECT_EQ(entry->handler, MPFunctions_Rows()[static_cast<size_t>(id)].handler);
    }
    Function_Clear();
}

// Grids, paths and the potential settings outlive a single test, so they are reset both before and
// after. That is why the tests can count on the first grid getting id 0 and on no live grids being
// left over from elsewhere.
class MPFunctionsTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MPGrid_FreeAll();
        Path_FreeAll();
        MP_ResetPotentialSettings();
    }
    // Undoes the setup in reverse: this fixture's own state goes first, the base scene last.
    void TearDown() override {
        MPGrid_FreeAll();
        Path_FreeAll();
        MP_ResetPotentialSettings();
        SceneTest::TearDown();
    }
    static double Call(BuiltinHandler handler, std::initializer_list<double> numbers,
                       QBObjectBase* self = nullptr) {
        return CallReal(handler, self, numbers);
    }
    // For handlers whose result does not matter; it lands in a local and is dropped.
    static void Do(BuiltinHandler handler, std::initializer_list<double> numbers,
                   QBObjectBase* self = nullptr) {
        std::vector<RValue> args;
        for (double d : numbers) args.push_back(Num(d));
        Result r;
        CallInto(r, handler, self, args);
    }
    // Gives the text of the raised error, or "<no error>" when the call completes normally.
    static std::string Error(BuiltinHandler handler, std::initializer_list<double> numbers,
                             QBObjectBase* self = nullptr) {
        return ErrorOf([&] { Do(handler, numbers, self); });
    }
};

TEST_F(MPFunctionsTest, GridCellsAndIds) {
    // Three columns by two rows of 16 by 16 cells from the origin, so the grid covers x 0 to 48
    // and y 0 to 32.
    const double id = Call(F_MPGridCreate, {0, 0, 3, 2, 16, 16});
    EXPECT_EQ(id, 0.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 0, 0}), 0.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 3, 0}), -1.0);  // hcells is outside
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 0, 2}), -1.0);
    // The value -1 is returned for a blocked cell as well as for a bad cell or id. A check for -1
    // therefore proves blocking only where the cell is known to be inside the grid.
    EXPECT_EQ(Call(F_MPGridGetCell, {7, 0, 0}), -1.0);  // bad id
    Do(F_MPGridAddCell, {id, 2, 1});
    // A cell outside the grid is ignored.
    Do(F_MPGridAddCell, {id, 9, 9});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 2, 1}), -1.0);
    Do(F_MPGridClearCell, {id, 2, 1});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 2, 1}), 0.0);
    // The corners come with y reversed, 20 down to 0. Columns run from 20/16 = 1 to 40/16 = 2 and
    // rows from 0 to 20/16 = 1, so four cells are blocked and column 0 stays free.
    Do(F_MPGridAddRectangle, {id, 20, 20, 40, 0});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 1, 0}), -1.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 2, 1}), -1.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 0, 0}), 0.0);
    // A rectangle shrunk to one point still covers the cell holding it: 32/16 = 2 and 16/16 = 1.
    // Its neighbour (1, 1) stays blocked.
    Do(F_MPGridClearRectangle, {id, 32, 16, 32, 16});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 2, 1}), 0.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 1, 1}), -1.0);
    Do(F_MPGridClearAll, {id});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 1, 1}), 0.0);
    // Operations on bad ids do nothing.
    for (BuiltinHandler h : {F_MPGridClearAll, F_MPGridDestroy, F_MPGridDraw}) Do(h, {-1});
    Do(F_MPGridAddRectangle, {5, 0, 0, 100, 100});
    // Refused sizes give -1 and make no grid.
    EXPECT_EQ(Call(F_MPGridCreate, {0, 0, 0, 2, 16, 16}), -1.0);
    EXPECT_EQ(Call(F_MPGridCreate, {0, 0, 2, 2, 16, 0}), -1.0);
    Do(F_MPGridDestroy, {id});
    EXPECT_EQ(Call(F_MPGridGetCell, {id, 0, 0}), -1.0);
    // Confirms both that the refused creations left nothing behind and that destroying the one
    // real grid released it.
    EXPECT_EQ(MPGrid_CountLive(nullptr, nullptr), 0);
}

TEST_F(MPFunctionsTest, GridPathChecksThePathFirst) {
    // One row of four 32-pixel cells. The start (16, 16) is the centre of column 0 and the goal x
    // of 112 = 3 * 32 + 16 is the centre of column 3.
    const double grid = Call(F_MPGridCreate, {0, 0, 4, 1, 32, 32});
    EXPECT_EQ(Error(F_MPGridPath, {grid, 3, 16, 16, 112, 16, 0}), kMissingPath);
    // Both ids are bad here, and the path error wins. With a valid path, the bad grid alone just
    // gives 0 and leaves the path empty.
    EXPECT_EQ(Error(F_MPGridPath, {99, 3, 16, 16, 112, 16, 0}), kMissingPath);
    const int32_t path = Path_Add();
    EXPECT_EQ(Call(F_MPGridPath, {99, static_cast<double>(path), 16, 16, 112, 16, 0}), 0.0);
    EXPECT_EQ(Path_Find(path)->GetCount(), 0);
    EXPECT_EQ(Call(F_MPGridPath, {grid, static_cast<double>(path), 16, 16, 112, 16, 1}), 1.0);
    EXPECT_EQ(Path_Find(path)->GetCount(), 4);
    // The search must leave no trace in the cells: all of them still read as free afterwards.
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(Call(F_MPGridGetCell, {grid, static_cast<double>(c), 0}), 0.0);
    // With a single row there is no way round column 2, so the next search fails. The path keeps
    // the four points of the earlier success.
    Do(F_MPGridAddCell, {grid, 2, 0});
    EXPECT_EQ(Call(F_MPGridPath, {grid, static_cast<double>(path), 16, 16, 112, 16, 1}), 0.0);
    EXPECT_EQ(Path_Find(path)->GetCount(), 4);
}

TEST_F(MPFunctionsTest, GridCopiesIntoADsGrid) {
    const double grid = Call(F_MPGridCreate, {0, 0, 3, 2, 10, 10});
    Do(F_MPGridAddCell, {grid, 2, 1});
    const int32_t same = DsTables_Grids().Create(3, 2);
    // Same total of six cells but with the sides swapped, so comparing only the number of cells
    // would wrongly accept it.
    const int32_t other = DsTables_Grids().Create(2, 3);
    RValue seven{};
    Value_InitReal(&seven, 7);
    // Filling with 7 first shows that the copy writes free cells too; otherwise zeros already
    // there could pass for copied ones.
    DsGrid_Find(same)->Clear(&seven);

    EXPECT_EQ(Error(F_MPGridToDsGrid, {9, static_cast<double>(same)}), "Invalid source or destination grid");
    EXPECT_EQ(Error(F_MPGridToDsGrid, {grid, 50}), "Invalid source or destination grid");
    EXPECT_EQ(Error(F_MPGridToDsGrid, {grid, static_cast<double>(other)}),
              "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(Error(F_MPGridToDsGrid, {grid, static_cast<double>(same)}), "<no error>");
    const CDS_Grid* ds = DsGrid_Find(same);
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t y = 0; y < 2; ++y) {
            EXPECT_EQ(Value_Kind(ds->Cell(x, y)), VALUE_NUMBER);
            EXPECT_EQ(ds->Cell(x, y)->real, x == 2 && y == 1 ? -1.0 : 0.0) << x << "," << y;
        }
    }
}

TEST_F(MPFunctionsTest, AddInstancesFollowsTheObjectArgument) {
    CObjectKW* parent = insttest::MakeObject(0);
    insttest::MakeObject(1);
    insttest::MakeObject(2, parent);
    // Boxes as wide as a cell, placed 10 pixels apart: the instance at x = 10 * n concerns cell n,
    // so each cell tells whether that one instance was counted.
    CSprite* box = MakeBoxSprite(10, 10);
    Place(0, 0, 0, box->index);
    Place(2, 10, 0, box->index);                                          // a child of object 0
    Place(1, 20, 0, box->index);                                          // another object
    Place(0, 30, 0, box->index)->instanceFlags |= INSTANCE_FLAG_DELETED;  // skipped
    Place(0, 40, 0, box->index)->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Place(0, 50, 0, box->index)->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    const double grid = Call(F_MPGridCreate, {0, 0, 6, 1, 10, 10});
    // Object 0 selects its own live instance in cell 0 and its child's in cell 1. Cell 2 belongs
    // to object 1, and the flagged instances would have blocked cells 3 to 5.
    Do(F_MPGridAddInstances, {grid, 0, 0});
    std::vector<double> cells;
    for (int32_t c = 0; c < 6; ++c) cells.push_back(Call(F_MPGridGetCell, {grid, static_cast<double>(c), 0}));
    EXPECT_EQ(cells, (std::vector<double>{-1, -1, 0, 0, 0, 0}));
    // All instances (-3) adds object 1's as well.
    Do(F_MPGridAddInstances, {grid, -3, 1});
    EXPECT_EQ(Call(F_MPGridGetCell, {grid, 2, 0}), -1.0);
    EXPECT_EQ(Call(F_MPGridGetCell, {grid, 3, 0}), 0.0);
}

TEST_F(MPFunctionsTest, PlannerHandlers) {
    insttest::MakeObject(0);
    insttest::MakeObject(1);
    CInstance* self = Place(0, 0, 0, MakeBoxSprite(2, 2)->index);
    // Covers x 4 to 8 and y -2 to 2, right across the straight line from self to (10, 0). Not
    // being solid, it counts only when all instances are checked or its object or id is named.
    CInstance* obstacle = Place(1, 4, -2, MakeBoxSprite(4, 4)->index);  // not solid
    // The path forms check the path before anything else, even without an instance.
    EXPECT_EQ(Error(F_MPLinearPath, {5, 10, 0, 4, 0}, self), kMissingPath);
    EXPECT_EQ(Error(F_MPPotentialPathObject, {5, 10, 0, 4, 2, 1}), kMissingPath);
    // Without an instance the result is 0 and nothing happens.
    const int32_t path = Path_Add();
    // A braced list of doubles rejects an int32_t variable as a narrowing conversion, hence the
    // cast.
    const auto p = static_cast<double>(path);
    EXPECT_EQ(Call(F_MPLinearPath, {p, 10, 0, 4, 0}), 0.0);
    EXPECT_EQ(Call(F_MPLinearStep, {10, 0, 4, 0}), 0.0);
    EXPECT_EQ(Path_Find(path)->GetCount(), 0);

    EXPECT_EQ(Call(F_MPLinearPath, {p, 10, 0, 4, 0}, self), 1.0);
    // Ten pixels in steps of 4 give points at x 0, 4, 8 and 10.
    EXPECT_EQ(Path_Find(path)->GetCount(), 4);
    EXPECT_EQ(Call(F_MPLinearPath, {p, 10, 0, 4, 1}, self), 0.0);  // checkall meets the obstacle
    // The last argument is an object here, not a flag: 1 names the obstacle's object. Object 0 on
    // the next line has only self as an instance, which does not block its own path.
    EXPECT_EQ(Call(F_MPLinearPathObject, {p, 10, 0, 4, 1}, self), 0.0);
    EXPECT_EQ(Call(F_MPLinearPathObject, {p, 10, 0, 4, 0}, self), 1.0);
    EXPECT_EQ(Call(F_MPPotentialPath, {p, 10, 0, 4, 2, 0}, self), 1.0);
    // Planning a path leaves self where it stands, whatever trial positions were used.
    EXPECT_EQ(self->x, 0.0f);

    EXPECT_EQ(Call(F_MPLinearStepObject, {10, 0, 5, static_cast<double>(obstacle->id)}, self), 0.0);
    EXPECT_EQ(self->x, 0.0f);
    // The same move that the obstacle just refused is free when only solids count. Self advances
    // 5, and the result is 0 because the goal at 10 is not reached yet.
    EXPECT_EQ(Call(F_MPLinearStep, {10, 0, 5, 0}, self), 0.0);
    EXPECT_EQ(self->x, 5.0f);
    // The goal is 1 pixel away, less than the step of 5, so the step arrives and reports 1.
    EXPECT_EQ(Call(F_MPPotentialStepObject, {6, 0, 5, 1}, self), 1.0);
    EXPECT_EQ(Call(F_MPPotentialStep, {6, 0, 5, 1}, self), 1.0);

    Do(F_MPPotentialSettings, {0, 0, 0, 0});
    // A rotation of 0 is raised to 1.
    EXPECT_EQ(MP_GetPotentialSettings().maxRotation, 1.0f);
    EXPECT_FALSE(MP_GetPotentialSettings().rotateOnSpot);
}

}  // namespace

}  // namespace mp_functions_test
