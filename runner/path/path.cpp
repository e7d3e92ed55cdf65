/*
 * Holds a path's control points and turns them into a polyline that can be sampled by fraction of
 * its length. Edits change the control points or the shape settings and then rebuild the whole
 * computed list, so its distances and the total length match the points when a position is asked
 * for. A straight path copies its points into that list, while a smooth one replaces corners with
 * subdivided quadratic curves. Position lookup reads only the computed list, never the control
 * points.
 */
#include "path/path.h"

#include <algorithm>
#include <cmath>

// A segment half is subdivided further only while its control point lies more than 4 pixels
// from the end it leans towards (squared distance above 16).
constexpr float kSubdivideDistanceSquared = 16.0f;

static PathPoint Midpoint(const PathPoint& a, const PathPoint& b) {
    return PathPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

static float DistanceSquared(const PathPoint& a, const PathPoint& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The distance stays 0 here; the closing pass of Compute fills it in once the list is complete.
static void AddComputed(std::vector<PathComputedPoint>* computed, const PathPoint& p) {
    computed->push_back(PathComputedPoint{p.x, p.y, p.speed, 0.0f});
}

// Each call rebuilds everything, so adding n points one by one costs quadratic time; Append takes
// many points for one rebuild.
int32_t CPath::AddPoint(float x, float y, float speed) {
    points_.push_back(PathPoint{x, y, speed});
    Compute();
    return GetCount() - 1;
}

// An index equal to the count is valid and adds at the end, unlike in ChangePoint and DeletePoint.
void CPath::InsertPoint(int32_t i, float x, float y, float speed) {
    if (i < 0 || i > GetCount()) return;
    points_.insert(points_.begin() + i, PathPoint{x, y, speed});
    Compute();
}

void CPath::ChangePoint(int32_t i, float x, float y, float speed) {
    if (i < 0 || i >= GetCount()) return;
    points_[static_cast<size_t>(i)] = PathPoint{x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t i) {
    if (i < 0 || i >= GetCount()) return;
    points_.erase(points_.begin() + i);
    Compute();
}

void CPath::Clear() {
    points_.clear();
    Compute();
}

// Only the points are taken; this path keeps its own kind, closedness and precision.
void CPath::Append(const CPath& other) {
    // A copy first: other may be this path.
    const std::vector<PathPoint> added = other.points_;
    points_.insert(points_.end(), added.begin(), added.end());
    Compute();
}

void CPath::Assign(const CPath& other) {
    if (&other == this) return;
    kind_ = other.kind_;
    closed_ = other.closed_;
    precision_ = other.precision_;
    points_ = other.points_;
    Compute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : points_) {
        p.x += dx;
        p.y += dy;
    }
    Compute();
}

// The centre must be read before the loop, since moving points would shift it. With x values 0 and
// 10 the centre is 5, so a factor of 2 gives -5 and 15.
void CPath::Rescale(float sx, float sy) {
    float cx = 0.0f, cy = 0.0f;
    GetCentre(&cx, &cy);
    for (PathPoint& p : points_) {
        p.x = cx + (p.x - cx) * sx;
        p.y = cy + (p.y - cy) * sy;
    }
    Compute();
}

void CPath::Mirror() {
    float cx = 0.0f, cy = 0.0f;
    GetCentre(&cx, &cy);
    for (PathPoint& p : points_) p.x = 2.0f * cx - p.x;
    Compute();
}

void CPath::Flip() {
    float cx = 0.0f, cy = 0.0f;
    GetCentre(&cx, &cy);
    for (PathPoint& p : points_) p.y = 2.0f * cy - p.y;
    Compute();
}

// Positive angles turn counter-clockwise on a y-down screen: at 90 degrees a point 1 right of the
// centre ends 1 above it.
void CPath::Rotate(float angle) {
    float cx = 0.0f, cy = 0.0f;
    GetCentre(&cx, &cy);
    const float a = angle * 3.1415927f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (PathPoint& p : points_) {
        const float rx = p.x - cx;
        const float ry = p.y - cy;
        p.x = cx + c * rx + s * ry;
        p.y = cy + c * ry - s * rx;
    }
    Compute();
}

void CPath::Reverse() {
    if (points_.size() >= 2) std::reverse(points_.begin(), points_.end());
    Compute();
}

void CPath::SetKind(int32_t kind) {
    kind_ = kind == 1 ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT;
    Compute();
}

void CPath::SetClosed(bool closed) {
    closed_ = closed;
    Compute();
}

void CPath::SetPrecision(int32_t precision) {
    // Clamped while still signed, so -1 becomes 0 instead of a huge unsigned depth.
    precision_ = static_cast<uint32_t>(std::clamp<int32_t>(precision, 0, PATH_MAX_PRECISION));
    Compute();
}

// The fallback is static because a reference is returned. A reference to a real point lasts only
// until the point list is next changed.
const PathPoint& CPath::GetPoint(int32_t i) const {
    static const PathPoint kNone;
    if (i < 0 || i >= GetCount()) return kNone;
    return points_[static_cast<size_t>(i)];
}

// The middle of the bounding box, not the average: x values 0, 0 and 10 give 5.
void CPath::GetCentre(float* cx, float* cy) const {
    *cx = 0.0f;
    *cy = 0.0f;
    if (points_.empty()) return;
    float minX = points_[0].x, maxX = points_[0].x;
    float minY = points_[0].y, maxY = points_[0].y;
    for (const PathPoint& p : points_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

// Example: straight points (0,0), (10,0), (10,30) have distances 0, 10, 40. Fraction 0.5 gives d =
// 20, which picks the second segment with t = 10/30 and yields (10,10).
PathPosition CPath::GetPosition(float fraction) const {
    if (computed_.empty()) return PathPosition{0.0f, 0.0f, 100.0f};
    const PathComputedPoint& first = computed_.front();
    if (computed_.size() == 1 || length_ == 0.0f) return PathPosition{first.x, first.y, first.speed};
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    if (f == 0.0f) return PathPosition{first.x, first.y, first.speed};
    const PathComputedPoint& last = computed_.back();
    if (f == 1.0f) return PathPosition{last.x, last.y, last.speed};
    const float d = length_ * f;
    // The first segment k whose end lies beyond d (the last one at most): distances never
    // decrease along the path, so a binary search finds it; it stays inside the list
    // whatever the distances hold.
    size_t k = 0;
    // At least two computed points remain here, so the unsigned subtraction cannot wrap and k + 1
    // is a valid index.
    size_t high = computed_.size() - 2;
    while (k < high) {
        const size_t mid = k + (high - k) / 2;
        if (d < computed_[mid + 1].distance) {
            high = mid;
        } else {
            k = mid + 1;
        }
    }
    const PathComputedPoint& a = computed_[k];
    const PathComputedPoint& b = computed_[k + 1];
    // Coincident points make a segment of no length, which would divide by zero below.
    if (a.distance == b.distance) return PathPosition{a.x, a.y, a.speed};
    const float t = (d - a.distance) / (b.distance - a.distance);
    return PathPosition{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.speed + (b.speed - a.speed) * t};
}

void CPath::Compute() {
    computed_.clear();
    if (kind_ == PATH_KIND_SMOOTH) {
        ComputeSmooth();
    } else {
        for (const PathPoint& p : points_) AddComputed(&computed_, p);
        // Repeating the first point makes the closing segment count towards the length.
        if (closed_ && !points_.empty()) AddComputed(&computed_, points_.front());
    }
    float distance = 0.0f;
    for (size_t i = 0; i < computed_.size(); ++i) {
        if (i > 0) {
            const float dx = computed_[i].x - computed_[i - 1].x;
            const float dy = computed_[i].y - computed_[i - 1].y;
            distance += std::sqrt(dx * dx + dy * dy);
        }
        computed_[i].distance = distance;
    }
    length_ = computed_.empty() ? 0.0f : distance;
}

// Each curve runs between the midpoints of two neighbouring sides and bends towards their shared
// corner, so consecutive curves meet. Open points (0,0), (10,0), (10,10) give one curve from (5,0)
// to (10,5), plus both path ends. At precision 0 the curves add nothing: an open path keeps just
// its ends and a closed one computes to nothing.
void CPath::ComputeSmooth() {
    const size_t n = points_.size();
    if (n == 0) return;
    if (!closed_) AddComputed(&computed_, points_[0]);
    // A closed path has a segment per point; an open one skips the two around its ends.
    const size_t segments = closed_ ? n : (n >= 2 ? n - 2 : 0);
    // The depth is bounded whatever was stored, so subdivision always ends.
    const uint32_t depth = std::min(precision_, PATH_MAX_PRECISION);
    for (size_t i = 0; i < segments; ++i) {
        const PathPoint& c0 = points_[i % n];
        const PathPoint& c1 = points_[(i + 1) % n];
        const PathPoint& c2 = points_[(i + 2) % n];
        SubdivideCurve(depth, Midpoint(c0, c1), c1, Midpoint(c1, c2));
    }
    if (!closed_) {
        AddComputed(&computed_, points_[n - 1]);
    } else if (!computed_.empty()) {
        computed_.push_back(computed_.front());
    }
}

// Emits the curve's middle point between its two halves, which keeps the points in path order; p0
// and p2 themselves are never added. For (5,0), (10,0), (10,5) the middle is (8.75,1.25), and both
// squared distances are 25, so both halves are split again if depth remains.
void CPath::SubdivideCurve(uint32_t depth, const PathPoint& p0, const PathPoint& p1, const PathPoint& p2) {
    if (depth == 0) return;
    const PathPoint m{(p0.x + 2.0f * p1.x + p2.x) / 4.0f, (p0.y + 2.0f * p1.y + p2.y) / 4.0f,
                      (p0.speed + 2.0f * p1.speed + p2.speed) / 4.0f};
    if (DistanceSquared(p1, p0) > kSubdivideDistanceSquared)
        SubdivideCurve(depth - 1, p0, Midpoint(p0, p1), m);
    AddComputed(&computed_, m);
    if (DistanceSquared(p1, p2) > kSubdivideDistanceSquared)
        SubdivideCurve(depth - 1, m, Midpoint(p1, p2), p2);
}
