#include "support/utf8.h"

#include <cstring>
#include <cwctype>

static bool IsContinuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The payload bits the lead byte keeps for a character of the given length.
static uint32_t LeadBits(uint8_t lead, int length) {
    static constexpr uint8_t kMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    return lead & kMask[length];
}

// Decodes the character at text and gives the number of bytes it takes, never counting
// the terminator: a cut character takes the bytes before the NUL.
static uint32_t Decode(const char* text, int* bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (p == nullptr || p[0] == 0) {
        *bytes = 0;
        return 0;
    }
    const int length = UTF8_CharLength(p[0]);
    uint32_t cp = LeadBits(p[0], length);
    int taken = 1;
    for (; taken < length && p[taken] != 0; ++taken) cp = (cp << 6) | (p[taken] & 0x3F);
    // Missing bytes of a cut character contribute zero bits.
    cp <<= 6 * (length - taken);
    *bytes = taken;
    return cp;
}

uint32_t UTF8_GetChar(const char** text) {
    if (text == nullptr) return 0;
    int bytes;
    const uint32_t cp = Decode(*text, &bytes);
    *text += bytes;
    return cp;
}

uint32_t UTF8_GetChar(char** text) {
    if (text == nullptr) return 0;
    const char* p = *text;
    const uint32_t cp = UTF8_GetChar(&p);
    *text += p - *text;
    return cp;
}

uint32_t UTF8_PeekCharN(const char* text, size_t available, int* bytes) {
    if (text == nullptr || available == 0) {
        *bytes = 0;
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const int length = UTF8_CharLength(p[0]);
    const int have = available < static_cast<size_t>(length) ? static_cast<int>(available) : length;
    uint32_t cp = LeadBits(p[0], length);
    for (int i = 1; i < have; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    cp <<= 6 * (length - have);
    *bytes = have;
    return cp;
}

uint32_t UTF8_PeekChar(const char* text) {
    int bytes;
    return Decode(text, &bytes);
}

void UTF8_PutChar(char** cursor, uint32_t cp) {
    auto* p = reinterpret_cast<uint8_t*>(*cursor);
    if (cp < 0x80) {
        *p++ = static_cast<uint8_t>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<uint8_t>(0xC0 | (cp >> 6));
        *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<uint8_t>(0xE0 | (cp >> 12));
        *p++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 7));
        *p++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

// Continuation bytes among the bytes of one 64-bit word: a byte counts when its top bit
// is set and the next bit clear; the multiply sums the per-byte flags into the top byte.
static uint32_t ContinuationsInWord(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    return static_cast<uint32_t>(((((~w) >> 6) & (w >> 7) & kOnes) * kOnes) >> 56);
}

uint32_t UTF8_Length(const char* text) {
    if (text == nullptr) return 0;
    // The terminator is found first, so the eight-byte steps below never load a byte
    // past it (a whole-word load across the NUL would read outside the text's storage).
    const size_t length = std::strlen(text);
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    uint32_t continuations = 0;
    for (; i < length && (reinterpret_cast<uintptr_t>(p + i) & 7) != 0; ++i)
        continuations += IsContinuation(p[i]);
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        continuations += ContinuationsInWord(w);
    }
    for (; i < length; ++i) continuations += IsContinuation(p[i]);
    return static_cast<uint32_t>(length - continuations);
}

int32_t UTF8_Compare(const char* a, const char* b, int n) {
    if (n <= 0) return 0;
    a = a ? a : "";
    b = b ? b : "";
    for (int i = 0; i < n; ++i) {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        if (ca == 0) return 0;  // both texts ended together
    }
    return 0;
}

// Lower-cases a code point up to U+FFFF with the C library's wide mapping; characters
// above U+FFFF keep their value.
static uint32_t LowerCase(uint32_t cp) {
    if (cp > 0xFFFF) return cp;
    return static_cast<uint32_t>(std::towlower(static_cast<std::wint_t>(cp)));
}

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;;) {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        if (LowerCase(ca) != LowerCase(cb)) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        if (ca == 0) return 0;
    }
}

// Steps back from p to the start of the previous character: one byte, then over
// continuation bytes, never before start.
static const char* StepBack(const char* start, const char* p) {
    --p;
    while (p > start && IsContinuation(static_cast<uint8_t>(*p))) --p;
    return p;
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2) {
    if (text == nullptr) return nullptr;
    // The wanted characters are compared as signed 8-bit values, as the callers pass them.
    const int32_t want1 = static_cast<signed char>(c1);
    const int32_t want2 = static_cast<signed char>(c2);
    const char* p = text + std::strlen(text);
    for (;;) {
        const auto cp = static_cast<int32_t>(UTF8_PeekChar(p));
        if (cp == want1 || cp == want2) return p;
        if (p == text) return nullptr;
        p = StepBack(text, p);
    }
}

bool UTF8_IsSpace(const char* text) {
    return UTF8_IsSpaceCode(UTF8_PeekChar(text));
}

bool UTF8_IsSpaceCode(uint32_t cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp >= 0x2000 && cp <= 0x200D) return true;
    switch (cp) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x2060:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return false;
    }
}
