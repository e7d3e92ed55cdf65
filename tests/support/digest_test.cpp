#include "support/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace digest_test {

namespace {

// Selects the SHA-1 compression for one scope and restores the previous choice after it.
class SHA1PathScope {
public:
    explicit SHA1PathScope(bool portable) : previous_(Digest_ForcePortableSHA1(portable)) {}
    ~SHA1PathScope() { Digest_ForcePortableSHA1(previous_); }

private:
    bool previous_;
};

// The SHA-1 compressions this machine can run: the portable one always, the CPU's SHA
// instructions where it has them. true means portable.
std::vector<bool> SHA1Paths() {
    const SHA1PathScope hardware(false);
    if (Digest_SHA1UsesHardware()) return {true, false};
    return {true};
}

std::string Md5(const std::string& data) {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data.data(), data.size());
    MD5_Final(&ctx);
    return MD5_ToText(&ctx);
}

std::string Sha1(const std::string& data) {
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, data.data(), data.size());
    EXPECT_TRUE(SHA1_Final(&ctx));
    return SHA1_ToText(&ctx);
}

struct DigestCase {
    std::string data;
    const char* digest;
};

TEST(MD5, Rfc1321TestSuite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const DigestCase& c : cases) EXPECT_EQ(Md5(c.data), c.digest) << c.data.substr(0, 40);
}

TEST(SHA1, Fips180TestVectors) {
    const DigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (bool portable : SHA1Paths()) {
        const SHA1PathScope path(portable);
        EXPECT_EQ(Digest_SHA1UsesHardware(), !portable);
        for (const DigestCase& c : cases)
            EXPECT_EQ(Sha1(c.data), c.digest)
                << c.data.substr(0, 40) << (portable ? " portable" : " hardware");
    }
}

TEST(Digest, PiecewiseUpdatesEqualOneUpdateAcrossBlockBoundaries) {
    const SHA1PathScope portable(true);
    std::string data;
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 3);
    const std::string md5 = Md5(data), sha1 = Sha1(data);
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 129u}) {
        MD5Context m;
        SHA1Context s;
        MD5_Init(&m);
        SHA1_Init(&s);
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t n = std::min(piece, data.size() - at);
            MD5_Update(&m, data.data() + at, n);
            SHA1_Update(&s, data.data() + at, n);
        }
        MD5_Final(&m);
        ASSERT_TRUE(SHA1_Final(&s));
        EXPECT_EQ(MD5_ToText(&m), md5) << piece;
        EXPECT_EQ(SHA1_ToText(&s), sha1) << piece;
    }
    // Messages whose padding spills into a second block (55 to 64 bytes).
    for (size_t n = 54; n <= 65; ++n) {
        const std::string prefix = data.substr(0, n);
        MD5Context m;
        MD5_Init(&m);
        for (char c : prefix) MD5_Update(&m, &c, 1);
        MD5_Final(&m);
        EXPECT_EQ(MD5_ToText(&m), Md5(prefix)) << n;
    }
}

// SHA-1 as it streamed one byte at a time: each byte stored and counted (a carry out of the
// high length word corrupts the context before its block runs), each full block run. Update
// must leave every context exactly as this does, whatever the pieces.
void ByteWiseSHA1Update(SHA1Context* ctx, const uint8_t* in, size_t length) {
    if (length == 0) return;
    if (ctx->computed || ctx->corrupted || in == nullptr) {
        ctx->corrupted = true;
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        ctx->block[ctx->blockIndex++] = in[i];
        ctx->lengthLow += 8;
        if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) {
            ctx->corrupted = true;
            return;
        }
        if (ctx->blockIndex == 64) SHA1_ProcessBlock(ctx);
    }
}

// Everything a SHA-1 context holds that later operations read (the block past blockIndex is
// scratch that padding overwrites).
void ExpectSameSHA1(const SHA1Context& got, const SHA1Context& want, const std::string& where) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got.hash[i], want.hash[i]) << where << " word " << i;
    EXPECT_EQ(got.lengthLow, want.lengthLow) << where;
    EXPECT_EQ(got.lengthHigh, want.lengthHigh) << where;
    ASSERT_EQ(got.blockIndex, want.blockIndex) << where;
    EXPECT_EQ(0, std::memcmp(got.block, want.block, static_cast<size_t>(want.blockIndex))) << where;
    EXPECT_EQ(got.computed, want.computed) << where;
    EXPECT_EQ(got.corrupted, want.corrupted) << where;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

TEST(SHA1, BlockUpdatesMatchByteWiseStreamingOnRandomPieces) {
    std::mt19937 rng(41);
    for (bool portable : SHA1Paths()) {
        const SHA1PathScope path(portable);
        for (int round = 0; round < 300; ++round) {
            const std::vector<uint8_t> data = RandomBytes(rng, rng() % 700);
            SHA1Context fast, slow;
            SHA1_Init(&fast);
            SHA1_Init(&slow);
            for (size_t at = 0; at < data.size();) {
                const size_t n = std::min<size_t>(data.size() - at, rng() % 200);
                SHA1_Update(&fast, data.data() + at, n);
                ByteWiseSHA1Update(&slow, data.data() + at, n);
                at += n;
            }
            const std::string where = std::to_string(data.size()) + (portable ? " portable" : " hardware");
            ExpectSameSHA1(fast, slow, where);
            EXPECT_TRUE(SHA1_Final(&fast));
            EXPECT_TRUE(SHA1_Final(&slow));
            ExpectSameSHA1(fast, slow, where + " final");
        }
    }
}

TEST(SHA1, HardwareAndPortablePathsAgreeOnRandomLengths) {
    const std::vector<bool> paths = SHA1Paths();
    if (paths.size() < 2) GTEST_SKIP() << "this CPU has no SHA instructions: only the portable path runs";
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::vector<uint8_t> data = RandomBytes(rng, rng() % 5000);
        std::string digests[2];
        for (int i = 0; i < 2; ++i) {
            const SHA1PathScope path(paths[i]);
            digests[i] = Sha1(std::string(data.begin(), data.end()));
        }
        EXPECT_EQ(digests[0], digests[1]) << data.size();
    }
}

// Contexts set by hand close to the end of the 64-bit length: the bytes that fit are added,
// the one that wraps the length is stored without running its block, and the context is
// corrupted; a low word that is not a multiple of 8 never carries.
TEST(SHA1, LengthOverflowCorruptsAsByteWiseStreamingDid) {
    const struct {
        uint32_t low, high;
        int32_t index;
        size_t length;
    } cases[] = {
        {0xFFFFFFF8u, 0xFFFFFFFFu, 0, 1},     // the first byte wraps
        {0xFFFFFFF0u, 0xFFFFFFFFu, 10, 5},    // one fits, the second wraps
        {0xFFFFFE00u, 0xFFFFFFFFu, 0, 200},   // 63 fit, the 64th fills the block but wraps
        {0xFFFFFC00u, 0xFFFFFFFFu, 33, 300},  // a full block runs before the wrap
        {0xFFFFFC00u, 0xFFFFFFFFu, 0, 127},   // the last byte that fits: not corrupted
        {0xFFFFFFF8u, 0x00000001u, 5, 100},   // an ordinary carry into the high word
        {0xFFFFFFFDu, 0xFFFFFFFFu, 7, 300},   // not a multiple of 8: wraps alone, no carry
    };
    std::mt19937 rng(3);
    for (bool portable : SHA1Paths()) {
        const SHA1PathScope path(portable);
        for (const auto& c : cases) {
            const std::vector<uint8_t> data = RandomBytes(rng, c.length);
            SHA1Context fast;
            SHA1_Init(&fast);
            fast.lengthLow = c.low;
            fast.lengthHigh = c.high;
            fast.blockIndex = c.index;
            for (int32_t i = 0; i < c.index; ++i) fast.block[i] = static_cast<uint8_t>(i);
            SHA1Context slow = fast;
            SHA1_Update(&fast, data.data(), data.size());
            ByteWiseSHA1Update(&slow, data.data(), data.size());
            const std::string where = std::to_string(c.low) + "/" + std::to_string(c.length);
            ExpectSameSHA1(fast, slow, where);
            EXPECT_EQ(SHA1_Final(&fast), SHA1_Final(&slow)) << where;
        }
    }
}

TEST(MD5, BlockUpdatesMatchByteWiseUpdatesIncludingTheBitCountCarry) {
    std::mt19937 rng(19);
    for (int round = 0; round < 200; ++round) {
        const std::vector<uint8_t> data = RandomBytes(rng, rng() % 700);
        MD5Context fast, slow;
        MD5_Init(&fast);
        // Some contexts start just below a carry into the high word, or the 64-bit wrap.
        if (round % 3 == 1) fast.bitCount[0] = 0xFFFFFF00u;
        if (round % 3 == 2) fast.bitCount[0] = fast.bitCount[1] = 0xFFFFFF00u;
        slow = fast;
        for (size_t at = 0; at < data.size();) {
            const size_t n = std::min<size_t>(data.size() - at, rng() % 200);
            MD5_Update(&fast, data.data() + at, n);
            at += n;
        }
        for (uint8_t byte : data) MD5_Update(&slow, &byte, 1);
        EXPECT_EQ(fast.bitCount[0], slow.bitCount[0]) << data.size();
        EXPECT_EQ(fast.bitCount[1], slow.bitCount[1]) << data.size();
        EXPECT_EQ(0, std::memcmp(fast.state, slow.state, sizeof fast.state)) << data.size();
        const size_t used = (slow.bitCount[0] >> 3) & 63;
        EXPECT_EQ(0, std::memcmp(fast.block, slow.block, used)) << data.size();
        MD5_Final(&fast);
        MD5_Final(&slow);
        EXPECT_EQ(MD5_ToText(&fast), MD5_ToText(&slow)) << data.size();
    }
}

TEST(SHA1, UpdateAfterFinalReportsFailureAtTheNextFinal) {
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, "abc", 3);
    ASSERT_TRUE(SHA1_Final(&ctx));
    EXPECT_TRUE(SHA1_Final(&ctx));  // already computed: true at once, result unchanged
    EXPECT_EQ(SHA1_ToText(&ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1_Update(&ctx, "abc", 0);  // a zero length does nothing
    EXPECT_TRUE(SHA1_Final(&ctx));
    SHA1_Update(&ctx, "d", 1);
    EXPECT_FALSE(SHA1_Final(&ctx));
    EXPECT_TRUE(ctx.corrupted);

    SHA1Context bad;
    SHA1_Init(&bad);
    SHA1_Update(&bad, nullptr, 4);
    EXPECT_FALSE(SHA1_Final(&bad));
}

// Expected digests computed outside the runner over the 16-bit units described for the
// unicode built-ins (code points from U+10000 as low 16 bits, then the bits above).
TEST(Digest, StringForms) {
    const struct {
        const char* text;
        const char* md5Utf8;
        const char* md5Unicode;
        const char* sha1Unicode;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ce1473cf80c6b3fda8e3dfc006adc315",
         "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"a\xC3\xA9\xE2\x82\xAC", "e7df30b759580793794012c477d9d816", "19bbbe42793a185dc03149958fc1362a",
         "e28512555ede8b4ae7137db87167b60514c0989e"},
        {"x\xF0\x9F\x98\x80y", "80cc3347f1ad9d62e8c0cfa6dfc21b6d", "a69ad560ceb17b87bfa175277f0f8945",
         "6ed4ddd4ed22cb67321ec5e365b881f682678c52"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest_MD5StringUTF8(c.text), c.md5Utf8) << c.text;
        EXPECT_EQ(Digest_MD5StringUnicode(c.text), c.md5Unicode) << c.text;
        EXPECT_EQ(Digest_SHA1StringUnicode(c.text), c.sha1Unicode) << c.text;
    }
    EXPECT_EQ(Digest_SHA1StringUTF8("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Digest_MD5StringUTF8(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace

}  // namespace digest_test
