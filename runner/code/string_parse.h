// Reading numbers and truth values from text. The readers accept what the C library's
// strtod, strtoll and strtoull accept in the "C" locale, but never consult the process
// locale, so a game reads "1.5" the same way on every machine.
#pragma once

#include <cstdint>

// ---- Readers: the end of what was read, or text itself when nothing was ----------------

// A real as strtod reads it: leading white space, a sign, then decimal or "0x" hexadecimal
// digits with optional point and exponent, "inf", "infinity" or "nan" (any letter case).
// Magnitudes beyond the double range give an infinity, below it a zero, as strtod does.
const char* Text_ReadReal(const char* text, double* out);
// A base-10 integer as strtoll reads it, saturated at the 64-bit limits.
const char* Text_ReadInt64(const char* text, int64_t* out);
// A base-16 integer as strtoull reads it (optional "0x", a "-" negates modulo 2^64),
// saturated at UINT64_MAX.
const char* Text_ReadHex(const char* text, uint64_t* out);

// ---- Parsers of the conversions: true when the text was accepted ------------------------

// A real (read as Text_ReadReal, retried after a leading "ref ") above 0.5, else the words
// "true" or "false" in any letter case.
bool String_ParseBool(const char* text, bool* out);
// A real, retried after a leading "ref "; accepted when a number was read.
bool String_ParseReal(const char* text, double* out);
// A base-10 integer (saturated at the 32-bit limits); trailing characters are ignored.
bool String_ParseInt32(const char* text, int32_t* out);
// A base-10 64-bit integer; trailing characters are ignored.
bool String_ParseInt64(const char* text, int64_t* out);
