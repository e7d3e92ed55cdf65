// The packer's encoding against the tests' own decoder: every base64 padding case and bytes
// of every value come back, and only letters are swapped.
#include <gtest/gtest.h>

#include <string>

#include "content_test_support.h"
#include "contentpack/content_pack.h"

namespace content_encode_test {

namespace {

TEST(ContentEncode, RoundTripsEveryPaddingCase) {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    for (const std::string& payload : {std::string(), std::string("M"), std::string("Ma"), std::string("Man"),
                                       std::string("{\"data_items\":[]}"), bytes}) {
        const std::string packed = contentpack::ContentPack_Encode(payload);
        EXPECT_EQ(packed.size() % 4, 0u) << payload;
        EXPECT_EQ(contenttest::DecodePayload(packed), payload);
    }
}

TEST(ContentEncode, SwapsLettersOnly) {
    // "Man" and "Ma" are "TWFu" and "TWE=" in plain base64.
    EXPECT_EQ(contenttest::Descramble(contentpack::ContentPack_Encode("Man")), "TWFu");
    EXPECT_EQ(contenttest::Descramble(contentpack::ContentPack_Encode("Ma")), "TWE=");
    const std::string packed = contentpack::ContentPack_Encode("Man");
    EXPECT_NE(packed, "TWFu");
    // Digits, "+", "/" and "=" pass unchanged: bytes 0xFB 0xFF give "+/8=".
    EXPECT_EQ(contentpack::ContentPack_Encode("\xfb\xff"), "+/8=");
}

}  // namespace

}  // namespace content_encode_test
