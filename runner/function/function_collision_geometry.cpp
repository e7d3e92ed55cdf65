// The pure geometry built-ins: points in rectangles, circles and triangles, and how a
// rectangle lies against another rectangle, a circle or a triangle (0 apart, 1 inside,
// 2 overlapping). They touch no instance.
#include <algorithm>
#include <cmath>

#include "code/value.h"
#include "function/function_collision.h"
#include "function/function_math_args.h"

bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float pxv = x2 - x1;
    const float pyv = y2 - y1;
    const float qx = x3 - x1;
    const float qy = y3 - y1;
    const float wx = px - x1;
    const float wy = py - y1;
    const float a = pxv * pxv + pyv * pyv;
    const float b = pxv * qx + pyv * qy;
    const float c = qx * qx + qy * qy;
    const float d = wx * pxv + wy * pyv;
    const float e = wx * qx + wy * qy;
    const float inv = 1.0f / (a * c - b * b);
    const float u = (a * e - d * b) * inv;
    const float v = (d * c - e * b) * inv;
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// Reads count floats starting at argument first.
static void ReadFloats(int argc, RValue* args, int first, int count, float* out) {
    for (int i = 0; i < count; ++i) out[i] = Builtin_Float(argc, args, first + i);
}

static void SetFlag(RValue* result, bool value) {
    Value_SetReal(result, value ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_PointInRectangle) {
    float a[6];
    ReadFloats(argc, args, 0, 6, a);
    SetFlag(result, a[2] <= a[0] && a[0] <= a[4] && a[3] <= a[1] && a[1] <= a[5]);
}

FUNCTION_HANDLER(F_PointInTriangle) {
    float a[8];
    ReadFloats(argc, args, 0, 8, a);
    SetFlag(result, Point_InTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}

FUNCTION_HANDLER(F_PointInCircle) {
    float a[5];
    ReadFloats(argc, args, 0, 5, a);
    const float dx = a[0] - a[2];
    const float dy = a[1] - a[3];
    SetFlag(result, std::sqrt(dx * dx + dy * dy) <= a[4]);
}

// An axis-aligned rectangle with ordered corners.
struct Box {
    float x1, y1, x2, y2;
    bool Contains(float x, float y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

static Box Normalised(float x1, float y1, float x2, float y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// How many corners of inner lie in outer.
static int CornersInside(const Box& inner, const Box& outer) {
    return static_cast<int>(outer.Contains(inner.x1, inner.y1)) +
           static_cast<int>(outer.Contains(inner.x2, inner.y1)) +
           static_cast<int>(outer.Contains(inner.x2, inner.y2)) +
           static_cast<int>(outer.Contains(inner.x1, inner.y2));
}

// Whether a vertical edge of v (x = v.x1 or v.x2 over its height) crosses a horizontal
// edge of h (y = h.y1 or h.y2 over its width), edges inclusive.
static bool VerticalCrossesHorizontal(const Box& v, const Box& h) {
    for (float x : {v.x1, v.x2}) {
        for (float y : {h.y1, h.y2}) {
            if (h.x1 <= x && x <= h.x2 && v.y1 <= y && y <= v.y2) return true;
        }
    }
    return false;
}

FUNCTION_HANDLER(F_RectangleInRectangle) {
    float a[8];
    ReadFloats(argc, args, 0, 8, a);
    const Box s = Normalised(a[0], a[1], a[2], a[3]);
    const Box d = Normalised(a[4], a[5], a[6], a[7]);
    const int inside = CornersInside(s, d);
    double r = 0.0;
    if (inside == 4) {
        r = 1.0;
    } else if (inside > 0 || CornersInside(d, s) > 0 || VerticalCrossesHorizontal(d, s) ||
               VerticalCrossesHorizontal(s, d)) {
        r = 2.0;
    }
    Value_SetReal(result, r);
}

FUNCTION_HANDLER(F_RectangleInCircle) {
    float a[7];
    ReadFloats(argc, args, 0, 7, a);
    const float x1 = a[0], y1 = a[1], x2 = a[2], y2 = a[3], cx = a[4], cy = a[5], radius = a[6];
    const float r2 = radius * radius;
    // The rectangle is taken as given (x1 <= x2 and y1 <= y2 expected), as scripts rely on.
    const float nx = std::max(x1, std::min(cx, x2));
    const float ny = std::max(y1, std::min(cy, y2));
    auto squared = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    double r = 0.0;
    if (squared(nx, ny) <= r2) {
        const bool all =
            squared(x1, y1) <= r2 && squared(x2, y1) <= r2 && squared(x2, y2) <= r2 && squared(x1, y2) <= r2;
        r = all ? 1.0 : 2.0;
    }
    Value_SetReal(result, r);
}

// The smallest and largest dot product of the points with the axis.
static void Polygon_Project(const float* xs, const float* ys, int count, float ax, float ay, float* lo,
                            float* hi) {
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < count; ++i) {
        const float p = xs[i] * ax + ys[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

FUNCTION_HANDLER(F_RectangleInTriangle) {
    float a[10];
    ReadFloats(argc, args, 0, 10, a);
    const float rx[4] = {a[0], a[2], a[2], a[0]};
    const float ry[4] = {a[1], a[1], a[3], a[3]};
    const float tx[3] = {a[4], a[6], a[8]};
    const float ty[3] = {a[5], a[7], a[9]};
    int inside = 0;
    for (int i = 0; i < 4; ++i)
        inside += Point_InTriangle(rx[i], ry[i], tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
    if (inside > 0) {
        Value_SetReal(result, inside == 4 ? 1.0 : 2.0);
        return;
    }
    const float axes[5][2] = {{0.0f, 1.0f},
                              {1.0f, 0.0f},
                              {ty[0] - ty[1], tx[1] - tx[0]},
                              {ty[1] - ty[2], tx[2] - tx[1]},
                              {ty[2] - ty[0], tx[0] - tx[2]}};
    for (const auto& axis : axes) {
        float triLo, triHi, rectLo, rectHi;
        Polygon_Project(tx, ty, 3, axis[0], axis[1], &triLo, &triHi);
        Polygon_Project(rx, ry, 4, axis[0], axis[1], &rectLo, &rectHi);
        if (triLo >= rectHi || rectLo >= triHi) {
            Value_SetReal(result, 0.0);
            return;
        }
    }
    Value_SetReal(result, 2.0);
}
