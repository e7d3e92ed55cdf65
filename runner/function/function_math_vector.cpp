// Distances, directions, lengthdir, dot products and angle differences. The screen-plane
// functions compute in single precision, as the drawing code that uses them does.
#include <cmath>

#include "code/value.h"
#include "function/function_math.h"
#include "function/function_math_args.h"
#include "function/function_math_handlers.h"

// Kept in float so that the degree conversions stay in single precision instead of being promoted
// to double.
static constexpr float kPiF = 3.1415927f;

// The integral part when value lies within 0.0001 of it (toward zero), else value.
static float SnapToWhole(float value) {
    // modf cuts toward zero, so snapping works from one side only: 5.00005 becomes 5, while
    // 4.99995 has the fraction 0.99995 and is returned unchanged.
    float whole = 0;
    // The fraction carries the sign of value, hence the fabs in the test below.
    const float fraction = std::modf(value, &whole);
    return std::fabs(fraction) < 9.9999997e-05f ? whole : value;
}

// Gives degrees counter-clockwise from the positive x axis on a screen whose y grows downward.
// From (0,0) to (10,10), atan2 yields 45 and the result is 315; to (10,-10) it yields -45 and the
// result is 45.
double Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Vertical lines get exact answers without rounding from atan2, and two equal points give 0.
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0;
        if (dy < 0.0f) return 90.0;
        return 0.0;
    }
    const float a = std::atan2(dy, dx) * 180.0f / kPiF;
    // Negating flips the turn to suit the downward y. Zero belongs to the first branch, otherwise
    // a line pointing right would give 360.
    return a <= 0.0f ? -a : 360.0f - a;
}

// With len 100 and dir 90 the float cosine is a tiny nonzero number; SnapToWhole turns that
// product into zero.
double Math_LengthdirX(float len, float dir) {
    const float r = dir * kPiF / 180.0f;
    return SnapToWhole(len * std::cos(r));
}

// Negated because y grows downward: len 100 and dir 90 give -100, which is up.
double Math_LengthdirY(float len, float dir) {
    const float r = dir * kPiF / 180.0f;
    return SnapToWhole(-(len * std::sin(r)));
}

// Arguments 0 to N - 1 read at single precision.
template <int N>
static void ReadFloats(int argc, const RValue* args, float (&out)[N]) {
    // N is deduced from the array passed in, so the size a handler declares decides how many
    // arguments are read.
    for (int i = 0; i < N; ++i) out[i] = Builtin_Float(argc, args, i);
}

// Arguments 0 to N - 1 read as reals.
template <int N>
static void ReadReals(int argc, const RValue* args, double (&out)[N]) {
    for (int i = 0; i < N; ++i) out[i] = Builtin_Real(argc, args, i);
}

// ---- Handlers --------------------------------------------------------------------------------

FUNCTION_HANDLER(F_PointDistance) {
    float v[4];
    ReadFloats(argc, args, v);
    const float dx = v[2] - v[0];
    const float dy = v[3] - v[1];
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy));
}
FUNCTION_HANDLER(F_PointDirection) {
    float v[4];
    ReadFloats(argc, args, v);
    Value_SetReal(result, Math_PointDirection(v[0], v[1], v[2], v[3]));
}
FUNCTION_HANDLER(F_LengthdirX) {
    float v[2];
    ReadFloats(argc, args, v);
    Value_SetReal(result, Math_LengthdirX(v[0], v[1]));
}
FUNCTION_HANDLER(F_LengthdirY) {
    float v[2];
    ReadFloats(argc, args, v);
    Value_SetReal(result, Math_LengthdirY(v[0], v[1]));
}
FUNCTION_HANDLER(F_PointDistance3D) {
    float v[6];
    ReadFloats(argc, args, v);
    const float dx = v[3] - v[0];
    const float dy = v[4] - v[1];
    const float dz = v[5] - v[2];
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}
FUNCTION_HANDLER(F_DotProduct) {
    double v[4];
    ReadReals(argc, args, v);
    // Computed in double, unlike the normalised variant: (1,2) and (3,4) give 3 + 8 = 11.
    Value_SetReal(result, v[0] * v[2] + v[1] * v[3]);
}
FUNCTION_HANDLER(F_DotProductNormalised) {
    float v[4];
    ReadFloats(argc, args, v);
    const float lengths = std::sqrt(v[0] * v[0] + v[1] * v[1]) * std::sqrt(v[2] * v[2] + v[3] * v[3]);
    // Dividing by both lengths leaves the cosine of the angle: (3,0) and (2,0) give 6 / 6 = 1.
    Value_SetReal(result, (v[0] * v[2] + v[1] * v[3]) / lengths);
}
FUNCTION_HANDLER(F_DotProduct3D) {
    double v[6];
    ReadReals(argc, args, v);
    Value_SetReal(result, v[0] * v[3] + v[1] * v[4] + v[2] * v[5]);
}
FUNCTION_HANDLER(F_DotProduct3DNormalised) {
    float v[6];
    ReadFloats(argc, args, v);
    const float first = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float second = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
    Value_SetReal(result, (v[0] * v[3] + v[1] * v[4] + v[2] * v[5]) / (first * second));
}
FUNCTION_HANDLER(F_AngleDifference) {
    // Registered with one argument; the handler reads two (missing ones read as undefined).
    const float a = Builtin_Float(argc, args, 0);
    const float b = Builtin_Float(argc, args, 1);
    // The inner fmod lies between -360 and 360, so adding 540 makes it positive before the outer
    // one; the result runs from -180 up to but not including 180. For a = 10 and b = 350: -340,
    // then 200, then 20. Opposite angles give -180.
    Value_SetReal(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}
