// The bounding-box attachments a posed skeleton shows, as world polygons, with the box
// around them all; point containment and segment crossing over those polygons.
#pragma once

#include <vector>

#include "skeleton/sk_data.h"

class SkSkeleton;

class SkBounds {
public:
    // Collects the bounding polygons of the skeleton as it stands (world transforms
    // already updated); with aabb, also the box around them.
    void Update(const SkSkeleton& skeleton, bool aabb);
    // The bounding box whose polygon holds the point (even-odd rule), or null.
    const SkAttachment* ContainsPoint(float x, float y) const;
    // The bounding box whose polygon an edge of the segment crosses, or null.
    const SkAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
    // True when the polygon holds the point.
    static bool PolygonContains(const std::vector<float>& polygon, float x, float y);
    // True when the segment crosses an edge of the polygon (closing edge included).
    static bool PolygonIntersects(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);

    std::vector<const SkAttachment*> boxes;
    std::vector<std::vector<float>> polygons;  // x, y pairs per box
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
