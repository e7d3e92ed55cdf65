/*
 * Owns a grid's block of cells and carries out the writes to it: sizing the block, storing or
 * combining values in cells, and finding grids by index. A write of a single value first shows
 * that value to EnsureProxy, then opens a DsStoreScope on the proxy, and then reaches CellSet or
 * GridCell_Apply for the cells concerned. Area writes get their positions from the walkers of
 * ds_grid_area.h. The block is allocated in SetSize, which the constructor, Resize and Copy go
 * through. cells_, width_ and height_ have to agree, because CellCount and Cell take their bounds
 * from them.
 */
#include "support/ds_grid.h"

#include <cstring>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/value_convert.h"
#include "support/ds_grid_area.h"

bool DebugChecks = true;

// ---- One cell ------------------------------------------------------------------------------

// The value as a number for add and multiply: a plain real's payload, else converted.
static double CellNumber(const RValue* v) {
    return v->kind == VALUE_NUMBER ? v->real : Value_GetReal(v);
}

static void CellSet(RValue* cell, const RValue* value) {
    // Copy before releasing: value may be the cell itself or held only by it.
    RValue copy;
    DsValue_Store(&copy, value);
    Value_Destroy(cell);
    *cell = copy;
}

static void CellSetReal(RValue* cell, double d) {
    Value_Destroy(cell);
    cell->real = d;
    cell->flags = 0;
    cell->kind = VALUE_NUMBER;
}

// Two strings joined without a size limit; the cell is unchanged when memory runs out.
static void CellConcat(RValue* cell, const RValue* value) {
    const char* a = cell->str != nullptr && cell->str->text != nullptr ? cell->str->text : "";
    const char* b = value->str != nullptr && value->str->text != nullptr ? value->str->text : "";
    // The joined text is complete before the cell changes, so value may be the cell itself.
    char* joined = String_Concat(a, b);
    if (joined == nullptr) return;
    const size_t length = std::strlen(joined);
    // The string's length is handed on as an int32_t, so a longer text is dropped and the cell
    // keeps its old one.
    if (length > INT32_MAX) {
        Code_Free(joined);
        return;
    }
    Value_SetStringTakeText(cell, joined, static_cast<int32_t>(length));
}

void GridCell_Apply(int32_t op, RValue* cell, const RValue* value) {
    const bool cellString = cell->kind == VALUE_STRING;
    const bool valueString = value->kind == VALUE_STRING;
    switch (op) {
        case GRID_OP_SET:
            CellSet(cell, value);
            break;
        case GRID_OP_ADD:
            // Two strings join; 2 and 3 give 5; a string cell meeting the number 5 simply becomes
            // 5, as does any pairing with an object.
            if (cellString && valueString) {
                CellConcat(cell, value);
            } else if (!cellString && !valueString && Value_Kind(cell) != VALUE_OBJECT &&
                       Value_Kind(value) != VALUE_OBJECT) {
                // Both conversions finish before CellSetReal destroys the old content, which keeps
                // the cell intact if one raises and lets value alias cell.
                const double sum = CellNumber(value) + CellNumber(cell);
                CellSetReal(cell, sum);
            } else {
                CellSet(cell, value);
            }
            break;
        case GRID_OP_MULTIPLY:
            // There is no object test here, unlike add: a non-string that is not a plain real goes
            // through Value_GetReal.
            if (!cellString && !valueString) {
                const double product = CellNumber(value) * CellNumber(cell);
                CellSetReal(cell, product);
            }
            break;
        default:
            break;
    }
}

// ---- Sizing ----------------------------------------------------------------------------------

bool DsGrid_SizeAllowed(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return true;
    // Widened before multiplying: 65536 x 65536 would not fit in 32 bits. The limit itself is
    // allowed, so 8192 x 8192 (2^26) passes and 8193 x 8192 does not.
    return int64_t{width} * height <= DS_GRID_MAX_CELLS;
}

// A block of n real 0 cells (null for none or when memory runs out).
static RValue* NewCells(int64_t n) {
    if (n <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(n) * sizeof(RValue);
    void* block = Code_Alloc(bytes);
    if (block != nullptr) std::memset(block, 0, bytes);
    return static_cast<RValue*>(block);
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) {
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid() {
    // Must come before the free, since it walks cells_ using the current sizes.
    ReleaseCells();
    Code_Free(cells_);
    cells_ = nullptr;
    width_ = 0;
    height_ = 0;
    DsProxy_Detach(&proxy_);
}

// Callback given to the proxy together with the grid pointer, hence the void parameter. With no
// block, CellCount is 0 and nothing is marked.
void CDS_Grid::MarkCells(void* grid) {
    const CDS_Grid* self = static_cast<const CDS_Grid*>(grid);
    const int64_t n = self->CellCount();
    for (int64_t i = 0; i < n; ++i) GC_MarkValue(&self->cells_[i]);
}

void CDS_Grid::ReleaseCells() {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) DsValue_Release(&cells_[i]);
}

void CDS_Grid::EnsureProxy(const RValue* value) {
    DsProxy_Ensure(&proxy_, DS_KIND_GRID, this, MarkCells, value);
}

bool CDS_Grid::SetSize(int32_t width, int32_t height) {
    ReleaseCells();
    Code_Free(cells_);
    cells_ = nullptr;
    const bool allowed = DsGrid_SizeAllowed(width, height);
    width_ = allowed ? width : 0;
    height_ = allowed ? height : 0;
    // A 5 x 0 grid ends here with its sizes kept and cells_ null; Inside rejects every position in
    // it.
    if (!allowed || width <= 0 || height <= 0) return allowed;
    cells_ = NewCells(int64_t{width} * height);
    if (cells_ == nullptr) {
        width_ = 0;
        height_ = 0;
        return false;
    }
    return true;
}

bool CDS_Grid::Resize(int32_t width, int32_t height) {
    if (!DsGrid_SizeAllowed(width, height)) return false;
    const int64_t oldWidth = cells_ != nullptr ? width_ : 0;
    const int64_t oldHeight = cells_ != nullptr ? height_ : 0;
    RValue* old = cells_;
    // Detaching the old block keeps SetSize from releasing and freeing it, so it can be put back
    // on failure or emptied cell by cell on success.
    cells_ = nullptr;
    if (!SetSize(width, height)) {
        cells_ = old;
        width_ = static_cast<int32_t>(oldWidth);
        height_ = static_cast<int32_t>(oldHeight);
        return false;
    }
    // The kept cells move with their references; the others are released.
    for (int64_t y = 0; y < oldHeight; ++y) {
        for (int64_t x = 0; x < oldWidth; ++x) {
            // Old positions use the old width, while Cell uses the new one. Going from 3 x 2 to 2
            // x 3, cell (1, 1) moves from element 4 to element 3, and (2, 0) has no place and is
            // released.
            RValue* from = &old[x + y * oldWidth];
            if (RValue* to = Cell(x, y)) {
                *to = *from;
                Value_InitReal(from, 0.0);
            } else {
                DsValue_Release(from);
            }
        }
    }
    Code_Free(old);
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // Copying a grid onto itself must stop here, because SetSize would release the very cells to
    // be read.
    if (source == nullptr || source == this) return;
    if (!SetSize(source->width_, source->height_)) return;
    // The source's proxy stands in for inspecting each copied value: if it has one, this grid gets
    // one before the first store.
    if (source->proxy_ != nullptr && proxy_ == nullptr)
        proxy_ = new DS_GCProxy(DS_KIND_GRID, this, MarkCells);
    DsStoreScope scope(proxy_);
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) DsValue_Store(&cells_[i], &source->cells_[i]);
}

void CDS_Grid::Clear(const RValue* value) {
    // Held apart: value may be one of the cells being overwritten.
    RValue held;
    DsValue_Store(&held, value);
    EnsureProxy(&held);
    {
        DsStoreScope scope(proxy_);
        const int64_t n = CellCount();
        for (int64_t i = 0; i < n; ++i) CellSet(&cells_[i], &held);
    }
    Value_Destroy(&held);
}

bool CDS_Grid::Set(int64_t x, int64_t y, const RValue* value) {
    RValue* cell = Cell(x, y);
    if (cell == nullptr) return false;
    EnsureProxy(value);
    DsStoreScope scope(proxy_);
    CellSet(cell, value);
    return true;
}

void CDS_Grid::ApplyAt(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value) {
    RValue* cell = Cell(x, y);
    if (cell == nullptr) {
        OutputConsole_Printf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x,
                             y, width_, height_);
        return;
    }
    EnsureProxy(value);
    DsStoreScope scope(proxy_);
    GridCell_Apply(op, cell, value);
}

// Applies op with a held copy of value over every cell that walk visits.
template <typename Walk>
static void ApplyHeld(DS_GCProxy* proxy, int32_t op, const RValue* value, Walk walk) {
    RValue held;
    DsValue_Store(&held, value);
    struct Release {
        RValue* v;
        ~Release() { Value_Destroy(v); }
    } release{&held};
    DsStoreScope scope(proxy);
    walk([&](RValue* cell) { GridCell_Apply(op, cell, &held); });
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    // Has to precede ApplyHeld, which receives the proxy pointer by value and would miss one
    // created later.
    EnsureProxy(value);
    const GridBox box = GridBox_Rect(width_, height_, x1, y1, x2, y2);
    ApplyHeld(proxy_, op, value, [&](auto apply) {
        GridBox_Walk(box, [&](int64_t x, int64_t y) {
            // No null test is needed, as the box is already clipped to this grid.
            apply(Cell(x, y));
            return true;
        });
    });
}

void CDS_Grid::ApplyDisk(int32_t op, double cx, double cy, double r, const RValue* value) {
    EnsureProxy(value);
    const GridBox box = GridBox_Disk(width_, height_, cx, cy, r);
    ApplyHeld(proxy_, op, value, [&](auto apply) {
        GridBox_WalkDisk(box, cx, cy, r, [&](int64_t x, int64_t y) {
            apply(Cell(x, y));
            return true;
        });
    });
}

void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t x, int32_t y) {
    if (source == nullptr) return;
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2));
    int64_t sx1 = std::min<int64_t>(int64_t{source->width_} - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2));
    int64_t sy1 = std::min<int64_t>(int64_t{source->height_} - 1, std::max(y1, y2));
    const int64_t dx0 = std::max<int64_t>(x, 0);
    const int64_t dy0 = std::max<int64_t>(y, 0);
    // A negative target skips the source columns that would land left of the grid: with x = -2 and
    // source columns 0 to 4, sx0 becomes 2 and column 2 lands on column 0.
    if (x < 0) sx0 -= x;
    if (y < 0) sy0 -= y;
    // Cuts the far end to what fits: in a target 5 wide with x = 3 and sx0 = 0, sx1 is at most 1,
    // so columns 0 and 1 land on 3 and 4. An end below its start makes the loops do nothing.
    sx1 = std::min(sx1, int64_t{width_} - 1 - dx0 + sx0);
    sy1 = std::min(sy1, int64_t{height_} - 1 - dy0 + sy0);
    if (proxy_ == nullptr && source->proxy_ != nullptr)
        proxy_ = new DS_GCProxy(DS_KIND_GRID, this, MarkCells);
    DsStoreScope scope(proxy_);
    // Walking away from the destination reads every source cell before it is overwritten
    // when the source is this grid.
    const bool columnsDown = sx0 < dx0;
    // Moving columns 0 to 2 one to the right visits 2, 1, 0, so column 1 is read before column 0
    // lands on it. The row direction matters when the columns coincide.
    const bool rowsDown = sy0 < dy0;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const int64_t sx = columnsDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t sy = rowsDown ? sy1 - j : sy0 + j;
            const RValue* from = source->Cell(sx, sy);
            RValue* to = Cell(sx - sx0 + dx0, sy - sy0 + dy0);
            if (from != nullptr && to != nullptr) GridCell_Apply(op, to, from);
        }
    }
}

// ---- Table -------------------------------------------------------------------------------

DsIndexTable<CDS_Grid>& DsTables_Grids() {
    // Built on the first call and shared by all later ones, so it does not depend on the order in
    // which globals are initialised.
    static DsIndexTable<CDS_Grid> table;
    return table;
}

CDS_Grid* DsGrid_Find(int32_t index) {
    return DsTables_Grids().Get(index);
}

int32_t DsTables_CountGrids(int32_t* highest, int32_t* length) {
    return DsTables_Grids().CountLive(highest, length);
}

void DsGrids_FreeAll() {
    DsTables_Grids().FreeAll();
}

void DsGrids_ResetForTest() {
    DsGrids_FreeAll();
    DsTables_Grids().Reset();
}
