#include "code/string_parse.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

// The white space of the "C" locale's isspace.
static bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static const char* SkipCSpace(const char* p) {
    while (IsCSpace(*p)) ++p;
    return p;
}

// For a number text that the reader refused as out of range: true when its magnitude is
// too large (the result is an infinity), false when too small (the result is a zero).
// The sign of the decimal (or binary) exponent of the first non-zero digit tells, since
// only the ends of the range are refused.
static bool MagnitudeIsLarge(const char* begin, const char* end, bool hex) {
    const int digitWeight = hex ? 4 : 1;
    int64_t position = 0;  // digits of the integer part after leading zeros, or -(zeros after the point)
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = begin;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (hex ? HexDigitValue(c) < 0 : !IsDecimalDigit(c)) break;
        if (!afterPoint && (seenNonZero || c != '0')) ++position;
        if (afterPoint && !seenNonZero && c == '0') --position;
        if (c != '0') seenNonZero = true;
    }
    int64_t exponent = 0;
    if (p < end) {
        ++p;  // 'e' or 'p'
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        for (; p < end && IsDecimalDigit(*p); ++p)
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return position * digitWeight + exponent > 0;
}

// Reads the unsigned part of a real (after any sign) at p; null when there is none.
static const char* ReadUnsignedReal(const char* p, double* out) {
    const char* end = p + std::strlen(p);
    bool hex = false;
    const char* digits = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (HexDigitValue(p[2]) >= 0 || (p[2] == '.' && HexDigitValue(p[3]) >= 0))) {
        hex = true;
        digits = p + 2;
    } else if (!(IsDecimalDigit(*p) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N')) {
        return nullptr;  // also refuses a second sign, which the library reader would take
    }
    double value = 0.0;
    const auto r =
        std::from_chars(digits, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return nullptr;
    if (r.ec == std::errc::result_out_of_range) value = MagnitudeIsLarge(digits, r.ptr, hex) ? HUGE_VAL : 0.0;
    *out = value;
    return r.ptr;
}

const char* Text_ReadReal(const char* text, double* out) {
    *out = 0.0;
    if (text == nullptr) return text;
    const char* p = SkipCSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    double magnitude = 0.0;
    const char* end = ReadUnsignedReal(p, &magnitude);
    if (end == nullptr) return text;
    *out = negative ? -magnitude : magnitude;
    return end;
}

const char* Text_ReadInt64(const char* text, int64_t* out) {
    *out = 0;
    if (text == nullptr) return text;
    const char* p = SkipCSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!IsDecimalDigit(*p)) return text;
    // Accumulated as a negative number so that INT64_MIN itself fits.
    int64_t value = 0;
    bool saturated = false;
    for (; IsDecimalDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value < (INT64_MIN + digit) / 10) saturated = true;
        if (!saturated) value = value * 10 - digit;
    }
    if (negative) {
        *out = saturated ? INT64_MIN : value;
    } else {
        *out = saturated || value == INT64_MIN ? INT64_MAX : -value;
    }
    return p;
}

const char* Text_ReadHex(const char* text, uint64_t* out) {
    *out = 0;
    if (text == nullptr) return text;
    const char* p = SkipCSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // "0x" is a prefix only when a digit follows; otherwise the "0" alone is the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
    if (HexDigitValue(*p) < 0) return text;
    uint64_t value = 0;
    bool saturated = false;
    for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
        if (value > (UINT64_MAX >> 4)) saturated = true;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    if (saturated) {
        *out = UINT64_MAX;
    } else {
        *out = negative ? 0 - value : value;
    }
    return p;
}

// Text_ReadReal, retried after a leading "ref " (reference values print that way).
static bool ReadRealOrReference(const char* text, double* out) {
    if (Text_ReadReal(text, out) != text) return true;
    if (std::strncmp(text, "ref ", 4) != 0) return false;
    return Text_ReadReal(text + 4, out) != text + 4;
}

// Whole-text comparison without regard to ASCII letter case.
static bool EqualsNoCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text + 32) : *text;
        if (c != *word) return false;
    }
    return *text == '\0';
}

bool String_ParseBool(const char* text, bool* out) {
    *out = false;
    if (text == nullptr) return false;
    double number = 0.0;
    if (ReadRealOrReference(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (EqualsNoCase(text, "true")) {
        *out = true;
        return true;
    }
    return EqualsNoCase(text, "false");
}

bool String_ParseReal(const char* text, double* out) {
    *out = 0.0;
    if (text == nullptr) return false;
    return ReadRealOrReference(text, out);
}

bool String_ParseInt32(const char* text, int32_t* out) {
    int64_t value = 0;
    const bool accepted = text != nullptr && Text_ReadInt64(text, &value) != text;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    return accepted;
}

bool String_ParseInt64(const char* text, int64_t* out) {
    return text != nullptr && Text_ReadInt64(text, out) != text;
}
