/*
 * Builds circles, boxes and convex polygons and answers whether a point lies in them and what box
 * encloses them. A polygon is filled point by point and then finished, which derives its hull; the
 * point and bounds queries read only that hull, so until then the polygon behaves as empty.
 * Circles and boxes are ready as soon as they are made.
 */
#include "physics/particle_shape.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to a
// (y up), zero when the three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone-chain hull without collinear points; returns its size (below 3 when the points
// make no area).
int32_t ConvexHull(const b2Vec2* points, int32_t count, b2Vec2* hull) {
    // At most eight points: an insertion sort by x, then y.
    b2Vec2 sorted[ParticleShape::kMaxPoints];
    count = std::min(count, ParticleShape::kMaxPoints);
    for (int32_t i = 0; i < count; ++i) {
        int32_t j = i;
        while (j > 0 && (points[i].x < sorted[j - 1].x || (points[i].x == sorted[j - 1].x && points[i].y < sorted[j - 1].y))) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = points[i];
    }
    b2Vec2 chain[2 * ParticleShape::kMaxPoints];
    int32_t k = 0;
    // Builds the lower side from left to right. Popping on zero as well drops points in line and
    // repeated points.
    for (int32_t i = 0; i < count; ++i) {
        while (k >= 2 && Cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0.0f) --k;
        chain[k++] = sorted[i];
    }
    // Builds the upper side back from right to left; lower keeps the finished lower side from
    // being popped.
    for (int32_t i = count - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && Cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0.0f) --k;
        chain[k++] = sorted[i];
    }
    // The walk ends on its starting point, which is not counted twice: a square gives k = 5 and
    // size 4. Without points k - 1 is -1, hence the max.
    const int32_t size = std::max(0, k - 1);
    std::copy(chain, chain + std::min(size, ParticleShape::kMaxPoints), hull);
    return size >= 3 ? std::min(size, ParticleShape::kMaxPoints) : 0;
}

}  // namespace

ParticleShape ParticleShape::Circle(b2Vec2 centre, float radius) {
    ParticleShape s;
    s.kind_ = Kind::Circle;
    s.centre_ = centre;
    // A negative radius would turn the bounds inside out, with lower above upper.
    s.radius_ = std::fabs(radius);
    return s;
}

ParticleShape ParticleShape::Box(b2Vec2 centre, float halfWidth, float halfHeight) {
    ParticleShape s;
    s.kind_ = Kind::Box;
    s.centre_ = centre;
    s.half_ = b2Vec2(std::fabs(halfWidth), std::fabs(halfHeight));
    return s;
}

ParticleShape ParticleShape::Polygon() {
    ParticleShape s;
    s.kind_ = Kind::Polygon;
    return s;
}

bool ParticleShape::AddPoint(b2Vec2 point) {
    if (kind_ != Kind::Polygon || pointCount_ >= kMaxPoints) return false;
    points_[pointCount_++] = point;
    return true;
}

void ParticleShape::Finish() {
    // Works from the points collected so far, so points added later count only after another call.
    if (kind_ == Kind::Polygon) hullCount_ = ConvexHull(points_, pointCount_, hull_);
}

bool ParticleShape::TestPoint(b2Vec2 p) const {
    switch (kind_) {
        case Kind::Circle: {
            const b2Vec2 d = p - centre_;
            return b2Dot(d, d) <= radius_ * radius_;
        }
        case Kind::Box:
            return std::fabs(p.x - centre_.x) <= half_.x && std::fabs(p.y - centre_.y) <= half_.y;
        case Kind::Polygon:
            if (hullCount_ < 3) return false;
            // The hull runs anticlockwise, so a point to the right of one edge is outside; a point
            // on an edge counts as inside. For the unit square, (2, 0.5) gives -1 against the edge
            // from (1,0) to (1,1).
            for (int32_t i = 0; i < hullCount_; ++i)
                if (Cross(hull_[i], hull_[(i + 1) % hullCount_], p) < 0.0f) return false;
            return true;
    }
    return false;
}

bool ParticleShape::Bounds(b2Vec2* lower, b2Vec2* upper) const {
    switch (kind_) {
        case Kind::Circle:
            *lower = centre_ - b2Vec2(radius_, radius_);
            *upper = centre_ + b2Vec2(radius_, radius_);
            return true;
        case Kind::Box:
            *lower = centre_ - half_;
            *upper = centre_ + half_;
            return true;
        case Kind::Polygon:
            // The outputs are left unwritten in this case.
            if (hullCount_ < 3) return false;
            *lower = *upper = hull_[0];
            for (int32_t i = 1; i < hullCount_; ++i) {
                *lower = b2Min(*lower, hull_[i]);
                *upper = b2Max(*upper, hull_[i]);
            }
            return true;
    }
    return false;
}
