/*
 * Exercises inflating a zlib block stored inside a larger stream. The helpers pack data with zlib
 * itself, then wrap it as a size word, the packed bytes and a marker, so a test can check both the
 * inflated content and where the source position ends. Console output is captured around some
 * calls because the log lines are part of the expected behaviour: the closing line appears on
 * success only. Failures are reported as a null result.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code/console.h"
#include "support/stream.h"
#include "support/stream_zlib.h"

namespace stream_zlib_test {

namespace {

// compressBound gives the worst-case size for the buffer. compress2 then overwrites size with the
// length really used, and the vector is cut to that.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// Bytes that do not compress well, so both the input and the output span many 16 KiB pieces.
std::vector<uint8_t> Noise(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The fixed start value makes every run produce the same bytes. The output is taken from bits
    // 16 to 23 because the low bits of such a generator repeat after short periods and would
    // compress too well.
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// A saved stream: the 32-bit compressed size, the zlib bytes, then a marker word.
CStream SavedStream(uint32_t declaredSize, const std::vector<uint8_t>& zlibBytes) {
    CStream stream;
    stream.WriteInteger(static_cast<int32_t>(declaredSize));
    stream.WriteBuffer(zlibBytes.data(), static_cast<int64_t>(zlibBytes.size()));
    stream.WriteInteger(0x5A5A5A5A);
    // Growth may have left unused capacity after the marker, and a declared size of 0 makes the
    // reader take everything up to the capacity, so the slack has to go.
    stream.ShrinkToPosition();
    stream.Seek(0, 0);
    return stream;
}

// Uses the capacity and not the position, so extra bytes at the end of a result make the
// comparison fail.
std::vector<uint8_t> Content(const CStream& stream) {
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetCapacity());
}

TEST(ZDecompressStream, InflatesAndLeavesTheSourceAfterTheCompressedBytes) {
    const std::vector<uint8_t> data = Noise(100000);
    const std::vector<uint8_t> packed = Compress(data);
    // More than two 16 KiB pieces of input are needed, so the state must carry over from one piece
    // to the next.
    ASSERT_GT(packed.size(), 16384u * 2);
    CStream source = SavedStream(static_cast<uint32_t>(packed.size()), packed);
    Console_BeginCapture();
    std::unique_ptr<CStream> result = ZDecompressStream(&source);
    const std::string log = Console_EndCapture();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetPosition(), 0);
    EXPECT_EQ(Content(*result), data);  // exactly the inflated bytes, no growth slack
    EXPECT_EQ(source.ReadInteger(), 0x5A5A5A5A);
    EXPECT_EQ(log, "ZDecompressStream " + std::to_string(packed.size()) + "\nDone ZDecompressStream\n");
}

// When the size can't be used, the whole remainder counts as input, marker included. Inflating
// ends at the zlib end mark, so the marker doesn't disturb the output, but the source is left at
// its very end.
TEST(ZDecompressStream, SizeZeroOrTooLargeTakesTheRestOfTheSource) {
    const std::vector<uint8_t> data(5000, 'q');
    const std::vector<uint8_t> packed = Compress(data);
    for (uint32_t declared : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        CStream source = SavedStream(declared, packed);
        std::unique_ptr<CStream> result = ZDecompressStream(&source);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Content(*result), data);
        EXPECT_EQ(source.GetPosition(), source.GetCapacity());
    }
}

TEST(ZDecompressStream, BadDataFailsCleanly) {
    const std::vector<uint8_t> data(3000, 'z');
    const std::vector<uint8_t> packed = Compress(data);
    std::vector<uint8_t> flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    std::vector<uint8_t> badChecksum = packed;
    // The last byte belongs to the checksum that closes a zlib stream, so here the data inflates
    // correctly and only the final check fails.
    badChecksum.back() ^= 0x01;
    const std::vector<uint8_t> truncated(packed.begin(), packed.end() - 1);

    // A stream that asks for a preset dictionary.
    std::vector<uint8_t> withDictionary(256);
    {
        z_stream z{};
        ASSERT_EQ(deflateInit(&z, 6), Z_OK);
        const Bytef dictionary[] = "dictionary";
        // zlib accepts the dictionary only after deflateInit and before the first deflate call. It
        // marks the header, so an inflater without that dictionary can't go on.
        deflateSetDictionary(&z, dictionary, sizeof dictionary);
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = withDictionary.data();
        z.avail_out = static_cast<uInt>(withDictionary.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        withDictionary.resize(z.total_out);
        deflateEnd(&z);
    }

    struct Case {
        const char* what;
        uint32_t declared;
        std::vector<uint8_t> bytes;
    };
    // With declared size 0 and no bytes, the reader is left with the marker word, which is no zlib
    // header. The size that is 3 too short shows that the bound is kept even though the missing
    // bytes do follow in the source.
    const Case cases[] = {
        {"no zlib bytes", 0, {}},
        {"garbage", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"flipped byte", static_cast<uint32_t>(flipped.size()), flipped},
        {"bad checksum", static_cast<uint32_t>(badChecksum.size()), badChecksum},
        {"truncated", static_cast<uint32_t>(truncated.size()), truncated},
        {"declared size shorter than the stream", static_cast<uint32_t>(packed.size() - 3), packed},
        {"preset dictionary", static_cast<uint32_t>(withDictionary.size()), withDictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStream source = SavedStream(c.declared, c.bytes);
        Console_BeginCapture();
        EXPECT_EQ(ZDecompressStream(&source), nullptr);
        // The opening line shows the size as declared, and the missing second line shows that the
        // call didn't reach its normal end.
        EXPECT_EQ(Console_EndCapture(), "ZDecompressStream " + std::to_string(c.declared) + "\n");
        EXPECT_LE(source.GetPosition(), source.GetCapacity());
    }
    CStream empty;
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
    EXPECT_EQ(ZDecompressStream(nullptr), nullptr);
}

TEST(ZDecompressStream, RefusesOutputPastItsCap) {
    const std::vector<uint8_t> zeros(1 << 20, 0);  // a megabyte of zeros packs into about a kilobyte
    const std::vector<uint8_t> packed = Compress(zeros);
    ASSERT_LT(packed.size(), 4096u);
    struct Case {
        int64_t cap;
        bool inflates;
    };
    // The cap is inclusive: 1048575 refuses the 1048576 bytes, and 1048576 lets them through.
    for (const Case c : {Case{1000, false}, Case{(1 << 20) - 1, false}, Case{1 << 20, true}}) {
        SCOPED_TRACE(c.cap);
        CStream source = SavedStream(static_cast<uint32_t>(packed.size()), packed);
        std::unique_ptr<CStream> result = ZDecompressStream(&source, c.cap);
        EXPECT_EQ(result != nullptr, c.inflates);
        if (result) {
            EXPECT_EQ(result->GetCapacity(), 1 << 20);
        }
    }
}

}  // namespace

}  // namespace stream_zlib_test
