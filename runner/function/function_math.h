// The math built-ins: rounding, powers and logarithms, trigonometry in radians and degrees,
// vectors and angles on the screen plane (y down, directions counter-clockwise from the
// right), aggregates of argument lists, random numbers over the runner's generator, the
// comparison epsilon and conversions between values, numbers and characters; and the entry
// points through which compiled code calls the hottest of them with plain values.
// Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// Adds the math built-ins to the built-in table in their fixed order (the math group's
// first part; the array built-ins follow).
void MathFunctions_Register();

// Set by the rollback multiplayer code while a multiplayer game is being created or joined:
// random_set_seed and randomize then raise "The random number seed is set to be read-only".
extern bool RandomSeedReadOnly;

// ---- Random numbers --------------------------------------------------------------------------

// An integer from 0 to |k| - 1 with the sign of k (0 for k = 0), from two draws of the
// generator (the second the high word, bit 63 cleared).
int64_t Random_Int64(int64_t k);

// ---- Entry points for compiled code -----------------------------------------------------------

// |x|.
double Math_Abs(double x);
// 1, 0 or -1 by the sign of x; NaN gives -1.
double Math_Sign(double x);
// x in degrees as radians.
double Math_DegToRad(double x);
// A real in [0, x).
double Math_Random(double x);
// A real from min(a, b) up to (not including) max(a, b).
double Math_RandomRange(double a, double b);
// An integer from 0 to n inclusive with the sign of n.
double Math_IRandom(int64_t n);
// An integer from min(a, b) to max(a, b) inclusive.
double Math_IRandomRange(int64_t a, int64_t b);
// The x and y of a vector of length len in direction dir (degrees), single precision,
// results within 0.0001 of a whole number snapped to it.
double Math_LengthdirX(float len, float dir);
double Math_LengthdirY(float len, float dir);
// The direction in degrees [0, 360) from (x1, y1) to (x2, y2).
double Math_PointDirection(float x1, float y1, float x2, float y2);
// result := a copy of the value with the largest (smallest) number among count values (the
// earliest of equals); real 0 for none. result's old content is released.
void Math_Max(RValue* result, int32_t count, RValue** values);
void Math_Min(RValue* result, int32_t count, RValue** values);
// result := a copy of one of the n values picked at random; real 0 for none.
void Random_Choose(RValue* result, int32_t n, RValue** values);
