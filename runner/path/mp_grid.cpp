// Motion-planning grids: the record's cell operations, blocking by rectangle and by
// instance, the grid table, drawing and the copy into a ds_grid. The route search is in
// mp_grid_route.cpp.
#include "path/mp_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "code/script_error.h"
#include "code/value.h"
#include "graphics/draw_shapes.h"
#include "object/collision_shape.h"
#include "object/instance.h"
#include "sprite/sprite.h"
#include "support/ds_grid.h"

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : left_(left),
      top_(top),
      columns_(columns),
      rows_(rows),
      cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      cells_(static_cast<size_t>(int64_t{columns} * rows), MP_CELL_FREE) {}

int32_t CGrid::GetCell(int32_t c, int32_t r) const {
    return Inside(c, r) ? cells_[static_cast<size_t>(Index(c, r))] : MP_CELL_BLOCKED;
}

void CGrid::SetCell(int32_t c, int32_t r, int32_t value) {
    if (Inside(c, r)) cells_[static_cast<size_t>(Index(c, r))] = value;
}

void CGrid::ClearAll() {
    std::fill(cells_.begin(), cells_.end(), MP_CELL_FREE);
}

// (v - origin) / size truncated toward zero: a first cell raised to 0, a last one lowered to
// count - 1. The arithmetic is 64-bit and the result is also bounded on its other side
// (count or -1: an empty range), so no coordinate can overflow it or index past the grid.
static int32_t CellSpan(int64_t v, int64_t origin, int64_t size, int32_t count, bool first) {
    const int64_t cell = (v - origin) / size;
    if (first) return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, count));
    return static_cast<int32_t>(std::clamp<int64_t>(cell, -1, count - 1));
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    const int32_t c1 = CellSpan(std::min(x1, x2), left_, cellWidth_, columns_, true);
    const int32_t c2 = CellSpan(std::max(x1, x2), left_, cellWidth_, columns_, false);
    const int32_t r1 = CellSpan(std::min(y1, y2), top_, cellHeight_, rows_, true);
    const int32_t r2 = CellSpan(std::max(y1, y2), top_, cellHeight_, rows_, false);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= r2; ++r) cells_[static_cast<size_t>(Index(c, r))] = value;
    }
}

// trunc(v) (single precision, v a number) clamped to [lo, hi].
static int32_t TruncClamp(float v, int32_t lo, int32_t hi) {
    const float t = std::trunc(v);
    if (t < static_cast<float>(lo)) return lo;
    if (t > static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(t);
}

// True when the cells the instance covers are tested precisely rather than blocked by box:
// asked for, or the instance shows a sprite that collides as a rotated rectangle without a
// mask sprite of its own.
static bool TestsPrecisely(const CInstance* instance, bool precise) {
    if (precise) return true;
    if (Sprite_Get(instance->maskIndex) != nullptr) return false;
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    return sprite != nullptr && sprite->rotatedBox;
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox(true);
    const float e = Collision_IsIntegerMode() ? 0.0f : 0.0001f;
    const auto w = static_cast<float>(cellWidth_), h = static_cast<float>(cellHeight_);
    const auto l = static_cast<float>(left_), t = static_cast<float>(top_);
    const InstanceBBox& box = instance->bbox;
    const float fc1 = (box.left + e - l) / w, fc2 = (box.right - e - l) / w;
    const float fr1 = (box.top + e - t) / h, fr2 = (box.bottom - e - t) / h;
    if (std::isnan(fc1) || std::isnan(fc2) || std::isnan(fr1) || std::isnan(fr2)) return;
    // The first cell is at least 0 and the last at most count - 1; a box wholly outside the
    // grid gives an empty range on one side.
    const int32_t c1 = TruncClamp(fc1, 0, columns_);
    const int32_t c2 = TruncClamp(fc2, -1, columns_ - 1);
    const int32_t r1 = TruncClamp(fr1, 0, rows_);
    const int32_t r2 = TruncClamp(fr2, -1, rows_ - 1);
    const bool testEach = TestsPrecisely(instance, precise);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= r2; ++r) {
            int32_t& cell = cells_[static_cast<size_t>(Index(c, r))];
            if (!testEach) {
                cell = MP_CELL_BLOCKED;
                continue;
            }
            if (cell == MP_CELL_BLOCKED) continue;
            const auto x1 = static_cast<float>(int64_t{left_} + int64_t{c} * cellWidth_);
            const auto y1 = static_cast<float>(int64_t{top_} + int64_t{r} * cellHeight_);
            if (Instance_CollidesRectangle(instance, x1, y1, x1 + w - 1.0f, y1 + h - 1.0f, true))
                cell = MP_CELL_BLOCKED;
        }
    }
}

// ---- The grid table ---------------------------------------------------------------------

static std::vector<std::unique_ptr<CGrid>>& Table() {
    static std::vector<std::unique_ptr<CGrid>> table;
    return table;
}

bool MPGrid_SizeAllowed(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight) {
    if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) return false;
    return int64_t{columns} * rows <= MP_GRID_MAX_CELLS;
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight) {
    if (!MPGrid_SizeAllowed(columns, rows, cellWidth, cellHeight)) return -1;
    auto grid = std::make_unique<CGrid>(left, top, columns, rows, cellWidth, cellHeight);
    auto& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) {
            table[i] = std::move(grid);
            return static_cast<int32_t>(i);
        }
    }
    table.push_back(std::move(grid));
    return static_cast<int32_t>(table.size() - 1);
}

CGrid* MPGrid_Get(int32_t id) {
    auto& table = Table();
    if (id < 0 || static_cast<size_t>(id) >= table.size()) return nullptr;
    return table[static_cast<size_t>(id)].get();
}

void MPGrid_Destroy(int32_t id) {
    if (MPGrid_Get(id) != nullptr) Table()[static_cast<size_t>(id)].reset();
}

int32_t MPGrid_CountLive(int32_t* highest, int32_t* length) {
    const auto& table = Table();
    int32_t count = 0, top = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) continue;
        ++count;
        top = static_cast<int32_t>(i);
    }
    if (highest != nullptr) *highest = top;
    if (length != nullptr) *length = static_cast<int32_t>(table.size());
    return count;
}

void MPGrid_FreeAll() {
    auto& table = Table();
    table.clear();
    table.shrink_to_fit();
}

void MPGrid_ToDsGrid(int32_t id, int32_t dsGrid) {
    const CGrid* grid = MPGrid_Get(id);
    CDS_Grid* target = DsGrid_Find(dsGrid);
    if (grid == nullptr || target == nullptr) {
        Runtime_ErrorText("Invalid source or destination grid");
        return;
    }
    if (target->GetWidth() != grid->Columns() || target->GetHeight() != grid->Rows()) {
        Runtime_ErrorText("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    RValue value{};
    for (int32_t c = 0; c < grid->Columns(); ++c) {
        for (int32_t r = 0; r < grid->Rows(); ++r) {
            Value_InitReal(&value, grid->GetCell(c, r));
            target->Set(c, r, &value);
        }
    }
}

// ---- Drawing ----------------------------------------------------------------------------

void MPGrid_Draw(int32_t id) {
    const CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr) return;
    for (int32_t c = 0; c < grid->Columns(); ++c) {
        for (int32_t r = 0; r < grid->Rows(); ++r) {
            const auto x1 = static_cast<float>(int64_t{grid->Left()} + int64_t{c} * grid->CellWidth());
            const auto y1 = static_cast<float>(int64_t{grid->Top()} + int64_t{r} * grid->CellHeight());
            const uint32_t colour =
                grid->GetCell(c, r) == MP_CELL_BLOCKED ? MP_GRID_COLOUR_BLOCKED : MP_GRID_COLOUR_FREE;
            GR_Draw_Rectangle_Colour(x1, y1, x1 + static_cast<float>(grid->CellWidth()),
                                     y1 + static_cast<float>(grid->CellHeight()), colour, colour, colour, colour,
                                     false);
        }
    }
}
