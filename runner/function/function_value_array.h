// Small helpers that build and measure the array results of built-ins: arrays of reals
// (texture rectangles, matrices, transformed vertices, light records) and the length of
// an array argument.
#pragma once

#include <cstdint>

struct RValue;

// out (what it held released) becomes a new array of count reals, each taken in order from reals.
void Value_MakeRealArray(RValue* out, int32_t count, const double* reals);
// The same from single-precision values (each widened exactly).
void Value_MakeRealArrayF(RValue* out, int32_t count, const float* reals);
// The length of the array value holds, -1 when it holds none.
int32_t Value_ArrayLength(const RValue* value);
