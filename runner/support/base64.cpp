#include "support/base64.h"

#include <cstdint>

#include "code/script_error.h"

static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of the alphabet, or -1 for any other character.
static int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void base64_encode(const void* data, int length, char* out, int outSize) {
    if (length < 0 || data == nullptr) length = 0;
    const int64_t encoded = (static_cast<int64_t>(length) + 2) / 3 * 4;
    if (out == nullptr || outSize < encoded) {
        Runtime_Error(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, "
            "buffer size %d\n",
            static_cast<int>(encoded), outSize);
        return;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    char* p = out;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        const uint32_t v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *p++ = '=';
    }
    // A buffer exactly as long as the text is accepted; the zero then has no room.
    if (p - out < outSize) *p = '\0';
}

int base64_decoded_length(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    size_t length = 0;
    while (text[length] != '\0') ++length;
    const size_t n = (length + 3) / 4 * 4;
    // The last group's second to fourth characters; positions past the text's end read
    // as its terminator, which ends the count like any character outside the alphabet.
    const size_t last = n - 4;
    int tail = 0;
    for (size_t pos = last + 1; pos < last + 4 && pos < length; ++pos) {
        if (SextetOf(text[pos]) < 0) break;
        ++tail;
    }
    return static_cast<int>(tail + 3 * (n / 4 - 1));
}

// Stores byte at out[count] when below limit; counts every byte decoded.
static void Put(unsigned char* out, int limit, int* stored, unsigned char byte) {
    if (*stored < limit) out[(*stored)++] = byte;
}

int base64_decode(const char* text, int capacity, unsigned char* out, bool terminate) {
    if (out == nullptr || capacity <= 0) return 0;
    const int limit = terminate ? capacity - 1 : capacity;
    int stored = 0;
    uint32_t group = 0;
    int have = 0;
    for (const char* p = text; p != nullptr && stored < limit; ++p) {
        const int sextet = SextetOf(*p);
        if (sextet < 0) break;
        group = (group << 6) | static_cast<uint32_t>(sextet);
        if (++have == 4) {
            Put(out, limit, &stored, static_cast<unsigned char>(group >> 16));
            Put(out, limit, &stored, static_cast<unsigned char>(group >> 8));
            Put(out, limit, &stored, static_cast<unsigned char>(group));
            group = 0;
            have = 0;
        }
    }
    // A final group of k characters, completed with zero values, gives k - 1 bytes.
    if (have > 0) {
        group <<= 6 * (4 - have);
        for (int k = 0; k < have - 1; ++k)
            Put(out, limit, &stored, static_cast<unsigned char>(group >> (16 - 8 * k)));
    }
    if (terminate) out[stored] = '\0';
    return stored;
}
