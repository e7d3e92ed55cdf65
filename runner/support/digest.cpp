#include "support/digest.h"

#include <cstdio>
#include <cstring>

#include "support/utf8.h"

static uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// ---- MD5 ----------------------------------------------------------------------------

// Per-step shift amounts and the constants floor(abs(sin(i + 1)) x 2^32) of RFC 1321.
static constexpr int kMD5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
static constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = block + 4 * i;
        x[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = b + RotateLeft(a + f + kMD5Sine[i] + x[g], kMD5Shift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Init(MD5Context* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* ctx, const void* data, size_t length) {
    if (data == nullptr || length == 0) return;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t used = (ctx->bitCount[0] >> 3) & 63;
    // The bit count is 64 bits kept as two words; the carry of the low word goes up.
    const uint64_t bits = (static_cast<uint64_t>(ctx->bitCount[1]) << 32 | ctx->bitCount[0]) +
                          (static_cast<uint64_t>(length) << 3);
    ctx->bitCount[0] = static_cast<uint32_t>(bits);
    ctx->bitCount[1] = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(ctx->block + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used == 64) {
            MD5_Transform(ctx->state, ctx->block);
            used = 0;
        }
    }
}

void MD5_Final(MD5Context* ctx) {
    uint8_t count[8];
    for (int i = 0; i < 8; ++i) count[i] = static_cast<uint8_t>(ctx->bitCount[i / 4] >> (8 * (i % 4)));
    const size_t used = (ctx->bitCount[0] >> 3) & 63;
    const size_t padding = used < 56 ? 56 - used : 120 - used;
    static constexpr uint8_t kPadding[64] = {0x80};
    MD5_Update(ctx, kPadding, padding);
    MD5_Update(ctx, count, 8);
    for (int i = 0; i < 16; ++i) ctx->digest[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (8 * (i % 4)));
}

// ---- SHA-1 --------------------------------------------------------------------------

void SHA1_Init(SHA1Context* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->hash[0] = 0x67452301;
    ctx->hash[1] = 0xEFCDAB89;
    ctx->hash[2] = 0x98BADCFE;
    ctx->hash[3] = 0x10325476;
    ctx->hash[4] = 0xC3D2E1F0;
}

void SHA1_ProcessBlock(SHA1Context* ctx) {
    static constexpr uint32_t kRoundConstant[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        const uint8_t* p = ctx->block + 4 * t;
        w[t] = (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3], e = ctx->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) {
            f = (b & c) | (~b & d);
        } else if (t < 40 || t >= 60) {
            f = b ^ c ^ d;
        } else {
            f = (b & c) | (b & d) | (c & d);
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + kRoundConstant[t / 20];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    ctx->hash[0] += a;
    ctx->hash[1] += b;
    ctx->hash[2] += c;
    ctx->hash[3] += d;
    ctx->hash[4] += e;
    ctx->blockIndex = 0;
}

// Adds one byte and counts its 8 bits; false when the 64-bit length overflows.
static bool SHA1_AddByte(SHA1Context* ctx, uint8_t byte) {
    ctx->block[ctx->blockIndex++] = byte;
    ctx->lengthLow += 8;
    if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) return false;
    if (ctx->blockIndex == 64) SHA1_ProcessBlock(ctx);
    return true;
}

void SHA1_Update(SHA1Context* ctx, const void* data, size_t length) {
    if (length == 0) return;
    if (ctx->computed || ctx->corrupted || data == nullptr) {
        ctx->corrupted = true;
        return;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        if (!SHA1_AddByte(ctx, in[i])) {
            ctx->corrupted = true;
            return;
        }
    }
}

// Pads to 56 bytes modulo 64 and appends the bit length big-endian.
static void SHA1_PadMessage(SHA1Context* ctx) {
    ctx->block[ctx->blockIndex++] = 0x80;
    if (ctx->blockIndex > 56) {
        std::memset(ctx->block + ctx->blockIndex, 0, static_cast<size_t>(64 - ctx->blockIndex));
        SHA1_ProcessBlock(ctx);
    }
    std::memset(ctx->block + ctx->blockIndex, 0, static_cast<size_t>(56 - ctx->blockIndex));
    const uint32_t words[2] = {ctx->lengthHigh, ctx->lengthLow};
    for (int i = 0; i < 8; ++i) ctx->block[56 + i] = static_cast<uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
    SHA1_ProcessBlock(ctx);
}

bool SHA1_Final(SHA1Context* ctx) {
    if (ctx->corrupted) return false;
    if (ctx->computed) return true;
    SHA1_PadMessage(ctx);
    // The message block held message bytes; it is wiped as the reference code does.
    std::memset(ctx->block, 0, sizeof ctx->block);
    ctx->lengthLow = 0;
    ctx->lengthHigh = 0;
    ctx->computed = true;
    return true;
}

// ---- Text forms ---------------------------------------------------------------------

std::string MD5_ToText(const MD5Context* ctx) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", ctx->digest[i]);
    return text;
}

std::string SHA1_ToText(const SHA1Context* ctx) {
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", ctx->hash[i]);
    return text;
}

// The text as 16-bit units, low byte first: a code point below 0x10000 is one unit; any
// other is its low 16 bits and then the bits above them (not a UTF-16 surrogate pair:
// digests stored by games were made this way).
static std::string UnicodeUnits(const char* text) {
    std::string units;
    if (text == nullptr) return units;
    const char* p = text;
    while (*p != '\0') {
        const uint32_t cp = UTF8_GetChar(&p);
        units.push_back(static_cast<char>(cp & 0xFF));
        units.push_back(static_cast<char>((cp >> 8) & 0xFF));
        if (cp >= 0x10000) {
            units.push_back(static_cast<char>((cp >> 16) & 0xFF));
            units.push_back(static_cast<char>((cp >> 24) & 0xFF));
        }
    }
    return units;
}

static std::string MD5Of(const void* data, size_t length) {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data, length);
    MD5_Final(&ctx);
    return MD5_ToText(&ctx);
}

static std::string SHA1Of(const void* data, size_t length) {
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, data, length);
    SHA1_Final(&ctx);
    return SHA1_ToText(&ctx);
}

std::string Digest_MD5StringUTF8(const char* text) {
    return MD5Of(text, text ? std::strlen(text) : 0);
}

std::string Digest_MD5StringUnicode(const char* text) {
    const std::string units = UnicodeUnits(text);
    return MD5Of(units.data(), units.size());
}

std::string Digest_SHA1StringUTF8(const char* text) {
    return SHA1Of(text, text ? std::strlen(text) : 0);
}

std::string Digest_SHA1StringUnicode(const char* text) {
    const std::string units = UnicodeUnits(text);
    return SHA1Of(units.data(), units.size());
}
