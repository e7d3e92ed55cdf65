#include "support/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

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
    for (const DigestCase& c : cases) EXPECT_EQ(Sha1(c.data), c.digest) << c.data.substr(0, 40);
}

TEST(Digest, PiecewiseUpdatesEqualOneUpdateAcrossBlockBoundaries) {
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
