// The grid built-ins over cells, rectangles, disks and regions of grids: updates,
// statistics and searches.
#include "function/function_ds_grid.h"
#include "function/function_ds_stack_handlers.h"
#include "support/ds_grid.h"

// Turns argument i into a live grid through DsGrid_Find, and passes index on for callers that also
// need the number. Null means no grid was found; the callers in this file then return at once,
// with no cell changed and result untouched.
static CDS_Grid* GridArg(int argc, RValue* args, int i, int32_t* index = nullptr) {
    return DsArg_Structure(argc, args, i, DsGrid_Find, index);
}

// ds_grid_add / ds_grid_multiply: grid, x, y, value.
static void ApplyAtBuiltin(int32_t op, int argc, RValue* args) {
    // The index is fetched as well as the pointer because ApplyAt takes it; the region and disk
    // updates do without.
    int32_t index = -1;
    CDS_Grid* grid = GridArg(argc, args, 0, &index);
    if (grid == nullptr) return;
    const int32_t x = DsArg_Int32(argc, args, 1);
    const int32_t y = DsArg_Int32(argc, args, 2);
    grid->ApplyAt(index, op, x, y, DsArg(argc, args, 3));
}

// The region updates: grid, x1, y1, x2, y2, value.
static void ApplyRegionBuiltin(int32_t op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    const int32_t x1 = DsArg_Int32(argc, args, 1);
    const int32_t y1 = DsArg_Int32(argc, args, 2);
    const int32_t x2 = DsArg_Int32(argc, args, 3);
    const int32_t y2 = DsArg_Int32(argc, args, 4);
    grid->ApplyRegion(op, x1, y1, x2, y2, DsArg(argc, args, 5));
}

// The disk updates: grid, centre x, centre y, radius, value.
static void ApplyDiskBuiltin(int32_t op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    // Centre and radius stay real, so a disk may be centred between whole coordinates, for example
    // at 2.5, 2.5, while the region updates convert theirs to integers.
    const double cx = DsArg_Real(argc, args, 1);
    const double cy = DsArg_Real(argc, args, 2);
    const double r = DsArg_Real(argc, args, 3);
    grid->ApplyDisk(op, cx, cy, r, DsArg(argc, args, 4));
}

// The grid-to-grid updates: grid, source, x1, y1, x2, y2, x, y.
static void ApplyGridRegionBuiltin(int32_t op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    const CDS_Grid* source = GridArg(argc, args, 1);
    // Both grids have to exist before any cell changes. The two arguments may name the same grid,
    // in which case source and grid are one object and ApplyGridRegion works on it as both.
    if (source == nullptr) return;
    int32_t n[6];
    // The six numbers start at argument 2, after the two grids: i = 0 reads x1 and i = 5 reads
    // argument 7, the last y, which completes the eight arguments given in the table.
    for (int i = 0; i < 6; ++i) n[i] = DsArg_Int32(argc, args, 2 + i);
    grid->ApplyGridRegion(op, source, n[0], n[1], n[2], n[3], n[4], n[5]);
}

// The update handlers differ only in the operation code and the shape helper they pick. Setting a
// single cell has no form here, as F_DsGridSet covers it with its own bounds message.
DS_BUILTIN(F_DsGridAdd) {
    ApplyAtBuiltin(GRID_OP_ADD, argc, args);
}
DS_BUILTIN(F_DsGridMultiply) {
    ApplyAtBuiltin(GRID_OP_MULTIPLY, argc, args);
}
DS_BUILTIN(F_DsGridSetRegion) {
    ApplyRegionBuiltin(GRID_OP_SET, argc, args);
}
DS_BUILTIN(F_DsGridAddRegion) {
    ApplyRegionBuiltin(GRID_OP_ADD, argc, args);
}
DS_BUILTIN(F_DsGridMultiplyRegion) {
    ApplyRegionBuiltin(GRID_OP_MULTIPLY, argc, args);
}
DS_BUILTIN(F_DsGridSetDisk) {
    ApplyDiskBuiltin(GRID_OP_SET, argc, args);
}
DS_BUILTIN(F_DsGridAddDisk) {
    ApplyDiskBuiltin(GRID_OP_ADD, argc, args);
}
DS_BUILTIN(F_DsGridMultiplyDisk) {
    ApplyDiskBuiltin(GRID_OP_MULTIPLY, argc, args);
}
DS_BUILTIN(F_DsGridSetGridRegion) {
    ApplyGridRegionBuiltin(GRID_OP_SET, argc, args);
}
DS_BUILTIN(F_DsGridAddGridRegion) {
    ApplyGridRegionBuiltin(GRID_OP_ADD, argc, args);
}
DS_BUILTIN(F_DsGridMultiplyGridRegion) {
    ApplyGridRegionBuiltin(GRID_OP_MULTIPLY, argc, args);
}

// ---- Statistics and searches -----------------------------------------------------------------

using RectStatistic = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskStatistic = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RectSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

// Shared body of the rectangle statistics: the member pointer picks which one runs, so the
// argument order is written once. The statistic fills result itself. A new one needs exactly this
// const signature to be passed in.
static void RectBuiltin(RectStatistic statistic, RValue* result, int argc, RValue* args) {
    const CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    int32_t n[4];
    for (int i = 0; i < 4; ++i) n[i] = DsArg_Int32(argc, args, 1 + i);
    (grid->*statistic)(result, n[0], n[1], n[2], n[3]);
}

static void DiskBuiltin(DiskStatistic statistic, RValue* result, int argc, RValue* args) {
    const CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    double d[3];
    // Arguments 1 to 3 are the centre x, centre y and radius, kept real.
    for (int i = 0; i < 3; ++i) d[i] = DsArg_Real(argc, args, 1 + i);
    (grid->*statistic)(result, d[0], d[1], d[2]);
}

// Works like RectBuiltin with one more argument: the coordinates fill 1 to 4, so the value sought
// is argument 5, which makes the six arguments of the table.
static void RectSearchBuiltin(RectSearch search, RValue* result, int argc, RValue* args) {
    const CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    int32_t n[4];
    for (int i = 0; i < 4; ++i) n[i] = DsArg_Int32(argc, args, 1 + i);
    (grid->*search)(result, n[0], n[1], n[2], n[3], DsArg(argc, args, 5));
}

// A disk needs three numbers where a rectangle needs four, so the value sought moves up to
// argument 4.
static void DiskSearchBuiltin(DiskSearch search, RValue* result, int argc, RValue* args) {
    const CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = DsArg_Real(argc, args, 1 + i);
    (grid->*search)(result, d[0], d[1], d[2], DsArg(argc, args, 4));
}

DS_BUILTIN(F_DsGridGetSum) {
    RectBuiltin(&CDS_Grid::GetSum, result, argc, args);
}
DS_BUILTIN(F_DsGridGetMax) {
    RectBuiltin(&CDS_Grid::GetMax, result, argc, args);
}
DS_BUILTIN(F_DsGridGetMin) {
    RectBuiltin(&CDS_Grid::GetMin, result, argc, args);
}
DS_BUILTIN(F_DsGridGetMean) {
    RectBuiltin(&CDS_Grid::GetMean, result, argc, args);
}
DS_BUILTIN(F_DsGridGetDiskSum) {
    DiskBuiltin(&CDS_Grid::GetDiskSum, result, argc, args);
}
DS_BUILTIN(F_DsGridGetDiskMax) {
    DiskBuiltin(&CDS_Grid::GetDiskMax, result, argc, args);
}
DS_BUILTIN(F_DsGridGetDiskMin) {
    DiskBuiltin(&CDS_Grid::GetDiskMin, result, argc, args);
}
DS_BUILTIN(F_DsGridGetDiskMean) {
    DiskBuiltin(&CDS_Grid::GetDiskMean, result, argc, args);
}
// Existence, x and y are three separate searches over the same arguments. Nothing found is kept in
// this file between them, so a script that wants both coordinates makes two calls.
DS_BUILTIN(F_DsGridValueExists) {
    RectSearchBuiltin(&CDS_Grid::ValueExists, result, argc, args);
}
DS_BUILTIN(F_DsGridValueX) {
    RectSearchBuiltin(&CDS_Grid::ValueX, result, argc, args);
}
DS_BUILTIN(F_DsGridValueY) {
    RectSearchBuiltin(&CDS_Grid::ValueY, result, argc, args);
}
DS_BUILTIN(F_DsGridValueDiskExists) {
    DiskSearchBuiltin(&CDS_Grid::ValueDiskExists, result, argc, args);
}
DS_BUILTIN(F_DsGridValueDiskX) {
    DiskSearchBuiltin(&CDS_Grid::ValueDiskX, result, argc, args);
}
DS_BUILTIN(F_DsGridValueDiskY) {
    DiskSearchBuiltin(&CDS_Grid::ValueDiskY, result, argc, args);
}
