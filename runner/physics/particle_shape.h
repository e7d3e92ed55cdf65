// The shapes liquid particles are made in and removed by: a circle, a box or a convex
// polygon (the hull of at most eight points), each in its own frame. A polygon whose points
// make no area holds no point at all, so a group made in it is empty and a region of it
// removes nothing.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class ParticleShape {
public:
    static constexpr int32_t kMaxPoints = 8;
    enum class Kind { Circle, Box, Polygon };

    static ParticleShape Circle(b2Vec2 centre, float radius);
    // The box of those half extents around centre.
    static ParticleShape Box(b2Vec2 centre, float halfWidth, float halfHeight);
    // An empty polygon to be filled with AddPoint and closed with Finish.
    static ParticleShape Polygon();

    Kind kind() const { return kind_; }
    int32_t PointCount() const { return pointCount_; }
    // Appends a point while the polygon has fewer than eight; false (nothing changed)
    // otherwise or for a circle or box.
    bool AddPoint(b2Vec2 point);
    // Makes the polygon's outline: the convex hull of its points.
    void Finish();

    // Whether the point (in the shape's frame) lies inside.
    bool TestPoint(b2Vec2 point) const;
    // The smallest box holding the shape; false when the shape holds nothing.
    bool Bounds(b2Vec2* lower, b2Vec2* upper) const;

private:
    Kind kind_ = Kind::Circle;
    b2Vec2 centre_{0.0f, 0.0f};
    float radius_ = 0.0f;
    b2Vec2 half_{0.0f, 0.0f};
    b2Vec2 points_[kMaxPoints]{};
    int32_t pointCount_ = 0;
    b2Vec2 hull_[kMaxPoints]{};  // anticlockwise (y up) outline; fewer than 3: empty
    int32_t hullCount_ = 0;
};
