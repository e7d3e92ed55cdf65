/*
 * Checks Base64 encoding and decoding against known text pairs, a round trip of all byte values,
 * and buffers of exact, short and zero size. Output buffers are mostly filled with a guard
 * character first, so a test sees both what was written and what was left alone. The two
 * directions treat lack of room differently: the encoder raises an error and writes nothing, while
 * the decoder cuts its output to fit. The decoder ends quietly at the first character it can't
 * use.
 */
#include "support/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/script_error.h"

namespace base64_test {

namespace {

// Both strings are measured with strlen, so a plain text with a zero byte inside can't be listed
// here.
struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648 section 10.
const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

// Lies outside the Base64 alphabet, so encoded text can't be mistaken for it.
constexpr char kGuard = '#';

TEST(Base64, EncodesTheRfcVectorsWithATerminator) {
    for (const Vector& v : kVectors) {
        const size_t n = std::strlen(v.encoded);
        // Room for the text, its terminator and three guards that must survive.
        std::string out(n + 4, kGuard);
        base64_encode(v.plain, static_cast<int>(std::strlen(v.plain)), out.data(), static_cast<int>(n + 1));
        EXPECT_EQ(out.substr(0, n), v.encoded);
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(out.substr(n + 1), std::string(3, kGuard));
    }
}

TEST(Base64, ExactSizeBufferTakesTheTextButNoTerminator) {
    std::string out(12, kGuard);
    // Four bytes encode to 8 characters, which fill the buffer exactly; the terminator is dropped
    // without an error.
    base64_encode("foob", 4, out.data(), 8);
    EXPECT_EQ(out, "Zm9vYg==" + std::string(4, kGuard));
}

TEST(Base64, TooSmallBufferRaisesTheErrorAndWritesNothing) {
    std::string out(16, kGuard);
    try {
        // Six bytes need 8 characters, one more than the 7 offered.
        base64_encode("foobar", 6, out.data(), 7);
        FAIL() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(
            e.message(),
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer "
            "size 7\n");
    }
    EXPECT_EQ(out, std::string(16, kGuard));
    EXPECT_THROW(base64_encode("f", 1, nullptr, 100), QBQVLException);
    // Empty input needs no room for text at all.
    base64_encode("", 0, out.data(), 0);
    EXPECT_EQ(out, std::string(16, kGuard));
}

TEST(Base64, DecodedLengthFromTheLastGroup) {
    // Each character carries 6 bits: two left over give one byte, three give two, and a single one
    // gives none, so "QUJDR" counts as 3.
    const struct {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},         {"QUI=", 2}, {"QUJD", 3}, {"Zg==", 1},  {"Zm9vYmFy", 6},
        {"Zm9vYmE=", 5}, {"QQ", 1},   {"QUI", 2},  {"QUJDR", 3},  // cut groups
        {"QU*D", 1},  // a character outside the alphabet ends the count
    };
    for (const auto& c : cases) EXPECT_EQ(base64_decoded_length(c.text), c.length) << c.text;
    EXPECT_EQ(base64_decoded_length(nullptr), 0);
    for (const Vector& v : kVectors) EXPECT_EQ(base64_decoded_length(v.encoded), (int)std::strlen(v.plain));
}

TEST(Base64, DecodesTheRfcVectorsAndEveryByteValue) {
    for (const Vector& v : kVectors) {
        unsigned char out[16];
        const int n = base64_decode(v.encoded, sizeof out, out, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), v.plain);
        EXPECT_EQ(out[n], 0);
    }
    std::vector<unsigned char> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i);
    // 256 bytes make 86 groups of four, 344 characters, plus one for the terminator.
    std::string text(345, '\0');
    base64_encode(bytes.data(), 256, text.data(), 345);
    std::vector<unsigned char> back(256);
    // Without a terminator, a capacity equal to the data size is enough.
    EXPECT_EQ(base64_decode(text.c_str(), 256, back.data(), false), 256);
    EXPECT_EQ(back, bytes);
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"Zg*Zm9v", "f"},      // two characters then '*': one byte, the rest ignored
        {"Zm9v=Zm9v", "foo"},  // '=' ends the text
        {"Zm9v Zm9v", "foo"},  // white space is not skipped
        {"Z", ""},             // one character gives no byte
        {"Zm9vY", "foo"},
        {"\xC3\xA9Zm9v", ""},  // a byte above 0x7F is outside the alphabet
    };
    for (const auto& c : cases) {
        unsigned char out[16];
        // Decoding without a terminator must leave the byte after the result as the guard.
        std::memset(out, kGuard, sizeof out);
        const int n = base64_decode(c.text, sizeof out, out, false);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes) << c.text;
        EXPECT_EQ(out[n], kGuard) << c.text;
    }
}

TEST(Base64, DecodingNeverWritesPastTheCapacity) {
    for (const char* text : {"Zm9vYmFy", "Zm9vYmE", "Zm9vYmFy*garbage", "Zm9v!!!!"}) {
        for (bool terminate : {false, true}) {
            for (int capacity = 0; capacity <= 8; ++capacity) {
                unsigned char out[16];
                std::memset(out, kGuard, sizeof out);
                const int n = base64_decode(text, capacity, out, terminate);
                // A terminator takes one byte of the capacity. With capacity 4 and "Zm9vYmFy",
                // room is 3 of the full 6: "foo" is written, then the zero, and bytes 4 to 7 stay
                // guards. Capacity 0 gives -1 here, which the check below raises to 0.
                const int room = terminate ? capacity - 1 : capacity;
                // This result goes to the upper half of out, leaving the first eight bytes as the
                // limited call left them.
                const int full = base64_decode(text, 16, out + 8, false);  // decoded size without limit
                EXPECT_EQ(n, std::max(0, std::min(room, full))) << text << " capacity " << capacity;
                // The texts decode to "foobar", "fooba" or "foo", so any cut result is a prefix of
                // "foobar".
                EXPECT_EQ(std::memcmp(out, "foobar", static_cast<size_t>(n)), 0);
                if (terminate && capacity > 0) {
                    EXPECT_EQ(out[n], 0);
                }
                const int written = terminate && capacity > 0 ? n + 1 : n;
                for (int i = written; i < 8; ++i)
                    EXPECT_EQ(out[i], kGuard) << text << " capacity " << capacity;
            }
        }
    }
    EXPECT_EQ(base64_decode("Zm9v", 4, nullptr, true), 0);
    // Filled with ones so that the terminator written for a null text shows.
    unsigned char out[4] = {1, 1, 1, 1};
    EXPECT_EQ(base64_decode(nullptr, 4, out, true), 0);
    EXPECT_EQ(out[0], 0);
}

}  // namespace

}  // namespace base64_test
