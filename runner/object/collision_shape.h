// Collision tests of one instance's shape: against another instance, a point, a line, a
// rectangle and the ellipse inscribed in a rectangle. Each test rejects on the bounding
// box first, then uses the oriented boxes when a sprite asks for rotated-rectangle
// collisions, and last the sprite's per-pixel masks when the test is precise and the
// instance is. Never colliding: an instance with itself, a deleted or destroy-pending
// instance, an instance whose shape sprite (mask, else sprite) is missing or has no frames.
//
// These are the instance's own collision tests (CInstance::CollidesWith and the rest),
// kept as functions here so the collision code stays in one place.
#pragma once

class CInstance;

// Instance against instance; with refresh, stale boxes (other's, then self's) are
// recomputed first.
bool Instance_CollidesWith(CInstance* self, CInstance* other, bool refresh);
// Whether the point lies in the instance's shape (right and bottom edges exclusive).
bool Instance_CollidesPoint(CInstance* self, float px, float py, bool precise);
// Whether the segment from (x1, y1) to (x2, y2) meets the shape.
bool Instance_CollidesLine(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
// Whether the rectangle (corners in any order) meets the shape.
bool Instance_CollidesRectangle(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
// Whether the ellipse inscribed in the rectangle meets the shape.
bool Instance_CollidesEllipse(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
