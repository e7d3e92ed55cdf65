#include "buffer/half_float.h"

#include <bit>

uint16_t Half_FromFloat(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFFu);
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF && mantissa != 0) return sign | 0x7E00u;
    const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFu);
    if (magnitude >= 65520.0f) return sign | 0x7C00u;
    // Binary16 exponent: the float's bias 127 against 15.
    const int32_t halfExponent = exponent - 112;
    if (halfExponent >= 1) {
        uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
        // A carry out of the mantissa raises the exponent, as it should.
        if ((mantissa & 0x1000u) != 0) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    // Subnormal: the implicit bit shifted down, the rest truncated; nothing below 2^-24.
    const int32_t shift = 126 - exponent;
    if (exponent == 0 || shift > 24) return sign;
    return static_cast<uint16_t>(sign | ((mantissa | 0x800000u) >> shift));
}

float Half_ToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0) return std::bit_cast<float>(sign);
    // Subnormal: normalise into a float exponent.
    uint32_t floatExponent = 113;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return std::bit_cast<float>(sign | (floatExponent << 23) | ((mantissa & 0x3FFu) << 13));
}
