/*
 * Checks the byte stream's contract at its edges: the byte layout of typed values, clamped reads
 * and seeks, growth, refused writes, hex text, views and moves. A test usually writes values,
 * rewinds with Seek(0, 0) and reads them back, since reads and writes share one position. Capacity
 * is compared as well as position, because seeking from the end and reading are bounded by the
 * buffer's size and not by what was written. Cases of one kind sit in a table whose label goes
 * into the failure trace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/memory_manager.h"
#include "support/stream.h"

namespace stream_test {

namespace {

// Copies from the start of the buffer whatever the position is. The pointer is read directly, so
// count must not exceed the capacity.
std::vector<uint8_t> Bytes(const CStream& stream, int64_t count) {
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + count);
}

// A stream over its own copy of bytes, at position 0.
CStream StreamOf(const std::vector<uint8_t>& bytes) {
    // The position after the write equals the number of bytes, so shrinking there makes the
    // capacity exactly the input size, and the clamping tests know where the buffer ends. For
    // empty input the write is refused at count 0 and the stream stays empty.
    CStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.ShrinkToPosition();
    stream.Seek(0, 0);
    return stream;
}

// The order of reads must mirror the order of writes, because the stream stores no type marks. The
// values are chosen so that a lost sign, a truncated high half or a conversion through text would
// show.
TEST(CStream, TypedValuesRoundTripLittleEndian) {
    MemoryManager::Enable();
    CStream stream;
    stream.WriteInteger(0x01020304);
    stream.WriteInteger(-2);
    stream.WriteLong(std::numeric_limits<int64_t>::min());
    stream.WriteReal(-0.0);
    stream.WriteReal(1.5e300);
    stream.WriteReal(std::numeric_limits<double>::quiet_NaN());
    stream.WriteString("abc");
    // Two integers, one long, three reals, and a string of 4 length bytes plus 3 characters make
    // 47 bytes.
    EXPECT_EQ(stream.GetPosition(), 4 + 4 + 8 + 8 + 8 + 8 + 7);
    EXPECT_EQ(Bytes(stream, 4), (std::vector<uint8_t>{4, 3, 2, 1}));

    stream.Seek(0, 0);
    EXPECT_EQ(stream.ReadInteger(), 0x01020304);
    EXPECT_EQ(stream.ReadInteger(), -2);
    EXPECT_EQ(stream.ReadLong(), std::numeric_limits<int64_t>::min());
    const double negativeZero = stream.ReadReal();
    EXPECT_EQ(negativeZero, 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the exact bit pattern survived.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(stream.ReadReal(), 1.5e300);
    EXPECT_TRUE(std::isnan(stream.ReadReal()));
    EXPECT_EQ(stream.ReadString(), "abc");
}

// A string is a 32-bit little-endian length followed by its bytes. Null and "" both write just a
// zero length, so the position goes from 7 to 7 + 4 + 4 = 15, and on reading the two can't be told
// apart.
TEST(CStream, StringsAreLengthPrefixedWithoutTerminator) {
    CStream stream;
    stream.WriteString("abc");
    EXPECT_EQ(stream.GetPosition(), 7);
    EXPECT_EQ(Bytes(stream, 7), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    stream.WriteString(nullptr);
    stream.WriteString("");
    EXPECT_EQ(stream.GetPosition(), 15);
    stream.Seek(7, 0);
    EXPECT_EQ(stream.ReadString(), std::nullopt);  // length 0 reads as no string
    EXPECT_EQ(stream.ReadString(), std::nullopt);
}

// A read that runs out of bytes takes what is left, fills the missing high bytes with zeros and
// stops at the end. With {9, 9, 1, 2} read from position 2, the integer is 0x0201 and the position
// ends at 4, not 6.
TEST(CStream, ReadsNeverLeaveTheBuffer) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t start;
        // Lambdas without captures convert to this plain function pointer, and widening each
        // result to int64_t lets one table hold integer, long, real and buffer reads.
        int64_t (*read)(CStream&);
        int64_t expected;
        int64_t positionAfter;
    };
    const Case cases[] = {
        {"whole integer",
         {1, 2, 3, 4, 5},
         0,
         [](CStream& s) -> int64_t { return s.ReadInteger(); },
         0x04030201,
         4},
        {"integer with two bytes left",
         {9, 9, 1, 2},
         2,
         [](CStream& s) -> int64_t { return s.ReadInteger(); },
         0x0201,
         4},
        {"integer at the end", {1, 2}, 2, [](CStream& s) -> int64_t { return s.ReadInteger(); }, 0, 2},
        {"integer of an empty stream", {}, 0, [](CStream& s) -> int64_t { return s.ReadInteger(); }, 0, 0},
        {"long with three bytes left",
         {1, 2, 3},
         0,
         [](CStream& s) -> int64_t { return s.ReadLong(); },
         0x030201,
         3},
        {"real at the end",
         {1},
         1,
         [](CStream& s) -> int64_t { return static_cast<int64_t>(s.ReadReal()); },
         0,
         1},
        {"buffer clamped to what remains",
         {1, 2, 3, 4, 5},
         3,
         [](CStream& s) -> int64_t {
             uint8_t out[10];
             // Ten bytes are asked for at position 3 of 5, so the count returned is 2.
             return s.ReadBuffer(out, 10);
         },
         2,
         5},
        {"buffer of a negative count",
         {1, 2},
         0,
         [](CStream& s) -> int64_t {
             uint8_t out[2];
             return s.ReadBuffer(out, -1);
         },
         0,
         0},
        {"buffer into null", {1, 2}, 0, [](CStream& s) -> int64_t { return s.ReadBuffer(nullptr, 2); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStream stream = StreamOf(c.bytes);
        stream.Seek(c.start, 0);
        EXPECT_EQ(c.read(stream), c.expected);
        EXPECT_EQ(stream.GetPosition(), c.positionAfter);
    }
}

// The length word comes from the data and may claim anything, so the text is cut to the bytes that
// remain. A nonzero length with nothing behind it gives an empty string, while a length of zero,
// which is also what an empty stream reads as, gives no string.
TEST(CStream, StringLengthsFromOutsideAreBoundedByTheBytesThere) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<std::string> expected;
    };
    // 0x7FFFFFFF and -1 both end up taking the rest of the stream. In {5, 0} the length reads as 5
    // from two bytes, and no text is left after it.
    const Case cases[] = {
        {"length far beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 'h', 'i'}, "hi"},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'x'}, "x"},
        {"length cut short", {5, 0}, ""},
        {"nothing at all", {}, std::nullopt},
        {"exact", {2, 0, 0, 0, 'o', 'k', '!'}, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStream stream = StreamOf(c.bytes);
        EXPECT_EQ(stream.ReadString(), c.expected);
        EXPECT_LE(stream.GetPosition(), stream.GetCapacity());
    }
}

// Origins 0, 1 and 2 count from the start, the position and the end. The result is clamped to 0
// through 8, and the return value is the new position.
TEST(CStream, SeekStaysWithinTheCapacity) {
    struct Case {
        int64_t start;
        int64_t offset;
        int origin;
        int64_t expected;
    };
    // The last two rows hold the extreme offsets: 5 plus the largest int64_t can't be represented,
    // so the clamp must not depend on a plain sum.
    const Case cases[] = {
        {0, -4, 2, 4},  // from the end of the buffer, not of what was written
        {4, 2, 1, 6},
        {6, -100, 1, 0},
        {0, 100, 0, 8},
        {3, -1, 0, 0},
        {5, 1, 7, 5},  // an unknown origin changes nothing
        {5, std::numeric_limits<int64_t>::max(), 1, 8},
        {5, std::numeric_limits<int64_t>::min(), 2, 0},
    };
    // Written length and capacity differ here on purpose; with both at 8 the tests couldn't tell
    // which of them origin 2 uses.
    CStream stream(8);
    stream.WriteInteger(7);  // written length 4, capacity 8
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.origin);
        stream.Seek(c.start, 0);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
        EXPECT_EQ(stream.GetPosition(), c.expected);
    }
}

// The new capacity is the larger of twice the old one and the bytes needed. At position 9 with
// capacity 16, writing 40 bytes needs 49, more than 32, so it becomes 49; one more byte needs 50
// and doubles it to 98.
TEST(CStream, GrowsToTwiceTheCapacityOrWhatTheWriteNeeds) {
    CStream stream;
    const struct {
        int bytes;
        int64_t capacity;
    } steps[] = {{4, 4}, {4, 8}, {1, 16}, {40, 49}, {1, 98}};
    for (const auto& step : steps) {
        const std::vector<uint8_t> data(static_cast<size_t>(step.bytes), 0xAB);
        EXPECT_EQ(stream.WriteBuffer(data.data(), step.bytes), step.bytes);
        EXPECT_EQ(stream.GetCapacity(), step.capacity);
    }
    // A write inside the buffer overwrites without growing.
    stream.Seek(0, 0);
    stream.WriteInteger(0x11223344);
    EXPECT_EQ(stream.GetCapacity(), 98);
    // The fifth byte still holds the old 0xAB, so the overwrite touched only its own four bytes.
    EXPECT_EQ(Bytes(stream, 5), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xAB}));
}

// A refused write returns 0 and must leave both position and capacity alone. The position is
// already 4, so kStreamMaxCapacity more bytes go past the limit, and the int64_t maximum would
// overflow if it were simply added to the position.
TEST(CStream, RefusedWritesChangeNothing) {
    CStream stream;
    stream.WriteInteger(1);
    const uint8_t byte = 7;
    EXPECT_EQ(stream.WriteBuffer(nullptr, 4), 0);
    EXPECT_EQ(stream.WriteBuffer(&byte, 0), 0);
    EXPECT_EQ(stream.WriteBuffer(&byte, -5), 0);
    EXPECT_EQ(stream.WriteBuffer(&byte, kStreamMaxCapacity), 0);  // past the largest buffer
    EXPECT_EQ(stream.WriteBuffer(&byte, std::numeric_limits<int64_t>::max()), 0);
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(stream.GetCapacity(), 4);
}

// Decoding replaces the content, sizes the buffer to the decoded bytes and rewinds to 0. Encoding
// goes by the position instead, so calling it straight after a decode would give an empty text.
TEST(CStream, HexTextBothWays) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0aFF1", {0x0A, 0xFF}},  // a lone last digit is ignored
        {"12 34", {0x12}},        // the run of pairs ends at the first pair that is not two digits
        {"zz00", {}},
        {"", {}},
        {"00abCDef", {0x00, 0xAB, 0xCD, 0xEF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStream stream;
        stream.WriteInteger(-1);  // old content is replaced
        stream.ConvertFromString(c.text);
        EXPECT_EQ(stream.GetPosition(), 0);
        ASSERT_EQ(stream.GetCapacity(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(Bytes(stream, stream.GetCapacity()), c.bytes);
    }
    CStream stream;
    stream.ConvertFromString(nullptr);
    EXPECT_EQ(stream.GetCapacity(), 0);

    // Only the bytes before the position are converted, in uppercase.
    CStream written(16);
    // The capacity is 16 but the position is 0, so there is nothing to convert.
    EXPECT_EQ(written.ConvertToString(), "");
    const uint8_t bytes[] = {0x0A, 0xFF};
    written.WriteBuffer(bytes, 2);
    EXPECT_EQ(written.ConvertToString(), "0AFF");
}

// The source text is the buffer that the conversion is about to replace. The old bytes must stay
// readable until decoding is done, or the text would be overwritten or freed while it is read.
TEST(CStream, HexTextMayLieInTheStreamItself) {
    CStream stream;
    // The count of 5 includes the zero written in the literal, which ends the text inside the
    // buffer.
    stream.WriteBuffer("0A0B\0", 5);
    stream.ConvertFromString(reinterpret_cast<const char*>(stream.GetBuffer()));
    ASSERT_EQ(stream.GetCapacity(), 2);
    EXPECT_EQ(Bytes(stream, 2), (std::vector<uint8_t>{0x0A, 0x0B}));
}

// A view borrows memory it doesn't own. Reads go straight to it, and the first write, even one
// that fits, must move the content into an owned buffer first.
TEST(CStream, ViewsReadInPlaceAndCopyBeforeTheFirstWrite) {
    uint8_t outside[6] = {3, 0, 0, 0, 'x', 'y'};
    {
        CStream view = CStream::View(outside, 6);
        EXPECT_TRUE(view.IsView());
        EXPECT_EQ(view.GetBuffer(), outside);
        EXPECT_EQ(view.ReadInteger(), 3);
        // The position is 4 after the read, so four more bytes end at 8, past the 6 available.
        view.WriteInteger(0x7A7A7A7A);  // needs 8 bytes: a buffer of its own
        EXPECT_FALSE(view.IsView());
        EXPECT_NE(view.GetBuffer(), outside);
        view.Seek(0, 0);
        EXPECT_EQ(view.ReadInteger(), 3);
        EXPECT_EQ(view.ReadInteger(), 0x7A7A7A7A);
    }
    EXPECT_EQ(outside[4], 'x');  // the outside bytes were neither written nor freed
    {
        CStream view = CStream::View(outside, 6);
        view.WriteInteger(9);  // fits, but still never written through
        EXPECT_FALSE(view.IsView());
        // The private copy keeps the size of the view, since 4 bytes at position 0 need no growth.
        EXPECT_EQ(view.GetCapacity(), 6);
        EXPECT_EQ(outside[0], 3);
    }
    EXPECT_EQ(CStream::View(nullptr, 5).GetCapacity(), 0);
    EXPECT_EQ(CStream::View(outside, -1).GetCapacity(), 0);
}

TEST(CStream, MovesHandOverTheBuffer) {
    CStream first;
    first.WriteString("moved");
    const uint8_t* buffer = first.GetBuffer();
    CStream second(std::move(first));
    // Equal pointers show that the buffer itself changed hands and no copy was made.
    EXPECT_EQ(second.GetBuffer(), buffer);
    EXPECT_EQ(first.GetCapacity(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    // The target already has a buffer of its own, so the assignment has to replace existing
    // content.
    CStream third(4);
    third = std::move(second);
    third.Seek(0, 0);
    EXPECT_EQ(third.ReadString(), "moved");
}

// Nine bytes are written, and stepping back one leaves the position at 8. Shrinking there drops
// the last zero byte of the integer 6 along with the unused tenth byte. Shrinking at position 0
// gives up the buffer altogether.
TEST(CStream, ShrinkToPositionKeepsWhatWasWritten) {
    CStream stream;
    stream.WriteBuffer("12345", 5);  // capacity 5
    stream.WriteInteger(6);          // capacity 10
    ASSERT_EQ(stream.GetCapacity(), 10);
    stream.Seek(-1, 1);
    stream.ShrinkToPosition();
    EXPECT_EQ(stream.GetCapacity(), 8);
    stream.Seek(0, 0);
    EXPECT_EQ(Bytes(stream, 8), (std::vector<uint8_t>{'1', '2', '3', '4', '5', 6, 0, 0}));
    stream.Seek(0, 0);
    stream.ShrinkToPosition();
    EXPECT_EQ(stream.GetCapacity(), 0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
}

}  // namespace

}  // namespace stream_test
