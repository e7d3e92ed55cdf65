// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or
// blocked (-1), and the breadth-first route search that writes a route into a path. The grid
// table hands out integer ids; an id outside the table or of a destroyed grid names nothing,
// and every operation on it does nothing (or gives -1 or false).
//
// Outside a search every cell holds 0 or -1; during one, reached cells hold their distance in
// steps from the start plus 1, and the search resets them before it returns.
//
// Main thread only: the search queue is shared by every grid, and searches never nest.
#pragma once

#include <cstdint>
#include <vector>

#include "path/path.h"

class CInstance;

// Cell values outside a search.
constexpr int32_t MP_CELL_FREE = 0;
constexpr int32_t MP_CELL_BLOCKED = -1;
// The most cells a grid may have, so the cell block and the search queue stay bounded and
// columns x rows never overflows.
constexpr int64_t MP_GRID_MAX_CELLS = int64_t{1} << 24;
// Colours of mp_grid_draw (0xBBGGRR): blocked cells red, free cells half-intensity green.
constexpr uint32_t MP_GRID_COLOUR_BLOCKED = 0x0000FF;
constexpr uint32_t MP_GRID_COLOUR_FREE = 0x008000;

class CGrid {
public:
    // A grid of free cells; the caller has checked the sizes with MPGrid_SizeAllowed.
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;

    // The value of cell (c, r), or -1 outside the grid.
    int32_t GetCell(int32_t c, int32_t r) const;
    // Sets cell (c, r) when it lies inside the grid; other cells change nothing.
    void SetCell(int32_t c, int32_t r, int32_t value);
    // Every cell := 0.
    void ClearAll();
    // Every cell covering the rectangle (corners in any order, room coordinates) := value.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Blocks the cells the instance covers: by its bounding box, or by a precise test of each
    // cell's rectangle when asked for or when its sprite collides as a rotated rectangle.
    void AddInstance(CInstance* instance, bool precise);
    // Searches a route from (xs, ys) to (xg, yg); when one exists writes it into path (start,
    // centres of the intermediate cells, goal) and returns true. False leaves path alone.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    int32_t CellWidth() const { return cellWidth_; }
    int32_t CellHeight() const { return cellHeight_; }

private:
    // Index of cell (c, r): column-major.
    int32_t Index(int32_t c, int32_t r) const { return c * rows_ + r; }
    bool Inside(int32_t c, int32_t r) const { return c >= 0 && r >= 0 && c < columns_ && r < rows_; }
    // The cell holding room point (x, y); false when the point is outside the grid.
    bool CellOf(int32_t x, int32_t y, int32_t* c, int32_t* r) const;
    // The breadth-first flood from start until goal; true when goal was reached.
    bool Flood(int32_t start, int32_t goal, bool allowDiagonal);
    // Marks the unreached, free neighbours of the cell taken from the queue.
    void Expand(int32_t c, int32_t r, bool allowDiagonal);
    // Walks back from goal to start and writes the route into path.
    void WriteRoute(CPath* path, int32_t goal, int32_t start, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                    bool allowDiagonal) const;
    // Every positive (reached) cell := 0.
    void ResetMarks();

    int32_t left_;
    int32_t top_;
    int32_t columns_;
    int32_t rows_;
    int32_t cellWidth_;
    int32_t cellHeight_;
    std::vector<int32_t> cells_;  // columns x rows values
};

// ---- The grid table ---------------------------------------------------------------------

// True when a grid of these counts and sizes may be made: counts and sizes 1 or more and at
// most MP_GRID_MAX_CELLS cells.
bool MPGrid_SizeAllowed(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
// A new grid of free cells in the first empty slot (the table grows by one when none is
// empty): its id, or -1 when the sizes are not allowed.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight);
// Deletes the grid and empties its slot.
void MPGrid_Destroy(int32_t id);
// The grid with that id, or null.
CGrid* MPGrid_Get(int32_t id);
// Number of live grids; *highest the highest live id (-1 when none) and *length the table's
// length (either may be null).
int32_t MPGrid_CountLive(int32_t* highest, int32_t* length);
// Deletes every grid and the table (shutdown).
void MPGrid_FreeAll();
// Copies the grid's cells (0 or -1 as reals) into the ds_grid of the same size. A bad grid
// id or ds_grid index raises "Invalid source or destination grid"; a ds_grid of another size
// raises "Error, grid sizes do not match (mp_grid_to_ds_grid) ".
void MPGrid_ToDsGrid(int32_t id, int32_t dsGrid);

// Draws every cell of the grid as a filled rectangle in its state's colour (blocked red,
// free half green) at the draw alpha, column by column.
void MPGrid_Draw(int32_t id);

// ---- Shared with the planners -----------------------------------------------------------

// Replaces path's points with points (speed as given), made straight and open; the path is
// computed a logarithmic number of times, so long routes do not cost quadratic time.
void MP_WritePath(CPath* path, const std::vector<PathPoint>& points);
