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

bool SkBounds::PolygonIntersects(const std::vector<float>& p, float x1, float y1, float x2, float y2) {
    const size_t n = p.size() / 2;
    if (n == 0) return false;
    const float w12 = x1 - x2, h12 = y1 - y2;
    const float det1 = x1 * y2 - y1 * x2;
    float x3 = p[2 * (n - 1)], y3 = p[2 * (n - 1) + 1];
    for (size_t i = 0; i < n; ++i) {
        const float x4 = p[2 * i], y4 = p[2 * i + 1];
        const float det2 = x3 * y4 - y3 * x4;
        const float w34 = x3 - x4, h34 = y3 - y4;
        const float det3 = w12 * h34 - h12 * w34;
        if (det3 != 0) {
            const float x = (det1 * w34 - w12 * det2) / det3;
            const float y = (det1 * h34 - h12 * det2) / det3;
            const bool onFirst = ((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) &&
                                 ((y >= y3 && y <= y4) || (y >= y4 && y <= y3));
            const bool onSecond = ((x >= x1 && x <= x2) || (x >= x2 && x <= x1)) &&
                                  ((y >= y1 && y <= y2) || (y >= y2 && y <= y1));
            if (onFirst && onSecond) return true;
        }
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
