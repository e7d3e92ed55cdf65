/*
 * Turns each enabled view into a region of the room and tests points and instance boxes against
 * it. A region comes either from a camera's inverse matrix or from a rectangle turned about its
 * centre, and both ways fill the same box and four corners. The tests try the cheap axis-aligned
 * box first and go on to the signed edge test only when the region is marked as rotated. That edge
 * test relies on the corner order set when the region is built.
 */
#include "run/view_regions.h"

#include <algorithm>
#include <cmath>

#include "object/instance.h"
#include "room/camera.h"
#include "room/room.h"

constexpr float kDegreesToRadians = 0.017453292f;
// Angles up to this many degrees count as no turn under the old timing model.
constexpr float kUnturnedAngle = 0.0001f;

// The box around the corners, each bound cut to its integer part.
static void BoxAroundCorners(ViewRegion* r) {
    // The iterators point into the corner arrays, so the corners must be stored before this runs.
    // Truncation goes toward zero: a bound of 25.7 becomes 25 and one of -25.7 becomes -25.
    const auto [minX, maxX] = std::minmax_element(r->cornerX.begin(), r->cornerX.end());
    const auto [minY, maxY] = std::minmax_element(r->cornerY.begin(), r->cornerY.end());
    r->left = std::trunc(*minX);
    r->right = std::trunc(*maxX);
    r->top = std::trunc(*minY);
    r->bottom = std::trunc(*maxY);
}

static void SetCorners(ViewRegion* r, const float (&xs)[4], const float (&ys)[4]) {
    for (int i = 0; i < 4; ++i) {
        r->cornerX[static_cast<size_t>(i)] = xs[i];
        r->cornerY[static_cast<size_t>(i)] = ys[i];
    }
}

// The clip-space corners (-1, +1), (+1, +1), (+1, -1), (-1, -1) taken back into the room
// by the camera's inverse view-projection (row vectors).
static ViewRegion FromCamera(CCamera* camera) {
    ViewRegion r;
    r.visible = true;
    if (camera == nullptr) return r;  // the box 0, 0, 0, 0, not turned
    if (camera->IsDirty()) camera->Update();
    const Matrix4& m = camera->GetInvViewProjMat();
    // Only the x, y and translation rows are used, which means clip depth 0 and no division by w.
    const float xs[4] = {m[12] - m[0] + m[4], m[12] + m[0] + m[4], m[12] + m[0] - m[4], m[12] - m[0] - m[4]};
    const float ys[4] = {m[13] - m[1] + m[5], m[13] + m[1] + m[5], m[13] + m[1] - m[5], m[13] - m[1] - m[5]};
    SetCorners(&r, xs, ys);
    BoxAroundCorners(&r);
    // Set even for a camera that is not turned, so the edge tests decide for every region built
    // from a camera.
    r.rotated = true;
    return r;
}

ViewRegion ViewRegion_FromRectangle(float x, float y, float width, float height, float angle) {
    ViewRegion r;
    r.visible = true;
    if (angle <= kUnturnedAngle) {
        r.left = std::round(x);
        r.top = std::round(y);
        // The sum is rounded, not the width: x 0.4 and width 10.4 give left 0 and right 11.
        r.right = std::round(x + width);
        r.bottom = std::round(y + height);
        // The same winding as a turned region (inside on the negative side of every edge).
        const float xs[4] = {r.left, r.right, r.right, r.left};
        const float ys[4] = {r.bottom, r.bottom, r.top, r.top};
        SetCorners(&r, xs, ys);
        return r;
    }
    // For a 100 by 50 view at 0, 0 and angle 90, the centre is (50, 25), c is about 0 and s is -1,
    // so the corners come out near (25, -25), (25, 75), (75, 75) and (75, -25).
    const float a = -angle * kDegreesToRadians;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    const float cx = x + hw;
    const float cy = y + hh;
    const float xs[4] = {cx - hw * c + hh * s, cx + hw * c + hh * s, cx + hw * c - hh * s,
                         cx - hw * c - hh * s};
    const float ys[4] = {cy + hw * s + hh * c, cy - hw * s + hh * c, cy - hw * s - hh * c,
                         cy + hw * s - hh * c};
    SetCorners(&r, xs, ys);
    BoxAroundCorners(&r);
    r.rotated = true;
    return r;
}

ViewRegions ViewRegions_Compute(const CRoom& room, bool newerTiming) {
    ViewRegions regions{};
    for (size_t j = 0; j < regions.size(); ++j) {
        const RoomView& view = room.views[j];
        // A skipped view keeps its default region with visible false, so the index in the result
        // stays the view number.
        if (!view.enabled) continue;
        regions[j] = newerTiming ? FromCamera(CameraManager().GetCamera(view.cameraId))
                                 : ViewRegion_FromRectangle(view.viewX, view.viewY, view.viewWidth,
                                                            view.viewHeight, view.angle);
    }
    return regions;
}

// The cross product of the edge and the vector from its first corner to the point. With corners
// (0, 50) and (100, 50), the point (10, 60) gives 10 * 100 = 1000, beyond, and (10, 40) gives
// -1000. The size grows with the edge length, so callers use only the sign. The mask wraps the
// index, and edge 3 runs back to corner 0.
float ViewRegion_Side(const ViewRegion& region, int32_t edge, float px, float py) {
    const size_t i = static_cast<size_t>(edge & 3);
    const size_t n = (i + 1) & 3;
    const float edgeX = region.cornerX[n] - region.cornerX[i];
    const float edgeY = region.cornerY[n] - region.cornerY[i];
    return (py - region.cornerY[i]) * edgeX - (px - region.cornerX[i]) * edgeY;
}

// True when every corner of box lies on or beyond the same edge of the region.
static bool BoxBeyondAnEdge(const ViewRegion& region, const InstanceBBox& box) {
    const float xs[4] = {box.left, box.right, box.right, box.left};
    const float ys[4] = {box.top, box.top, box.bottom, box.bottom};
    for (int32_t edge = 0; edge < 4; ++edge) {
        bool allBeyond = true;
        // A corner exactly on the edge counts as beyond here, so a box that only touches a turned
        // region from outside misses it.
        for (int k = 0; k < 4 && allBeyond; ++k) allBeyond = ViewRegion_Side(region, edge, xs[k], ys[k]) >= 0;
        if (allBeyond) return true;
    }
    return false;
}

// True when some corner of box lies strictly beyond some edge.
static bool BoxCornerBeyond(const ViewRegion& region, const InstanceBBox& box) {
    const float xs[4] = {box.left, box.right, box.right, box.left};
    const float ys[4] = {box.top, box.top, box.bottom, box.bottom};
    for (int32_t edge = 0; edge < 4; ++edge)
        for (int k = 0; k < 4; ++k)
            if (ViewRegion_Side(region, edge, xs[k], ys[k]) > 0) return true;
    return false;
}

// The comparisons are strict, so boxes that share just a border still meet.
static bool BoxMissesViewBox(const ViewRegion& r, const InstanceBBox& b) {
    return r.left > b.right || b.left > r.right || r.top > b.bottom || b.top > r.bottom;
}

// A point exactly on the border is not outside, in the box test and the edge test alike.
bool ViewRegion_PointOutside(const ViewRegion& region, float x, float y) {
    if (region.left > x || x > region.right || region.top > y || y > region.bottom) return true;
    if (!region.rotated) return false;
    for (int32_t edge = 0; edge < 4; ++edge)
        if (ViewRegion_Side(region, edge, x, y) > 0) return true;
    return false;
}

// The edge test is needed for turned regions because a box can lie in an empty corner of the
// surrounding box without reaching the region itself.
bool ViewRegion_BoxOutside(const ViewRegion& region, const InstanceBBox& box) {
    if (BoxMissesViewBox(region, box)) return true;
    return region.rotated && BoxBeyondAnEdge(region, box);
}

// Without rotation, touching the border from inside is enough: with right at 100, a box ending at
// 100 counts. With rotation, some corner must be strictly beyond an edge while the box as a whole
// is not.
bool ViewRegion_BoxOnBoundary(const ViewRegion& region, const InstanceBBox& box) {
    if (BoxMissesViewBox(region, box)) return false;
    if (!region.rotated)
        return box.right >= region.right || box.left <= region.left || box.bottom >= region.bottom ||
               box.top <= region.top;
    return !BoxBeyondAnEdge(region, box) && BoxCornerBeyond(region, box);
}
