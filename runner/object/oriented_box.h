// Oriented boxes: an instance's mask rectangle rotated about its position, and the
// separating-axis tests the collision queries use when a sprite asks for rotated boxes.
// Touching counts as apart: two shapes overlap only when their projections overlap by
// more than a point on every axis tested.
#pragma once

// The four corners of a rotated rectangle: corner 0 is (left, top), 1 (right, top),
// 2 (right, bottom), 3 (left, bottom), each after rotation.
struct OrientedBox {
    float x[4];
    float y[4];
};

// A line segment from (x1, y1) to (x2, y2).
struct OrientedSegment {
    float x1;
    float y1;
    float x2;
    float y2;
};

// True when the two boxes overlap (the two edge normals of each box are tested).
bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b);
// True when the box overlaps the axis-aligned ellipse centred at (cx, cy) with radii rx
// and ry (only the box's axes are tested, after squashing the ellipse into a circle).
bool OrientedBox_OverlapsEllipse(const OrientedBox& box, float cx, float cy, float rx, float ry);
// True when the box overlaps the segment (the box's axes and the segment's normal).
bool OrientedBox_OverlapsSegment(const OrientedBox& box, const OrientedSegment& segment);
// True when the point lies strictly inside the box.
bool OrientedBox_ContainsPoint(const OrientedBox& box, float px, float py);
