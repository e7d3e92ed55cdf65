// The areas that grid operations visit: rectangles with corners in any order and disks,
// both clipped to the grid, walked x in the outer loop and y in the inner loop. Internal
// to the grid's sources.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// A clipped box of cells, bounds included; empty when x0 > x1 or y0 > y1.
struct GridBox {
    int64_t x0 = 0;
    int64_t x1 = -1;
    int64_t y0 = 0;
    int64_t y1 = -1;
};

// The rectangle (x1, y1, x2, y2) clipped to a width x height grid.
inline GridBox GridBox_Rect(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GridBox box;
    box.x0 = std::max<int64_t>(0, std::min(x1, x2));
    box.x1 = std::min<int64_t>(int64_t{width} - 1, std::max(x1, x2));
    box.y0 = std::max<int64_t>(0, std::min(y1, y2));
    box.y1 = std::min<int64_t>(int64_t{height} - 1, std::max(y1, y2));
    return box;
}

// A real bound clamped to [lo, hi] before it becomes an integer (NaN gives an empty box).
inline int64_t GridBox_Clamp(double v, int64_t lo, int64_t hi) {
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(v);
}

// The bounding box of the disk (cx, cy, r) clipped to the grid.
inline GridBox GridBox_Disk(int32_t width, int32_t height, double cx, double cy, double r) {
    GridBox box;
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(r) || width <= 0 || height <= 0) return box;
    box.x0 = GridBox_Clamp(std::floor(cx - r), 0, width);
    box.x1 = GridBox_Clamp(std::ceil(cx + r), -1, int64_t{width} - 1);
    box.y0 = GridBox_Clamp(std::floor(cy - r), 0, height);
    box.y1 = GridBox_Clamp(std::ceil(cy + r), -1, int64_t{height} - 1);
    return box;
}

// True when cell (x, y) lies in the disk (boundary included).
inline bool GridBox_InDisk(int64_t x, int64_t y, double cx, double cy, double r) {
    const double dx = static_cast<double>(x) - cx;
    const double dy = static_cast<double>(y) - cy;
    return dx * dx + dy * dy <= r * r;
}

// Calls visit(x, y) for every cell of the box, column by column; visit returns false to stop.
template <typename Visit>
inline void GridBox_Walk(const GridBox& box, Visit visit) {
    for (int64_t x = box.x0; x <= box.x1; ++x) {
        for (int64_t y = box.y0; y <= box.y1; ++y) {
            if (!visit(x, y)) return;
        }
    }
}

// The same over the cells of the disk only.
template <typename Visit>
inline void GridBox_WalkDisk(const GridBox& box, double cx, double cy, double r, Visit visit) {
    GridBox_Walk(box, [&](int64_t x, int64_t y) { return !GridBox_InDisk(x, y, cx, cy, r) || visit(x, y); });
}
