// Number text: a real written as the shortest decimal text that reads back to the same
// real, laid out like the script language's number-to-string, plus the non-finite test.
// The text never depends on the C locale.
#pragma once

// Writes *value into buffer (bufferSize bytes) and returns the address of the terminating
// NUL, or null when the buffer is too small. digitCount 0 (or below) asks for the shortest
// round-trip digits; above 0 for at most that many correctly rounded significant digits.
// The buffer must hold at least digitCount + 10 bytes.
char* Real_ToShortestText(char* buffer, const double* value, int digitCount, int bufferSize);

// True when *value is an infinity or a NaN (every exponent bit set).
bool Real_IsNonFinite(const double* value);
