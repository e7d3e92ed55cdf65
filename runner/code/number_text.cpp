#include "code/number_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

// A double has at most 767 significant decimal digits; asking for more only adds
// zeros, which are stripped anyway, so precision is capped to keep the scratch small.
static constexpr int kMaxDigits = 800;
static constexpr int kPreciseScratchBytes = kMaxDigits + 16;
// "d.dddddddddddddddde-308" and room to spare.
static constexpr int kShortestScratchBytes = 32;
static constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
static constexpr uint64_t kMantissaMask = 0x000FFFFFFFFFFFFFull;
static constexpr uint64_t kSignBit = 0x8000000000000000ull;
// Zeros to copy from: the fixed forms pad with at most 20.
static constexpr char kZeros[] = "00000000000000000000000000000000";

// The decimal digits d1...dn (no trailing zeros) and the point position k of a
// positive finite real: the value is 0.d1...dn x 10^k. The digits point into scratch.
struct DecimalDigits {
    const char* digits;
    int count;
    int pointPosition;
};

static uint64_t BitsOf(const double* value) {
    uint64_t bits;
    std::memcpy(&bits, value, sizeof bits);
    return bits;
}

// Copies count bytes with a few fixed-size moves (two overlapping ones per size class),
// which is cheaper than a library call for the short runs of a number's text.
static char* CopyShort(char* to, const char* from, int count) {
    const auto n = static_cast<size_t>(count);
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

// Reads "d[.ddd]e[+-]xx[x]" as written by std::to_chars in scientific form, in place:
// the first digit moves onto the point so that the digits run unbroken.
static DecimalDigits ParseScientific(char* text, const char* end) {
    DecimalDigits out;
    const char* e = end[-4] == 'e' ? end - 4 : end - 5;  // the exponent has 2 or 3 digits
    if (text[1] == '.') {
        text[1] = text[0];
        out.digits = text + 1;
    } else {
        out.digits = text;
    }
    out.count = static_cast<int>(e - out.digits);
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    out.pointPosition = (e[1] == '-' ? -exponent : exponent) + 1;
    return out;
}

// Lays the digits out in exponential, leading-zero or plain fixed form; null when the
// text and its NUL do not fit in size bytes.
static char* LayOut(char* out, int size, bool negative, const DecimalDigits& d) {
    const int n = d.count;
    const int k = d.pointPosition;
    if (n + 6 > size) return nullptr;
    const bool exponential = k <= -6 || k > n + 20;
    const int e = k - 1 < 0 ? 1 - k : k - 1;
    const int exponentWidth = e >= 100 ? 3 : e >= 10 ? 2 : 1;
    int64_t needed;
    if (exponential) {
        needed = n + (n > 1 ? 1 : 0) + 2 + exponentWidth;
    } else if (k <= 0) {
        needed = 2 + static_cast<int64_t>(-k) + n;
    } else {
        needed = k >= n ? k : n + 1;
    }
    if ((negative ? 1 : 0) + needed + 1 > size) return nullptr;

    char* p = out;
    if (negative) *p++ = '-';
    if (exponential) {
        *p++ = d.digits[0];
        if (n > 1) {
            *p++ = '.';
            p = CopyShort(p, d.digits + 1, n - 1);
        }
        *p++ = 'e';
        *p++ = k - 1 < 0 ? '-' : '+';
        if (exponentWidth == 3) *p++ = static_cast<char>('0' + e / 100);
        if (exponentWidth >= 2) *p++ = static_cast<char>('0' + e / 10 % 10);
        *p++ = static_cast<char>('0' + e % 10);
    } else if (k <= 0) {
        *p++ = '0';
        *p++ = '.';
        p = CopyShort(p, kZeros, -k);
        p = CopyShort(p, d.digits, n);
    } else if (k >= n) {
        p = CopyShort(p, d.digits, n);
        p = CopyShort(p, kZeros, k - n);
    } else {
        p = CopyShort(p, d.digits, k);
        *p++ = '.';
        p = CopyShort(p, d.digits + k, n - k);
    }
    *p = '\0';
    return p;
}

// Shortest round-trip digits (among equally short ones, the nearest to the real).
static char* WriteShortest(char* buffer, int bufferSize, bool negative, double magnitude) {
    char scratch[kShortestScratchBytes];
    const auto r = std::to_chars(scratch, scratch + sizeof scratch, magnitude, std::chars_format::scientific);
    return LayOut(buffer, bufferSize, negative, ParseScientific(scratch, r.ptr));
}

// At most digitCount correctly rounded significant digits (ties to even), trailing zeros
// dropped.
static char* WritePrecise(char* buffer, int bufferSize, bool negative, double magnitude, int digitCount) {
    char scratch[kPreciseScratchBytes];
    const int precision = (digitCount > kMaxDigits ? kMaxDigits : digitCount) - 1;
    const auto r =
        std::to_chars(scratch, scratch + sizeof scratch, magnitude, std::chars_format::scientific, precision);
    DecimalDigits digits = ParseScientific(scratch, r.ptr);
    while (digits.count > 1 && digits.digits[digits.count - 1] == '0') --digits.count;
    return LayOut(buffer, bufferSize, negative, digits);
}

static char* WriteLiteral(char* buffer, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(buffer, text, length + 1);
    return buffer + length;
}

char* Real_ToShortestText(char* buffer, const double* value, int digitCount, int bufferSize) {
    if (buffer == nullptr || value == nullptr) return nullptr;
    if (digitCount < 0) digitCount = 0;
    if (static_cast<int64_t>(bufferSize) < static_cast<int64_t>(digitCount) + 10) return nullptr;

    const uint64_t bits = BitsOf(value);
    const bool negative = (bits & kSignBit) != 0;
    if ((bits & kExponentMask) == kExponentMask) {
        if ((bits & kMantissaMask) != 0) return WriteLiteral(buffer, "NaN");
        return WriteLiteral(buffer, negative ? "-Infinity" : "Infinity");
    }
    if ((bits & ~kSignBit) == 0) return WriteLiteral(buffer, negative ? "-0" : "0");

    const double magnitude = negative ? -*value : *value;
    if (digitCount == 0) return WriteShortest(buffer, bufferSize, negative, magnitude);
    return WritePrecise(buffer, bufferSize, negative, magnitude, digitCount);
}

bool Real_IsNonFinite(const double* value) {
    return (BitsOf(value) & kExponentMask) == kExponentMask;
}
