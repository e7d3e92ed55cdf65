// IEEE 754 binary16 ("f16") conversions of the buffer data type 7.
#pragma once

#include <cstdint>

// The binary16 form of value: rounded on the first dropped bit with ties away from zero,
// 65520 and above give infinity, NaN gives 0x7E00 (sign kept), magnitudes below 2^-14
// give subnormals by truncation and 0 below 2^-24.
uint16_t Half_FromFloat(float value);
// The exact float of a binary16 pattern (subnormals, infinities and NaN included).
float Half_ToFloat(uint16_t half);
