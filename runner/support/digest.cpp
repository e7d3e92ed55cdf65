#include "support/digest.h"

#include <atomic>
#include <cstring>

#include "support/digest_blocks.h"
#include "support/utf8.h"

// ---- MD5 ----------------------------------------------------------------------------

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
    MD5_Blocks(state, block, 1);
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
    if (used > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(ctx->block + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used < 64) return;
        MD5_Blocks(ctx->state, ctx->block, 1);
    }
    // Whole blocks run straight from the caller's bytes; only the tail is kept.
    MD5_Blocks(ctx->state, in, length / 64);
    std::memcpy(ctx->block, in + (length & ~size_t{63}), length & 63);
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

static std::atomic<bool> gForcePortableSHA1{false};

bool Digest_ForcePortableSHA1(bool force) {
    return gForcePortableSHA1.exchange(force);
}

bool Digest_SHA1UsesHardware() {
    static const bool available = SHA1_HardwareAvailable();
    return available && !gForcePortableSHA1.load(std::memory_order_relaxed);
}

// Runs count blocks on the CPU's SHA instructions when it has them, else portably.
static void SHA1_Blocks(uint32_t hash[5], const uint8_t* blocks, size_t count) {
    if (count == 0) return;
    if (Digest_SHA1UsesHardware()) {
        SHA1_BlocksHardware(hash, blocks, count);
    } else {
        SHA1_BlocksPortable(hash, blocks, count);
    }
}

void SHA1_Init(SHA1Context* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->hash[0] = 0x67452301;
    ctx->hash[1] = 0xEFCDAB89;
    ctx->hash[2] = 0x98BADCFE;
    ctx->hash[3] = 0x10325476;
    ctx->hash[4] = 0xC3D2E1F0;
}

void SHA1_ProcessBlock(SHA1Context* ctx) {
    SHA1_Blocks(ctx->hash, ctx->block, 1);
    ctx->blockIndex = 0;
}

// Adds length bytes to the block, running each block that fills: whole blocks straight from
// the caller's bytes, only a partial block kept.
static void SHA1_Absorb(SHA1Context* ctx, const uint8_t* in, size_t length) {
    auto used = static_cast<size_t>(ctx->blockIndex);
    if (used > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(ctx->block + used, in, take);
        used += take;
        in += take;
        length -= take;
        ctx->blockIndex = static_cast<int32_t>(used);
        if (used < 64) return;
        SHA1_ProcessBlock(ctx);
    }
    SHA1_Blocks(ctx->hash, in, length / 64);
    std::memcpy(ctx->block, in + (length & ~size_t{63}), length & 63);
    ctx->blockIndex = static_cast<int32_t>(length & 63);
}

void SHA1_Update(SHA1Context* ctx, const void* data, size_t length) {
    if (length == 0) return;
    if (ctx->computed || ctx->corrupted || data == nullptr) {
        ctx->corrupted = true;
        return;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    if ((ctx->lengthLow & 7) != 0) {
        // Counting 8 bits a byte, a low word that is not a multiple of 8 (only ever set by
        // hand) never comes back to 0, so it wraps without a carry and nothing overflows.
        ctx->lengthLow += static_cast<uint32_t>(length << 3);
        SHA1_Absorb(ctx, in, length);
        return;
    }
    const uint64_t bits = static_cast<uint64_t>(ctx->lengthHigh) << 32 | ctx->lengthLow;
    const uint64_t fits = ~bits >> 3;  // bytes that can be counted before the length wraps
    if (length <= fits) {
        const uint64_t total = bits + (static_cast<uint64_t>(length) << 3);
        ctx->lengthLow = static_cast<uint32_t>(total);
        ctx->lengthHigh = static_cast<uint32_t>(total >> 32);
        SHA1_Absorb(ctx, in, length);
        return;
    }
    // A message longer than 2^64 bits: the bytes that fit are added, then the one whose bits
    // wrap the length is stored (its block is not run) and the context is corrupted.
    SHA1_Absorb(ctx, in, static_cast<size_t>(fits));
    ctx->block[ctx->blockIndex++] = in[fits];
    ctx->lengthLow = 0;
    ctx->lengthHigh = 0;
    ctx->corrupted = true;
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

// Lower-case hexadecimal digits, as "%02x" and "%08x" print them.
static constexpr char kHexDigits[] = "0123456789abcdef";

std::string MD5_ToText(const MD5Context* ctx) {
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHexDigits[ctx->digest[i] >> 4];
        text[2 * i + 1] = kHexDigits[ctx->digest[i] & 15];
    }
    return text;
}

std::string SHA1_ToText(const SHA1Context* ctx) {
    std::string text(40, '0');
    for (int i = 0; i < 40; ++i) text[i] = kHexDigits[(ctx->hash[i / 8] >> (28 - 4 * (i % 8))) & 15];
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
