// The regions of the room that the eight views show, as the view events test them: an
// axis-aligned box in whole room units and, for a turned view, the four corners of the
// turned rectangle. Points inside the region lie on the negative side of all four edges.
//
// Main thread only (cameras are read and may be rebuilt).
#pragma once

#include <array>
#include <cstdint>

struct CRoom;
struct InstanceBBox;

struct ViewRegion {
    bool visible = false;  // the view is on; an invisible view has no events
    bool rotated = false;  // the corners (not only the box) decide
    float left = 0, top = 0, right = 0, bottom = 0;
    std::array<float, 4> cornerX{};
    std::array<float, 4> cornerY{};
};

using ViewRegions = std::array<ViewRegion, 8>;

// The regions of room's views. Under the newer timing model each visible view's region
// comes from its camera (a dirty camera is updated first); without a camera it is the box
// 0, 0, 0, 0. Under the old model from the view rectangle and angle.
ViewRegions ViewRegions_Compute(const CRoom& room, bool newerTiming);
// The region of one view rectangle under the old timing model (angle in degrees).
ViewRegion ViewRegion_FromRectangle(float x, float y, float width, float height, float angle);

// Which side of edge i (corner i to corner i + 1) the point lies on: negative inside,
// positive beyond the edge.
float ViewRegion_Side(const ViewRegion& region, int32_t edge, float px, float py);
// Outside View for an instance without sprite or mask: the point (x, y) lies outside.
bool ViewRegion_PointOutside(const ViewRegion& region, float x, float y);
// Outside View for an instance with a sprite or mask: the box misses the region.
bool ViewRegion_BoxOutside(const ViewRegion& region, const InstanceBBox& box);
// Boundary View: the box meets the region and touches or crosses its border.
bool ViewRegion_BoxOnBoundary(const ViewRegion& region, const InstanceBBox& box);
