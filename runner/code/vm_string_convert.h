// Texts read as values by the interpreter's operators and by the generic comparison of
// values. Each reader clears *failed first, sets it when the text does not convert and,
// with report set, raises the script error that names the text; the value given back on
// failure is 0 (false for the truth value). A null text reads as the empty text.
#pragma once

#include <cstdint>

// The text as a real by the strtod grammar (retried after a leading "ref ").
double VM_StringToFloat(const char* text, bool report, bool* failed);
// The text as a base-10 64-bit integer, saturated at the 64-bit limits.
int64_t VM_StringToInt64(const char* text, bool report, bool* failed);
// The text as a truth value: a number above 0.5, else "true" or "false" in any case.
bool VM_StringToBool(const char* text, bool report, bool* failed);
