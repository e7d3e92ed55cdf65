// The runner's own MD5 (RFC 1321) and SHA-1 (FIPS 180-1, in the shape of RFC 3174's
// reference code), streaming: init, update, final. The digest built-ins, buffer digests,
// the per-machine key of secure map files and the WebSocket handshake use them, always
// in the text forms below. Whole blocks run straight from the caller's bytes; SHA-1 runs on
// the CPU's SHA instructions where it has them, with the same results as the portable code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MD5Context {
    uint32_t bitCount[2];  // message length in bits: low word, high word
    uint32_t state[4];     // A, B, C, D
    uint8_t block[64];
    uint8_t digest[16];  // filled by MD5_Final
};

struct SHA1Context {
    uint32_t hash[5];  // H0 to H4: the result once computed
    uint32_t lengthLow;
    uint32_t lengthHigh;  // message length in bits
    int32_t blockIndex;   // bytes waiting in block
    uint8_t block[64];
    bool computed;
    bool corrupted;
};

// The initial state of RFC 1321 with a length of 0.
void MD5_Init(MD5Context* ctx);
// Adds length bytes of data to the message.
void MD5_Update(MD5Context* ctx, const void* data, size_t length);
// Pads the message, runs the last blocks and stores the 16-byte digest in ctx->digest.
void MD5_Final(MD5Context* ctx);
// Runs the four rounds of RFC 1321 on one 64-byte block.
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

// The initial hash values of FIPS 180-1; length 0, index 0, both flags clear.
void SHA1_Init(SHA1Context* ctx);
// Adds length bytes; a context already computed or corrupted is marked corrupted instead,
// and a message longer than 2^64 bits marks it corrupted.
void SHA1_Update(SHA1Context* ctx, const void* data, size_t length);
// Pads and processes the rest; false when the context is corrupted. ctx->hash holds the
// result.
bool SHA1_Final(SHA1Context* ctx);
// Runs the 80-step compression on the context's full block.
void SHA1_ProcessBlock(SHA1Context* ctx);

// Makes SHA-1 run its portable compression even on a CPU with SHA instructions, so tests can
// compare both; returns the previous setting.
bool Digest_ForcePortableSHA1(bool force);
// True when SHA-1 blocks run on the CPU's SHA instructions now.
bool Digest_SHA1UsesHardware();

// The MD5 digest as 32 lower-case hexadecimal digits ("%02x" per byte).
std::string MD5_ToText(const MD5Context* ctx);
// The SHA-1 result as 40 lower-case hexadecimal digits ("%08x" per word H0 to H4).
std::string SHA1_ToText(const SHA1Context* ctx);

// The MD5 text of a UTF-8 text's bytes (md5_string_utf8).
std::string Digest_MD5StringUTF8(const char* text);
// The MD5 text of a text as 16-bit units, low byte first (md5_string_unicode).
std::string Digest_MD5StringUnicode(const char* text);
// The SHA-1 text of a UTF-8 text's bytes (sha1_string_utf8).
std::string Digest_SHA1StringUTF8(const char* text);
// The SHA-1 text of a text as 16-bit units, low byte first (sha1_string_unicode).
std::string Digest_SHA1StringUnicode(const char* text);
