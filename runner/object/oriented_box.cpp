#include "object/oriented_box.h"

#include <cmath>

namespace {

// A unit axis; invalid when the edge it was made from has no length.
struct Axis {
    double x = 0.0;
    double y = 0.0;
    bool valid = false;
};

// A projection interval on an axis.
struct Interval {
    double min;
    double max;
};

// The unit normal (-dy, dx) / length of the edge from (x0, y0) to (x1, y1).
Axis EdgeNormal(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    Axis axis;
    if (!(length > 0.0) || !std::isfinite(length)) return axis;
    axis.x = -dy / length;
    axis.y = dx / length;
    axis.valid = true;
    return axis;
}

// The normals of a box's edges corner 0 to 1 and corner 1 to 2 (x coordinates times k).
void BoxAxes(const OrientedBox& box, double k, Axis out[2]) {
    out[0] = EdgeNormal(box.x[0] * k, box.y[0], box.x[1] * k, box.y[1]);
    out[1] = EdgeNormal(box.x[1] * k, box.y[1], box.x[2] * k, box.y[2]);
}

// The interval of the box's corners on the axis (x coordinates times k).
Interval ProjectBox(const OrientedBox& box, double k, const Axis& axis) {
    Interval in{HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 4; ++i) {
        const double d = box.x[i] * k * axis.x + box.y[i] * axis.y;
        if (d < in.min) in.min = d;
        if (d > in.max) in.max = d;
    }
    return in;
}

// Overlap needs each maximum strictly above the other minimum: touching is apart.
bool Apart(const Interval& a, const Interval& b) {
    return !(a.max > b.min && b.max > a.min);
}

// True when the box has two edges of non-zero length (a flat box has no inside, and
// touching counts as apart, so it overlaps nothing).
bool HasArea(const Axis axes[2]) {
    return axes[0].valid && axes[1].valid;
}

}  // namespace

bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b) {
    Axis axes[4];
    BoxAxes(a, 1.0, axes);
    BoxAxes(b, 1.0, axes + 2);
    if (!HasArea(axes) || !HasArea(axes + 2)) return false;
    for (const Axis& axis : axes)
        if (Apart(ProjectBox(a, 1.0, axis), ProjectBox(b, 1.0, axis))) return false;
    return true;
}

bool OrientedBox_OverlapsEllipse(const OrientedBox& box, float cx, float cy, float rx, float ry) {
    // An ellipse with a zero radius is a line (or a point): the circle mapping would
    // divide by zero or flatten the box, so test the line instead.
    if (rx == 0.0f || ry == 0.0f) {
        const OrientedSegment line{cx - rx, cy - ry, cx + rx, cy + ry};
        return OrientedBox_OverlapsSegment(box, line);
    }
    const double k = std::fabs(static_cast<double>(ry) / rx);
    const double radius = std::fabs(static_cast<double>(ry));
    Axis axes[2];
    BoxAxes(box, k, axes);
    if (!HasArea(axes)) return false;
    for (const Axis& axis : axes) {
        const double centre = cx * k * axis.x + cy * axis.y;
        if (Apart(ProjectBox(box, k, axis), Interval{centre - radius, centre + radius})) return false;
    }
    return true;
}

bool OrientedBox_OverlapsSegment(const OrientedBox& box, const OrientedSegment& segment) {
    Axis axes[3];
    BoxAxes(box, 1.0, axes);
    if (!HasArea(axes)) return false;
    // A segment of no length has no normal of its own: the box's axes decide alone.
    axes[2] = EdgeNormal(segment.x1, segment.y1, segment.x2, segment.y2);
    for (const Axis& axis : axes) {
        if (!axis.valid) continue;
        const double p1 = segment.x1 * axis.x + segment.y1 * axis.y;
        const double p2 = segment.x2 * axis.x + segment.y2 * axis.y;
        if (Apart(ProjectBox(box, 1.0, axis), Interval{std::fmin(p1, p2), std::fmax(p1, p2)})) return false;
    }
    return true;
}

bool OrientedBox_ContainsPoint(const OrientedBox& box, float px, float py) {
    Axis axes[2];
    BoxAxes(box, 1.0, axes);
    if (!HasArea(axes)) return false;
    for (const Axis& axis : axes) {
        const Interval in = ProjectBox(box, 1.0, axis);
        const double p = px * axis.x + py * axis.y;
        if (!(p > in.min && p < in.max)) return false;
    }
    return true;
}
