// Digests, Base64 text and zlib of buffer ranges.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "code/console.h"
#include "code/value.h"
#include "support/digest.h"

namespace buffer_encode_test {

namespace {

// A value that releases itself.
struct Owned {
    RValue v{};
    // The value has to be valid from the start, because a call under test may store nothing in it,
    // as MD5 does for an empty buffer, and the destructor releases it regardless.
    Owned() { Value_InitUnset(&v); }
    ~Owned() { Value_Destroy(&v); }
    std::string Text() const { return Value_Kind(&v) == VALUE_STRING ? v.str->text : "<not a string>"; }
};

// Puts the bytes straight into the block and sets the used size by hand. Both are cut to size, so
// a longer text is truncated, while a shorter one leaves the rest of the block unused.
std::unique_ptr<IBuffer> BufferOf(uint32_t type, int32_t size, const std::string& bytes) {
    auto b = Buffer_Make(size, type, 1);
    std::memcpy(b->data, bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(size)));
    b->used = static_cast<int32_t>(std::min<size_t>(bytes.size(), static_cast<size_t>(size)));
    return b;
}

TEST(BufferDigest, KnownValuesOverTheWholeSize) {
    auto b = BufferOf(BUFFER_FIXED, 3, "abc");
    Owned crc, md5, sha1;
    b->CRC32(&crc.v, 0, -1);
    b->MD5(&md5.v, 0, -1);
    b->SHA1(&sha1.v, 0, -1);
    // The usual CRC-32 of "abc" is 891568578, and 4294967295 - 891568578 = 3403398717. It is read
    // as a real because it is too large for a signed 32-bit integer.
    EXPECT_EQ(crc.v.real, 3403398717.0);  // the complement of the usual CRC-32
    EXPECT_EQ(md5.Text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sha1.Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(BufferDigest, RangesClampInFixedBuffersAndCircleInWrapBuffers) {
    auto fixed = BufferOf(BUFFER_FIXED, 4, "abcd");
    Owned clipped, whole;
    fixed->MD5(&clipped.v, 2, 100);  // clipped to "cd"
    EXPECT_EQ(clipped.Text(), Digest_MD5StringUTF8("cd"));
    fixed->MD5(&whole.v, -7, -1);  // offset clamped to 0
    EXPECT_EQ(whole.Text(), Digest_MD5StringUTF8("abcd"));

    auto wrap = BufferOf(BUFFER_WRAP, 4, "abcd");
    Owned twice, across, crc;
    // A fixed buffer cuts a long range at its end, but a wrap buffer keeps going round, so 8 bytes
    // over a block of 4 digest the text twice.
    wrap->MD5(&twice.v, 0, 8);  // its 4 bytes twice
    EXPECT_EQ(twice.Text(), Digest_MD5StringUTF8("abcdabcd"));
    wrap->SHA1(&across.v, 7, 3);  // offset 7 is 3: "dab"
    EXPECT_EQ(across.Text(), Digest_SHA1StringUTF8("dab"));
    wrap->CRC32(&crc.v, 2, 5);  // "cdabc", in two chunks
    // The wrap buffer supplies "cd" up to its end and then "abc" from its start. The checksum has
    // to carry over that break to equal the one of the same five bytes in one piece.
    auto flat = BufferOf(BUFFER_FIXED, 5, "cdabc");
    Owned expected;
    flat->CRC32(&expected.v, 0, -1);
    EXPECT_EQ(crc.v.real, expected.v.real);
}

TEST(BufferDigest, EmptyBuffers) {
    auto none = Buffer_Make(0, BUFFER_FIXED, 1);
    Owned md5, sha1, crc;
    none->MD5(&md5.v, 0, -1);
    EXPECT_EQ(Value_Kind(&md5.v), VALUE_UNSET);  // left as it was
    none->SHA1(&sha1.v, 0, -1);
    // This is the SHA-1 of no bytes at all, so SHA1 does store a result where MD5 stores none.
    EXPECT_EQ(sha1.Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    none->CRC32(&crc.v, 0, -1);
    // The usual CRC-32 of no bytes is 0, and its complement has all 32 bits set.
    EXPECT_EQ(crc.v.real, 4294967295.0);
}

TEST(BufferBase64, EncodesTheUsedRange) {
    auto b = BufferOf(BUFFER_FIXED, 16, "hello");
    struct Case {
        int32_t offset, size;
        const char* text;
    } cases[] = {{0, -1, "aGVsbG8="}, {1, 2, "ZWw="}, {99, -1, "bw=="}, {-3, 100, "aGVsbG8="}};
    // Ranges are limited by the 5 used bytes, not the size of 16. Offset 99 moves back to 4, the
    // last used byte, and encodes just "o"; offset -3 becomes 0 and size 100 is cut to 5.
    for (const Case& c : cases) {
        Owned out;
        b->Base64Encode(&out.v, c.offset, c.size);
        EXPECT_EQ(out.Text(), c.text) << c.offset << "," << c.size;
    }
    auto empty = Buffer_Make(8, BUFFER_FIXED, 1);
    Owned none;
    empty->Base64Encode(&none.v, 0, -1);
    // An empty range still stores a string. An unset value would read as "<not a string>" here.
    EXPECT_EQ(none.Text(), "");
}

TEST(BufferBase64, DecodesIntoGrowFixedAndWrapBuffers) {
    auto grow = Buffer_MakeEmpty();
    ASSERT_TRUE(grow->Base64Decode("aGVsbG8=", 0, -1));
    EXPECT_EQ(grow->size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow->data), 5), "hello");
    EXPECT_EQ(grow->used, 5);

    auto fixed = Buffer_Make(3, BUFFER_FIXED, 1);
    // From offset 1 only two of the five decoded bytes fit. Being cut short still counts as
    // success, so the return value does not say that everything was stored.
    ASSERT_TRUE(fixed->Base64Decode("aGVsbG8=", 1, -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed->data), 3), std::string("\0he", 3));

    auto wrap = Buffer_Make(4, BUFFER_WRAP, 1);
    // The offset is 2 and the size limits the decoded text to "hel": h and e go to 2 and 3, l
    // wraps to 0, and byte 1 keeps its 0.
    ASSERT_TRUE(wrap->Base64Decode("aGVsbG8=", 2, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap->data), 4), std::string("l\0he", 4));

    // Text that decodes to nothing, whether empty, without a single Base64 character or null,
    // gives false.
    EXPECT_FALSE(grow->Base64Decode("", 0, -1));
    EXPECT_FALSE(grow->Base64Decode("!!!!", 0, -1));
    EXPECT_FALSE(grow->Base64Decode(nullptr, 0, -1));
}

// Repeats a 13-byte phrase and shifts its characters by 0, 1 or 2 from one 4096-byte stretch to
// the next. The text compresses well yet is not the same all through, and each run gets the same
// bytes.
std::string Patterned(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>("zlib buffers "[i % 13] + (i / 4096) % 3);
    return s;
}

TEST(BufferZlib, CompressThenDecompressGivesTheRangeBack) {
    const std::string text = Patterned(100000);
    auto b = BufferOf(BUFFER_GROW, 100000, text);
    int32_t packedLength = 0;
    BufferBlock packed = b->Compress(10, 50000, &packedLength);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packedLength, 50000);
    // It is a plain zlib stream: zlib itself reads it back.
    std::vector<unsigned char> check(50000);
    // Goes in as the room available and comes back as the length written. With exactly 50000 bytes
    // of room a longer stream would fail, and a shorter one would leave zeros that the comparison
    // finds.
    uLongf checkLength = check.size();
    ASSERT_EQ(uncompress(check.data(), &checkLength, packed.get(), static_cast<uLong>(packedLength)), Z_OK);
    EXPECT_EQ(std::string(check.begin(), check.end()), text.substr(10, 50000));

    auto holder = Buffer_Make(0, BUFFER_GROW, 1);
    // After release, packed no longer owns or points to the block, so from here on it is reached
    // through holder.
    holder->InitOverMemory(packed.release(), packedLength, BUFFER_GROW, 1, true);
    // Decompress reads the used bytes, so the stream's length has to be set by hand after taking
    // over the memory.
    holder->used = packedLength;
    int32_t length = 0;
    BufferBlock inflated = holder->Decompress(&length);
    ASSERT_NE(inflated, nullptr);
    ASSERT_EQ(length, 50000);
    EXPECT_EQ(std::memcmp(inflated.get(), text.data() + 10, 50000), 0);
}

TEST(BufferZlib, NothingToCompressGivesNull) {
    auto b = Buffer_Make(8, BUFFER_FIXED, 1);
    // Starts at 7 so that the 0 below proves Compress sets the length even when it returns null.
    int32_t length = 7;
    EXPECT_EQ(b->Compress(0, -1, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(b->Decompress(&length), nullptr);  // no used bytes
}

// Exactly one console line for each refused stream, naming the failure.
TEST(BufferZlib, BadTruncatedAndOversizedStreamsAreRefusedWithOneLine) {
    const std::string text = Patterned(40000);
    std::vector<unsigned char> packed(compressBound(text.size()));
    // On input this is the room in packed, on output the real length of the stream, which is why
    // the string below is cut to it.
    uLongf packedLength = packed.size();
    ASSERT_EQ(
        compress(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(text.data()), text.size()),
        Z_OK);
    const std::string stream(packed.begin(), packed.begin() + static_cast<long>(packedLength));
    struct Case {
        const char* name;
        std::string bytes;
        int64_t cap;
        // How the console output must begin. The first row stops after the code and leaves the
        // rest of that line open; the other two give their whole line.
        const char* line;
    } cases[] = {
        {"not zlib", "this is not a zlib stream", BUFFER_INFLATE_MAX_OUTPUT, "inflate failed with error:-3 "},
        {"truncated", stream.substr(0, stream.size() / 2), BUFFER_INFLATE_MAX_OUTPUT,
         "inflate failed with error:-5 \n"},
        {"past the cap", stream, 10000, "inflate failed with error:-4 output larger than the limit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = BufferOf(BUFFER_FIXED, static_cast<int32_t>(c.bytes.size()), c.bytes);
        int32_t length = 0;
        Console_BeginCapture();
        BufferBlock out = b->DecompressCapped(&length, c.cap);
        const std::string console = Console_EndCapture();
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(length, 0);
        // Searching backwards from position 0 can match only at 0, so this tests that the output
        // starts with the line. Counting the newlines then rules out a second one.
        EXPECT_EQ(console.rfind(c.line, 0), 0u) << console;
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
    }
}

}  // namespace

}  // namespace buffer_encode_test
