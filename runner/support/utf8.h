// UTF-8 text helpers: step through, decode, encode, count, compare and search NUL-
// terminated UTF-8 text. Nothing here validates: every byte reads as a lead or a
// continuation byte by the lead-byte rule, never rejected. No routine reads past the
// terminating NUL (a character cut short by it decodes from the bytes before it, the
// missing bytes as zero bits), keeps state or allocates; any thread may call them.
// A null text reads as the empty text.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes in the character whose lead byte is lead (1 to 4), by the lead byte alone. Inline:
// every text walk calls it once per character.
inline int UTF8_CharLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xF8) == 0xF0) return 4;
    return (lead & 0x20) != 0 ? 3 : 2;
}

// Decodes the character at *text and moves *text past it; at the terminator it gives 0
// and leaves *text where it is.
uint32_t UTF8_GetChar(const char** text);
// Writable-cursor form of UTF8_GetChar.
uint32_t UTF8_GetChar(char** text);

// Decodes the character at text without moving.
uint32_t UTF8_PeekChar(const char* text);

// Decodes the character at text from at most available bytes (a character cut short by the
// limit decodes from the bytes it has, the missing ones as zero bits) and gives its byte
// count in *bytes (0 when available is 0). For texts held as views, not NUL-terminated.
uint32_t UTF8_PeekCharN(const char* text, size_t available, int* bytes);

// Writes the code point as 1 to 4 UTF-8 bytes at *cursor and moves *cursor past them
// (the caller provides room for four bytes; surrogates and values above 0x10FFFF are
// written as they come).
void UTF8_PutChar(char** cursor, uint32_t codePoint);

// The number of characters: bytes before the NUL minus the continuation bytes among them.
uint32_t UTF8_Length(const char* text);

// Compares at most n characters; the difference of the first differing code points
// (a minus b), else 0.
int32_t UTF8_Compare(const char* a, const char* b, int n);

// Compares whole texts with each code point up to U+FFFF lower-cased by the C library's
// wide-character mapping; the difference of the first pair that differs after lower-
// casing, taken from the code points as decoded, else 0.
int32_t UTF8_CompareNoCase(const char* a, const char* b);

// The last character of text equal to c1 or c2 (the terminator itself when one of them is
// 0), or null when there is none.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);

// True when the character at text is white space (the set that trimming removes).
bool UTF8_IsSpace(const char* text);
// True when the code point is in the white-space set of UTF8_IsSpace.
bool UTF8_IsSpaceCode(uint32_t codePoint);
