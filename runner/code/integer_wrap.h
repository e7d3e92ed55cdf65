// Integer arithmetic of script values: two's complement wrap-around at the operand's
// width, and division that truncates toward zero. Division of the most negative integer
// by -1 has no representable quotient; here it wraps like the other operations (the
// quotient is the most negative integer again and the remainder 0) instead of trapping.
// Divisors must not be 0: callers raise their own "divide by zero" errors first.
#pragma once

#include <cstdint>

// a + b, a - b and a * b wrapped to 32 bits.
inline int32_t Int32_WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Int32_WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Int32_WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// a / b truncated toward zero (b != 0); INT32_MIN / -1 gives INT32_MIN.
inline int32_t Int32_WrapDiv(int32_t a, int32_t b) {
    return b == -1 ? Int32_WrapSub(0, a) : a / b;
}
// The remainder of a / b with the sign of a (b != 0); INT32_MIN % -1 gives 0.
inline int32_t Int32_WrapRem(int32_t a, int32_t b) {
    return b == -1 ? 0 : a % b;
}

// a + b, a - b and a * b wrapped to 64 bits.
inline int64_t Int64_WrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t Int64_WrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t Int64_WrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// a / b truncated toward zero (b != 0); INT64_MIN / -1 gives INT64_MIN.
inline int64_t Int64_WrapDiv(int64_t a, int64_t b) {
    return b == -1 ? Int64_WrapSub(0, a) : a / b;
}
// The remainder of a / b with the sign of a (b != 0); INT64_MIN % -1 gives 0.
inline int64_t Int64_WrapRem(int64_t a, int64_t b) {
    return b == -1 ? 0 : a % b;
}
