#include "skeleton/sk_bounds.h"

#include <algorithm>
#include <cfloat>

#include "skeleton/sk_skeleton.h"

void SkBounds::Update(const SkSkeleton& skeleton, bool aabb) {
    boxes.clear();
    size_t used = 0;
    for (const SkSlot* slot : skeleton.drawOrder) {
        const SkAttachment* a = slot->attachment;
        if (a == nullptr || a->type != SK_ATTACHMENT_BOUNDING_BOX) continue;
        if (polygons.size() <= used) polygons.emplace_back();
        std::vector<float>& p = polygons[used++];
        p.resize(static_cast<size_t>(a->worldVerticesLength));
        SkVertices_ComputeWorldVertices(*a, skeleton, *slot, p.data());
        boxes.push_back(a);
    }
    polygons.resize(used);
    if (!aabb) return;
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (const auto& p : polygons) {
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            x0 = std::min(x0, p[i]), y0 = std::min(y0, p[i + 1]);
            x1 = std::max(x1, p[i]), y1 = std::max(y1, p[i + 1]);
        }
    }
    if (x0 > x1) x0 = y0 = x1 = y1 = 0;
    minX = x0, minY = y0, maxX = x1, maxY = y1;
}

bool SkBounds::PolygonContains(const std::vector<float>& p, float x, float y) {
    const size_t n = p.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        if ((yi < y && yj >= y) || (yj < y && yi >= y)) {
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
        }
    }
    return n > 0 && inside;
}

namespace {

// Twice the signed area of (a, b, c): which side of a -> b the point c lies on. Computed in
// double so that the sign is exact for float inputs of ordinary size.
double Orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// For c on the line through a and b: whether it lies between them.
bool Within(double ax, double ay, double bx, double by, double cx, double cy) {
    return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
}

// Whether the segments (p1, p2) and (p3, p4) meet, touching included. Decided by the
// sides the ends lie on rather than by an intersection point, which rounding moves off an
// axis-aligned segment.
bool SegmentsMeet(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    const double d1 = Orient(x3, y3, x4, y4, x1, y1), d2 = Orient(x3, y3, x4, y4, x2, y2);
    const double d3 = Orient(x1, y1, x2, y2, x3, y3), d4 = Orient(x1, y1, x2, y2, x4, y4);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && Within(x3, y3, x4, y4, x1, y1)) || (d2 == 0 && Within(x3, y3, x4, y4, x2, y2)) ||
           (d3 == 0 && Within(x1, y1, x2, y2, x3, y3)) || (d4 == 0 && Within(x1, y1, x2, y2, x4, y4));
}

}  // namespace

bool SkBounds::PolygonIntersects(const std::vector<float>& p, float x1, float y1, float x2, float y2) {
    const size_t n = p.size() / 2;
    if (n == 0) return false;
    float x3 = p[2 * (n - 1)], y3 = p[2 * (n - 1) + 1];
    for (size_t i = 0; i < n; ++i) {
        const float x4 = p[2 * i], y4 = p[2 * i + 1];
        if (SegmentsMeet(x1, y1, x2, y2, x3, y3, x4, y4)) return true;
        x3 = x4, y3 = y4;
    }
    return false;
}

const SkAttachment* SkBounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (PolygonContains(polygons[i], x, y)) return boxes[i];
    return nullptr;
}

const SkAttachment* SkBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (PolygonIntersects(polygons[i], x1, y1, x2, y2)) return boxes[i];
    return nullptr;
}
