// Grid statistics, searches, row sorting and shuffling.
#include <cstring>
#include <vector>

#include "code/argument_check.h"
#include "code/console.h"
#include "support/ds_grid.h"
#include "support/ds_grid_area.h"
#include "support/random.h"

namespace {

// The extreme cell of an area: the first in scan order among equals. Notes whether a string
// met a non-string along the way (only while debug checks are on).
struct Extreme {
    const RValue* best = nullptr;
    bool mixed = false;
    int sign;  // 1: greatest, -1: least

    bool Visit(const RValue* q) {
        if (best == nullptr) {
            best = q;
            return true;
        }
        if (DebugChecks && ((best->kind == VALUE_STRING) != (q->kind == VALUE_STRING))) mixed = true;
        const int c = DsValue_Compare(best, q);
        if ((sign > 0 && c < 0) || (sign < 0 && c > 0)) best = q;
        return true;
    }

    // Copies the extreme into result (untouched for an empty area), then the warning.
    void Finish(RValue* result, const char* builtinName) const {
        if (best != nullptr) DsValue_Return(result, best);
        if (mixed) {
            OutputConsole_Printf("Warning:: %s called on grid with mix of strings and numerical values\n",
                                 builtinName);
        }
    }
};

// Sum and count of the plain real cells of an area.
struct PlainReals {
    double sum = 0.0;
    int64_t count = 0;
    bool Visit(const RValue* q) {
        if (q->kind == VALUE_NUMBER) {
            sum += q->real;
            ++count;
        }
        return true;
    }
    double Mean() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
};

// The first cell equal to a value: its position, or -1.
struct Search {
    const RValue* value;
    int64_t x = -1;
    int64_t y = -1;
    bool Visit(int64_t cx, int64_t cy, const RValue* q) {
        if (DsValue_Compare(q, value) != 0) return true;
        x = cx;
        y = cy;
        return false;
    }
};

}  // namespace

// Calls visitor.Visit(cell) over the rectangle.
template <typename Visitor>
static void VisitRect(const CDS_Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      Visitor& visitor) {
    const GridBox box = GridBox_Rect(grid->GetWidth(), grid->GetHeight(), x1, y1, x2, y2);
    GridBox_Walk(box, [&](int64_t x, int64_t y) { return visitor.Visit(grid->Cell(x, y)); });
}

// Calls visitor.Visit(cell) over the disk.
template <typename Visitor>
static void VisitDisk(const CDS_Grid* grid, double cx, double cy, double r, Visitor& visitor) {
    const GridBox box = GridBox_Disk(grid->GetWidth(), grid->GetHeight(), cx, cy, r);
    GridBox_WalkDisk(box, cx, cy, r, [&](int64_t x, int64_t y) { return visitor.Visit(grid->Cell(x, y)); });
}

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme e{nullptr, false, 1};
    VisitRect(this, x1, y1, x2, y2, e);
    e.Finish(result, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Extreme e{nullptr, false, -1};
    VisitRect(this, x1, y1, x2, y2, e);
    e.Finish(result, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* result, double cx, double cy, double r) const {
    Extreme e{nullptr, false, 1};
    VisitDisk(this, cx, cy, r, e);
    e.Finish(result, "ds_grid_get_max");
}

void CDS_Grid::GetDiskMin(RValue* result, double cx, double cy, double r) const {
    Extreme e{nullptr, false, -1};
    VisitDisk(this, cx, cy, r, e);
    e.Finish(result, "ds_grid_get_disk_min");
}

void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    PlainReals p;
    VisitRect(this, x1, y1, x2, y2, p);
    Value_SetReal(result, p.Mean());
}

void CDS_Grid::GetDiskMean(RValue* result, double cx, double cy, double r) const {
    PlainReals p;
    VisitDisk(this, cx, cy, r, p);
    Value_SetReal(result, p.Mean());
}

void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    struct {
        double sum = 0.0;
        // Raises the number-argument error for a cell that is not a number.
        bool Visit(const RValue* q) {
            sum += Arg_GetReal(q, 0);
            return true;
        }
    } total;
    VisitRect(this, x1, y1, x2, y2, total);
    Value_SetReal(result, total.sum);
}

void CDS_Grid::GetDiskSum(RValue* result, double cx, double cy, double r) const {
    PlainReals p;
    VisitDisk(this, cx, cy, r, p);
    Value_SetReal(result, p.sum);
}

// The search over a rectangle, or a disk when disk is given.
static Search Find(const CDS_Grid* grid, const GridBox& box, const double* disk, const RValue* value) {
    Search s{value};
    auto visit = [&](int64_t x, int64_t y) { return s.Visit(x, y, grid->Cell(x, y)); };
    if (disk != nullptr) {
        GridBox_WalkDisk(box, disk[0], disk[1], disk[2], visit);
    } else {
        GridBox_Walk(box, visit);
    }
    return s;
}

void CDS_Grid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const RValue* value) const {
    const Search s = Find(this, GridBox_Rect(width_, height_, x1, y1, x2, y2), nullptr, value);
    Value_SetReal(result, s.x >= 0 ? 1.0 : 0.0);
}

void CDS_Grid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const RValue* value) const {
    const Search s = Find(this, GridBox_Rect(width_, height_, x1, y1, x2, y2), nullptr, value);
    Value_SetReal(result, static_cast<double>(s.x));
}

void CDS_Grid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const RValue* value) const {
    const Search s = Find(this, GridBox_Rect(width_, height_, x1, y1, x2, y2), nullptr, value);
    Value_SetReal(result, static_cast<double>(s.y));
}

void CDS_Grid::ValueDiskExists(RValue* result, double cx, double cy, double r, const RValue* value) const {
    const double disk[3] = {cx, cy, r};
    const Search s = Find(this, GridBox_Disk(width_, height_, cx, cy, r), disk, value);
    Value_SetReal(result, s.x >= 0 ? 1.0 : 0.0);
}

void CDS_Grid::ValueDiskX(RValue* result, double cx, double cy, double r, const RValue* value) const {
    const double disk[3] = {cx, cy, r};
    const Search s = Find(this, GridBox_Disk(width_, height_, cx, cy, r), disk, value);
    Value_SetReal(result, static_cast<double>(s.x));
}

void CDS_Grid::ValueDiskY(RValue* result, double cx, double cy, double r, const RValue* value) const {
    const double disk[3] = {cx, cy, r};
    const Search s = Find(this, GridBox_Disk(width_, height_, cx, cy, r), disk, value);
    Value_SetReal(result, static_cast<double>(s.y));
}

// ---- Sort and shuffle ---------------------------------------------------------------------

// Merges the runs [lo, mid) and [mid, hi) of from into to. Every index stays inside its run
// whatever compare answers, so a comparison that is no strict weak order only gives an odd
// order, never a stray access.
template <typename Compare>
static void MergeRows(const int32_t* from, int32_t* to, size_t lo, size_t mid, size_t hi, Compare& compare) {
    size_t left = lo;
    size_t right = mid;
    size_t out = lo;
    while (left < mid && right < hi) {
        to[out++] = compare(from[right], from[left]) < 0 ? from[right++] : from[left++];
    }
    while (left < mid) to[out++] = from[left++];
    while (right < hi) to[out++] = from[right++];
}

void CDS_Grid::Sort(int32_t column, int sign) {
    if (cells_ == nullptr || column < 0 || column >= width_) return;
    const size_t n = static_cast<size_t>(height_);
    auto compare = [this, column, sign](int32_t r1, int32_t r2) {
        return DsValue_Compare(Cell(column, r1), Cell(column, r2)) * sign;
    };
    // The row order is sorted first; the cells move only once it is complete, so a
    // comparison that raises leaves the grid as it was.
    std::vector<int32_t> a(n);
    std::vector<int32_t> b(n);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<int32_t>(i);
    int32_t* from = a.data();
    int32_t* to = b.data();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            MergeRows(from, to, lo, std::min(lo + width, n), std::min(lo + 2 * width, n), compare);
        }
        std::swap(from, to);
    }
    // Rows move as bit copies: every reference stays with its cell.
    const size_t rowBytes = static_cast<size_t>(width_) * sizeof(RValue);
    std::vector<RValue> copy(cells_, cells_ + CellCount());
    for (size_t j = 0; j < n; ++j) {
        std::memcpy(&cells_[j * static_cast<size_t>(width_)], &copy[static_cast<size_t>(from[j]) * width_],
                    rowBytes);
    }
}

void CDS_Grid::Shuffle() {
    if (cells_ == nullptr) return;
    // At most 8 x 2^26 swaps: fits in 64 bits.
    const int64_t swaps = 8 * CellCount();
    for (int64_t i = 0; i < swaps; ++i) {
        const uint32_t x1 = Random_Int(width_);
        const uint32_t x2 = Random_Int(width_);
        const uint32_t y1 = Random_Int(height_);
        const uint32_t y2 = Random_Int(height_);
        if (x1 == x2 && y1 == y2) continue;
        RValue* a = Cell(x1, y1);
        RValue* b = Cell(x2, y2);
        if (a != nullptr && b != nullptr) std::swap(*a, *b);
    }
}
