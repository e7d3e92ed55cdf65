// The grid data structure behind the ds_grid_* built-ins and the grid accessors of compiled
// code: width x height cells, cell (x, y) at element x + y x width. Cell updates (set, add,
// multiply) on a cell, a rectangle, a disk or a region of another grid; statistics and
// searches over rectangles and disks; sorting rows by a column; shuffling. Values are held
// as support/ds_common.h describes (no marks). Main thread only; no lock.
//
// Rectangles take their corners in any order and are clipped to the grid; disks cover the
// cells whose centre distance is at most the radius. Operations over either visit x in the
// outer loop and y in the inner loop.
#pragma once

#include <cstdint>
#include <string>

#include "code/value.h"
#include "support/ds_common.h"
#include "support/ds_registry.h"

// The most cells a grid may have: a larger size is refused, so width x height can neither
// overflow nor ask for a block of tens of gigabytes.
constexpr int64_t DS_GRID_MAX_CELLS = int64_t{1} << 26;

// The runner-wide debug-checks setting: on at start; release mode turns it off. It chooses
// the guarded grid accessors and gates the grid statistics' mixed-kind warnings.
extern bool DebugChecks;

// The update applied to a cell.
enum GridOp : int32_t {
    GRID_OP_SET = 1,
    GRID_OP_ADD = 2,
    GRID_OP_MULTIPLY = 3,
};

// Applies op with value to cell: set copies; add concatenates two strings or adds two
// numbers (a string meeting a non-string, or an object, sets instead); multiply multiplies
// numbers and leaves a cell alone when either side is a string. A conversion that raises
// leaves the cell as it was.
void GridCell_Apply(int32_t op, RValue* cell, const RValue* value);

// True when a width x height grid may be made (sizes of 0 or less make no cells).
bool DsGrid_SizeAllowed(int32_t width, int32_t height);

class CDS_Grid {
public:
    // A grid of width x height real 0 cells (no cells when either is 0 or less, or when the
    // size is not allowed; then the grid is 0 x 0).
    CDS_Grid(int32_t width, int32_t height);
    // Releases every cell, frees them and detaches the proxy.
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // True when 0 <= x < width and 0 <= y < height.
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Cell (x, y), null outside the grid.
    RValue* Cell(int64_t x, int64_t y) { return Inside(x, y) ? &cells_[x + y * width_] : nullptr; }
    const RValue* Cell(int64_t x, int64_t y) const {
        return Inside(x, y) ? &cells_[x + y * width_] : nullptr;
    }

    // Releases every cell, then makes width x height real 0 cells (none when either is 0 or
    // less: the sizes are kept). False, with the grid 0 x 0, when the size is not allowed.
    bool SetSize(int32_t width, int32_t height);
    // Changes the size keeping the cells whose position lies inside both sizes. False, with
    // the grid unchanged, when the size is not allowed.
    bool Resize(int32_t width, int32_t height);
    // Takes the source's size and a copy of every cell.
    void Copy(const CDS_Grid* source);
    // Every cell := a copy of value.
    void Clear(const RValue* value);
    // Stores a copy of value in cell (x, y) (the proxy ensured); false outside the grid.
    bool Set(int64_t x, int64_t y, const RValue* value);
    // op on cell (x, y); outside the grid prints "Grid %d, index out of bounds writing
    // [%d,%d] - size is [%d,%d]\n" with gridIndex and changes nothing.
    void ApplyAt(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    // op with value on every cell of the rectangle.
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    // op with value on every cell of the disk.
    void ApplyDisk(int32_t op, double cx, double cy, double r, const RValue* value);
    // op cell by cell from a rectangle of source with its first corner placed at (x, y);
    // source may be this grid (the cells move as a block would).
    void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x, int32_t y);

    // Statistics: result receives a copy of the greatest (least) cell, or the real mean or
    // sum. An empty area leaves result untouched for the extremes and gives 0 otherwise.
    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* result, double cx, double cy, double r) const;
    void GetDiskMin(RValue* result, double cx, double cy, double r) const;
    // Mean of the plain real cells (others skipped); 0 when none.
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMean(RValue* result, double cx, double cy, double r) const;
    // Sum of every cell read as a number argument (a cell that is none raises; result is then
    // left as it was).
    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    // Sum of the plain real cells of the disk.
    void GetDiskSum(RValue* result, double cx, double cy, double r) const;
    // Searches (DsPrecision equality, cell first): 1 or 0, and the x or y of the first equal
    // cell in scan order or -1.
    void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const RValue* value) const;
    void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueDiskExists(RValue* result, double cx, double cy, double r, const RValue* value) const;
    void ValueDiskX(RValue* result, double cx, double cy, double r, const RValue* value) const;
    void ValueDiskY(RValue* result, double cx, double cy, double r, const RValue* value) const;

    // Reorders whole rows by the values in column (sign 1 ascending, -1 descending); nothing
    // for a column outside the grid. Bounds-safe whatever the comparisons answer; a
    // comparison that raises leaves the grid as it was.
    void Sort(int32_t column, int sign);
    // 8 x width x height random swaps of two cells.
    void Shuffle();

    // The grid's text (version 603): width, height, then the cells column by column.
    std::string WriteToString() const;
    // Replaces the grid with a grid text (versions 601 to 603; legacy: every record read as
    // a string). A text that cannot be read (a size not allowed, a bad record) is refused
    // (false) and the grid stays as it was.
    bool ReadFromString(const char* text, bool legacy);

    // The proxy, or null while no managed value was stored.
    DS_GCProxy* Proxy() const { return proxy_; }

private:
    // Number of cells (0 when there are none).
    int64_t CellCount() const { return cells_ != nullptr ? int64_t{width_} * height_ : 0; }
    void ReleaseCells();
    void EnsureProxy(const RValue* value);
    static void MarkCells(void* grid);

    RValue* cells_ = nullptr;  // memory-manager block of width x height cells, or null
    int32_t width_ = 0;
    int32_t height_ = 0;
    DS_GCProxy* proxy_ = nullptr;
};

// The grid table: lookups and creation in the lowest free entry.
DsIndexTable<CDS_Grid>& DsTables_Grids();
// The live grid with that index, or null (no error).
CDS_Grid* DsGrid_Find(int32_t index);
// Number of live grids; *highest the highest live index (-1 when none), *length the table
// length (either may be null).
int32_t DsTables_CountGrids(int32_t* highest, int32_t* length);
// Destroys every grid (lengths kept): part of the shutdown of every structure.
void DsGrids_FreeAll();
// Destroys every grid and empties the table (tests only).
void DsGrids_ResetForTest();
