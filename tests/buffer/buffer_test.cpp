/*
 * Drives the buffer classes directly, without the table, and compares raw bytes, position, used
 * and size after each step. Write aligns the position, stores the item, moves on and raises used;
 * Read aligns the same way, so a test has to seek back before it reads. What happens at the end of
 * the block depends on the kind: grow buffers enlarge, wrap buffers go on from offset 0, and fixed
 * ones refuse. Fast buffers follow simpler rules of their own. Half float conversion is tested
 * apart, and a random run at the end checks the limits that must hold after any operation.
 */
#include "buffer/buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "buffer/half_float.h"
#include "code/script_error.h"
#include "code/value.h"

namespace buffer_test {

namespace {

// A real holds no memory of its own, so these values need no release and can be passed around
// without Owned.
RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// Carries the 64-bit case as an integer, since a double can't hold every 64-bit value exactly.
RValue Int64(int64_t i) {
    RValue v{};
    Value_InitInt64(&v, i);
    return v;
}

// A value that releases itself.
struct Owned {
    RValue v{};
    // Starting as the real 0 gives Read and Peek a valid value to replace and the destructor a
    // valid one to release, even if nothing is ever stored.
    Owned() { Value_InitReal(&v, 0); }
    explicit Owned(const char* text) { Value_InitString(&v, text); }
    ~Owned() { Value_Destroy(&v); }
};

// Copies n bytes out for comparison. There is no range check: from and from + n must lie inside
// the block.
std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from, int32_t n) {
    return std::vector<uint8_t>(b.data + from, b.data + from + n);
}

// Only the low nine bits count: 520 is 512 + 8 and gives 8, while 0, 512 and 1024 leave nothing
// and give 1. Anything between two powers goes up, so 3 becomes 4. In -1 all nine bits are set,
// which makes 511 and then 512, the largest result possible.
TEST(BufferCreate, AlignmentUsesTheLowNineBitsRoundedUpToAPowerOfTwo) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1},   {2, 2},    {3, 4},     {8, 8}, {520, 8},
                                                 {512, 1}, {1024, 1}, {511, 512}, {0, 1}, {-1, 512}};
    for (const auto& [requested, expected] : cases) {
        EXPECT_EQ(IBuffer::AlignmentFor(requested), expected) << requested;
        Buffer_Standard b(16, BUFFER_FIXED, requested);
        EXPECT_EQ(b.alignment, expected);
        // The alignment applies to the address of the block itself, not just to offsets within it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % static_cast<uintptr_t>(expected), 0u) << requested;
    }
    // An unknown type yields no object, so callers have to check for null. Fast buffers have their
    // own class, while vertex buffers share the standard one.
    EXPECT_EQ(Buffer_Make(4, 5, 1), nullptr);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Make(4, BUFFER_FAST, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<Buffer_Standard*>(Buffer_Make(4, BUFFER_VBUFFER, 1).get()), nullptr);
}

// Every data type written, its bytes, and what reads back.
TEST(BufferTyped, EveryTypeHasItsLittleEndianFormAndReadsBack) {
    struct Case {
        int32_t type;
        RValue in;
        std::vector<uint8_t> bytes;
        uint32_t readKind;
        double readReal;    // for number results
        int64_t readInt64;  // for int32 and int64 results
    };
    // Integers that are too large keep their low bits: 300 is 0x12C, so U8 stores 0x2C and reads
    // back 44, and 0x12345 as U16 becomes 0x2345. U32 reads back as a 64-bit integer because
    // 4294967295 doesn't fit in a signed 32-bit one, and writing -1 gives those same four bytes.
    const Case cases[] = {
        {BUFFER_U8, Number(300), {0x2C}, VALUE_INT32, 44, 0},
        {BUFFER_S8, Number(-2), {0xFE}, VALUE_INT32, -2, 0},
        {BUFFER_U16, Number(0x12345), {0x45, 0x23}, VALUE_INT32, 0x2345, 0},
        {BUFFER_S16, Number(-300), {0xD4, 0xFE}, VALUE_INT32, -300, 0},
        {BUFFER_U32, Number(4294967295.0), {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 0, 4294967295LL},
        {BUFFER_U32, Number(-1), {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 0, 4294967295LL},
        {BUFFER_S32, Number(-5), {0xFB, 0xFF, 0xFF, 0xFF}, VALUE_INT32, -5, 0},
        {BUFFER_F16, Number(1.0), {0x00, 0x3C}, VALUE_NUMBER, 1.0, 0},
        {BUFFER_F32, Number(0.5), {0x00, 0x00, 0x00, 0x3F}, VALUE_NUMBER, 0.5, 0},
        {BUFFER_F64, Number(1.5), {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, VALUE_NUMBER, 1.5, 0},
        {BUFFER_BOOL, Number(0.7), {0x01}, VALUE_INT32, 1, 0},
        {BUFFER_U64, Int64(-2), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new empty buffer for each case means that position and used must both equal the size
        // of the one item written.
        Buffer_Standard b(0, BUFFER_GROW, 1);
        ASSERT_EQ(b.Write(c.type, &c.in), BUFFER_OK);
        EXPECT_EQ(b.position, static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(b.used, static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(Bytes(b, 0, static_cast<int32_t>(c.bytes.size())), c.bytes);
        EXPECT_EQ(BufferDataType_Size(c.type), static_cast<int32_t>(c.bytes.size()));
        b.Seek(0, 0);
        Owned out;
        ASSERT_EQ(b.Read(c.type, &out.v), BUFFER_OK);
        ASSERT_EQ(Value_Kind(&out.v), c.readKind);
        // The kind read back picks the expected field: 64-bit integers are compared with
        // readInt64, the other two kinds with readReal.
        if (c.readKind == VALUE_INT64) {
            EXPECT_EQ(out.v.i64, c.readInt64);
        } else if (c.readKind == VALUE_INT32) {
            EXPECT_EQ(out.v.i32, static_cast<int32_t>(c.readReal));
        } else {
            EXPECT_EQ(out.v.real, c.readReal);
        }
    }
}

TEST(BufferTyped, StringsAndTextsCarryTheirTerminatorRule) {
    Buffer_Standard b(0, BUFFER_GROW, 1);
    Owned hello("hello");
    Owned empty("");
    ASSERT_EQ(b.Write(BUFFER_STRING, &hello.v), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_TEXT, &hello.v), BUFFER_OK);
    ASSERT_EQ(b.WriteString(nullptr), BUFFER_OK);  // a missing text is the empty text
    ASSERT_EQ(b.Write(BUFFER_STRING, &empty.v), BUFFER_OK);
    // A string adds a zero and a text doesn't: 6 for the first hello, 5 for the second, then 1
    // each for the missing and the empty text.
    EXPECT_EQ(b.used, 6 + 5 + 1 + 1);
    // The length is given explicitly because the expected bytes contain zeros, which would
    // otherwise end the string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data), 13), std::string("hello\0hello\0\0", 13));
    Owned number;
    EXPECT_EQ(b.Write(BUFFER_STRING, &number.v), BUFFER_BAD_TYPE);  // no text to write
    // Neither 0 nor 14 is a known data type, so both are refused whatever the value.
    EXPECT_EQ(b.Write(0, &number.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(b.Write(14, &number.v), BUFFER_BAD_TYPE);

    b.Seek(0, 0);
    EXPECT_STREQ(b.ReadString().get(), "hello");
    // A text read runs to the next zero too: the text item and the empty string join.
    EXPECT_STREQ(b.ReadString().get(), "hello");
    // The second read took the zero at offset 11 as its terminator, so the last zero at 12 is all
    // that is left for this one.
    EXPECT_STREQ(b.ReadString().get(), "");
    EXPECT_EQ(b.position, 13);
    EXPECT_STREQ(b.ReadString().get(), "");  // bytes up to the size read as zeros
    // Base 2 counts back from the size, so an offset of 0 lands on the size itself. Null here
    // differs from the empty text: it means there was nothing to read.
    b.Seek(2, 0);
    EXPECT_EQ(b.ReadString(), nullptr);  // nothing at the size itself
}

// A value that can't become a number throws instead of returning a code. The conversion comes
// before any byte is counted, so used is still 0 after both failures.
TEST(BufferTyped, ConversionsOfTheWrongKindAreScriptErrors) {
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    RValue unset{};
    Value_InitUnset(&unset);
    EXPECT_THROW(b.Write(BUFFER_U8, &unset), QBQVLException);
    EXPECT_THROW(b.Write(BUFFER_F64, &unset), QBQVLException);
    EXPECT_EQ(b.used, 0);
}

TEST(BufferGrow, SizeDoublesFromFourUntilTheItemFits) {
    Buffer_Standard b(0, BUFFER_GROW, 1);
    RValue v = Number(7);
    ASSERT_EQ(b.Write(BUFFER_U32, &v), BUFFER_OK);
    EXPECT_EQ(b.size, 4);
    ASSERT_EQ(b.Write(BUFFER_U64, &v), BUFFER_OK);  // needs 12: 4 -> 8 -> 16
    EXPECT_EQ(b.size, 16);
    EXPECT_EQ(b.used, 12);
    // A seek past the end of a grow buffer is reached by the next write.
    b.Seek(0, 100);
    // The write needs 101 bytes, so the size goes 16, 32, 64, 128. Used becomes 101 and thus
    // covers the skipped bytes from 12 to 99 too.
    ASSERT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);
    EXPECT_EQ(b.size, 128);
    EXPECT_EQ(b.used, 101);
    EXPECT_EQ(b.data[100], 7);
    EXPECT_EQ(b.data[0], 7);  // contents survive growth
}

// Position 5 is aligned up to 8, but 8 + 4 is more than 10, so nothing is stored. The position
// stays at 8 even so: a failed write is not free of effects, and a retry starts from there.
TEST(BufferFixed, AlignedWriteThatDoesNotFitKeepsTheAlignedPosition) {
    Buffer_Standard b(10, BUFFER_FIXED, 4);
    b.Seek(0, 5);
    RValue v = Number(1);
    EXPECT_EQ(b.Write(BUFFER_U32, &v), BUFFER_NO_ROOM);
    EXPECT_EQ(b.position, 8);
    EXPECT_EQ(b.used, 0);
    b.Seek(0, 4);
    EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);
    // The first byte went to offset 4 and left position 5. This one goes to 8, and the padding
    // between them is left as it was.
    EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);  // aligned to 8 first
    EXPECT_EQ(b.position, 9);
    EXPECT_EQ(b.data[8], 1);
    EXPECT_EQ(b.data[5], 0);
}

// Running out and an unknown type share one return code, so the value tells them apart:
// BUFFER_OUTSIDE_VALUE for the first, 0 for the second. A failed read leaves the position where it
// was, so 4 + 4 > 6 keeps it at 4.
TEST(BufferFixed, ReadingPastTheEndGivesMinusThree) {
    Buffer_Standard b(6, BUFFER_FIXED, 1);
    Owned out;
    b.Seek(0, 4);
    EXPECT_EQ(b.Read(BUFFER_U32, &out.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(out.v.real, BUFFER_OUTSIDE_VALUE);
    EXPECT_EQ(b.position, 4);
    b.Seek(0, 6);
    EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(out.v.real, BUFFER_OUTSIDE_VALUE);
    b.Seek(0, 0);
    EXPECT_EQ(b.Read(0, &out.v), BUFFER_BAD_TYPE);  // unknown type inside: the real 0
    EXPECT_EQ(out.v.real, 0.0);
    EXPECT_EQ(b.Read(99, &out.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(b.position, 0);
}

// The block is filled completely, with no zero to stop at, so the read has to stop at the size.
// The position still counts a terminator and ends at 5, one past the size of 4; code that uses the
// position must allow for that.
TEST(BufferFixed, StringWithoutTerminatorReadsToTheEnd) {
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    std::memcpy(b.data, "abcd", 4);
    Owned out;
    ASSERT_EQ(b.Read(BUFFER_STRING, &out.v), BUFFER_OK);
    EXPECT_STREQ(out.v.str->text, "abcd");
    EXPECT_EQ(b.position, 5);
    EXPECT_EQ(b.Read(BUFFER_STRING, &out.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(out.v.real, BUFFER_OUTSIDE_VALUE);
}

// The size 6 is no multiple of the alignment 4, so offsets in the block and in the endless stream
// drift apart after a wrap. Alignment has to follow the stream, or items would be padded
// differently on each round.
TEST(BufferWrap, AlignmentFollowsTheStreamAcrossWraps) {
    Buffer_Standard b(6, BUFFER_WRAP, 4);
    RValue first = Number(0x11223344);
    RValue second = Number(0x55667788);
    ASSERT_EQ(b.Write(BUFFER_U32, &first), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_U32, &second), BUFFER_OK);  // offsets 4, 5, 0, 1
    // The phase is the stream offset of the block's start, modulo the alignment. That start is now
    // stream offset 6, and 6 % 4 is 2. Position 2 plus phase 2 is 4, already aligned, so the next
    // item goes to 2; aligning the position alone would move it to 4.
    EXPECT_EQ(b.wrapPhase, 2);
    EXPECT_EQ(b.position, 2);
    EXPECT_EQ(b.used, 6);
    // The low bytes 0x88 and 0x77 fill offsets 4 and 5, and the high bytes 0x66 and 0x55 overwrite
    // the start of the first value.
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{0x66, 0x55, 0x22, 0x11, 0x88, 0x77}));
    RValue third = Number(0xAABBCCDD);
    ASSERT_EQ(b.Write(BUFFER_U32, &third), BUFFER_OK);  // stream offset 8: block offset 2
    EXPECT_EQ(Bytes(b, 2, 4), (std::vector<uint8_t>{0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(b.position, 0);
    // Reading follows the same stream: from the start, two values wrap the same way.
    b.Seek(0, 4);
    Owned out;
    ASSERT_EQ(b.Read(BUFFER_U32, &out.v), BUFFER_OK);  // offsets 4, 5, 0, 1
    // Offsets 4 and 5 hold 0xBB and 0xAA from the third value, 0 and 1 still hold 0x66 and 0x55
    // from the second.
    EXPECT_EQ(out.v.i64, 0x5566AABBLL);
}

TEST(BufferWrap, WrapBufferPeekPokeAndRelativeSeekStayInside) {
    Buffer_Standard b(5, BUFFER_WRAP, 1);
    RValue v = Number(0x0102);
    b.Poke(4, BUFFER_U16, &v);  // offsets 4 and 0
    EXPECT_EQ(b.data[4], 0x02);
    EXPECT_EQ(b.data[0], 0x01);
    b.Poke(12, BUFFER_U8, &v);  // 12 reduces to 2
    EXPECT_EQ(b.data[2], 0x02);
    Owned out;
    b.Peek(9, BUFFER_U16, &out.v);
    EXPECT_EQ(out.v.i32, 0x0102);
    // Relative moves wrap around the size of 5: 0 + 13 is 3 past two full rounds, and 3 - 9 = -6
    // comes back up to 4. Base 2 counts back from the size, 5 - 2 = 3.
    EXPECT_EQ(b.Seek(1, 13), 3);
    EXPECT_EQ(b.Seek(1, -9), 4);
    EXPECT_EQ(b.Seek(2, 2), 3);
    // From the start, a negative offset stops at 0 and doesn't wrap, unlike the relative move
    // above.
    EXPECT_EQ(b.Seek(0, -7), 0);
    EXPECT_EQ(b.Seek(7, 1), 0);  // unknown base: unchanged
}

// An empty block has no offset to wrap to and no byte to reach, so each operation must give up
// before it touches the data or reduces an offset by the size. Grow buffers are absent because a
// write would enlarge them.
TEST(BufferEdges, ZeroSizedBuffersThatCannotGrowMoveNothing) {
    for (uint32_t type : {BUFFER_FIXED, BUFFER_WRAP, BUFFER_VBUFFER}) {
        Buffer_Standard b(0, type, 4);
        RValue v = Number(1);
        Owned out;
        EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_NO_ROOM) << type;
        EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_BAD_TYPE) << type;
        EXPECT_EQ(b.Read(BUFFER_STRING, &out.v), BUFFER_BAD_TYPE) << type;
        b.Poke(0, BUFFER_U8, &v);
        b.Peek(0, BUFFER_U8, &out.v);
        EXPECT_EQ(b.Seek(1, 5), 0) << type;
        EXPECT_EQ(b.WriteRaw(BUFFER_U8, "x", 1), BUFFER_NO_ROOM) << type;
        EXPECT_EQ(b.WriteBytes("x", 1, 1), 0) << type;
        char byte = 0;
        EXPECT_EQ(b.ReadBytes(&byte, 1, 1), 0) << type;
        EXPECT_EQ(b.used, 0) << type;
    }
}

TEST(BufferEdges, PeekAndPokeRefuseWhatDoesNotFitAndNeverGrow) {
    Buffer_Standard b(4, BUFFER_GROW, 1);
    RValue v = Number(9);
    // Four bytes from offset 2 would end at 6. Even a grow buffer refuses this, as only writes at
    // the position enlarge it.
    b.Poke(2, BUFFER_U32, &v);
    b.Poke(-1, BUFFER_U8, &v);
    b.Poke(4, BUFFER_U8, &v);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(b.used, 0);
    b.Poke(3, BUFFER_U8, &v);
    // A poke that fits raises used to cover the byte but leaves the position alone.
    EXPECT_EQ(b.used, 4);
    EXPECT_EQ(b.position, 0);
    // Starting with a text makes a refused peek visible: if the value is still a string, nothing
    // was stored in it.
    Owned out("untouched");
    b.Peek(1, BUFFER_U32, &out.v);
    b.Peek(-1, BUFFER_U8, &out.v);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_STRING);
    b.Peek(4, BUFFER_STRING, &out.v);  // at the size: the empty text
    EXPECT_STREQ(out.v.str->text, "");
    b.Peek(3, BUFFER_U8, &out.v);
    EXPECT_EQ(out.v.i32, 9);
}

TEST(BufferEdges, ResizeKeepsContentsAndResetsAPositionBeyondIt) {
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    RValue v = Number(0x0A0B0C0D);
    b.Write(BUFFER_U32, &v);
    b.Write(BUFFER_U16, &v);
    EXPECT_EQ(b.Resize(3), 3);
    // The two writes left position 6, beyond the new size of 3. It goes back to 0, not to the new
    // end.
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(Bytes(b, 0, 3), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B}));
    // The result is the number of written bytes kept, not the new size, so growing to 6 still
    // returns 3. The added bytes are zero.
    EXPECT_EQ(b.Resize(6), 3);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0, 0, 0}));
    EXPECT_EQ(b.Resize(-1), 3);  // refused
    EXPECT_EQ(b.size, 6);
}

// WriteRaw takes only U8 and doubles the size if that is enough: 4 becomes 8 for 6 bytes, then 8
// becomes 16 for 6 + 10. On a fixed buffer it stores all or nothing, whereas WriteBytes stores
// what fits.
TEST(BufferRaw, WriteRawGrowsToTwiceOrWhatIsNeededAndBytesClipOrWrap) {
    Buffer_Standard grow(4, BUFFER_GROW, 1);
    EXPECT_EQ(grow.WriteRaw(BUFFER_S8, "ab", 2), BUFFER_NOT_BYTES);
    EXPECT_EQ(grow.WriteRaw(BUFFER_U8, "abcdef", 6), BUFFER_OK);
    EXPECT_EQ(grow.size, 8);
    EXPECT_EQ(grow.WriteRaw(BUFFER_U8, "0123456789", 10), BUFFER_OK);
    EXPECT_EQ(grow.size, 16);
    EXPECT_EQ(grow.used, 16);

    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    EXPECT_EQ(fixed.WriteRaw(BUFFER_U8, "abcdef", 6), BUFFER_NO_ROOM);
    EXPECT_EQ(fixed.WriteBytes("abcdef", 1, 6), 4);  // clipped
    EXPECT_EQ(fixed.position, 4);
    char out[8] = {};
    fixed.Seek(0, 2);
    // The call asks for 4 items of 2 bytes, but only 2 bytes remain. The result 2 therefore counts
    // bytes, not items.
    EXPECT_EQ(fixed.ReadBytes(out, 2, 4), 2);
    EXPECT_EQ(std::string(out, 2), "cd");

    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    EXPECT_EQ(wrap.WriteBytes("abcdef", 1, 6), 6);
    // The last two bytes, e and f, go round to offsets 0 and 1 and replace a and b. Reading 3
    // bytes from offset 3 crosses the end in the same way and gives d, e, f.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.data), 4), "efcd");
    EXPECT_EQ(wrap.position, 2);
    wrap.Seek(0, 3);
    EXPECT_EQ(wrap.ReadBytes(out, 1, 3), 3);
    EXPECT_EQ(std::string(out, 3), "def");

    Buffer_Standard exact(0, BUFFER_GROW, 1);
    EXPECT_EQ(exact.WriteBytes("abc", 1, 3), 3);
    EXPECT_EQ(exact.size, 3);  // exactly what is needed
    exact.Seek(0, 2);
    EXPECT_EQ(exact.WriteBytes("x", 1, 0), 0);
}

// The alignment of 8 is ignored, so two bytes fit side by side in a block of 2. The value 258 is
// 0x102 and keeps its low byte, 2. Results are compared as reals here, while the standard buffer
// gives integers for U8.
TEST(BufferFast, OnlyBytesAndSilentFailures) {
    Buffer_Fast b(2, 8);
    RValue v = Number(258);
    Owned out;
    EXPECT_EQ(b.Write(BUFFER_U16, &v), BUFFER_NOT_BYTES);
    EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);
    EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);  // no alignment
    EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_NO_ROOM);
    EXPECT_EQ(b.used, 2);
    b.Seek(0, 1);
    EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_OK);
    EXPECT_EQ(out.v.real, 2.0);
    EXPECT_EQ(b.Read(BUFFER_U8, &out.v), BUFFER_NO_ROOM);
    EXPECT_EQ(out.v.real, 0.0);  // silent: no -3
    // A peek outside stores 0, where the standard buffer would leave the value untouched.
    b.Peek(5, BUFFER_U8, &out.v);
    EXPECT_EQ(out.v.real, 0.0);
    RValue one = Number(1);
    b.Poke(0, BUFFER_U8, &one);
    b.Poke(2, BUFFER_U8, &one);
    b.Peek(0, BUFFER_U8, &out.v);
    EXPECT_EQ(out.v.real, 1.0);
}

TEST(HalfFloat, ConversionRulesAndExactRoundTrip) {
    // The values sit on the edges of the format: 65504 is the largest finite half, and 65520,
    // midway to the next step, already becomes infinity. 0x1p-24 is the smallest value above zero
    // and 0x1p-14 the smallest normal one. Numbers too small to hold become zero but keep their
    // sign.
    const std::pair<float, uint16_t> cases[] = {{1.0f, 0x3C00},
                                                {-2.0f, 0xC000},
                                                {65504.0f, 0x7BFF},
                                                {65519.0f, 0x7BFF},
                                                {65520.0f, 0x7C00},
                                                {1e9f, 0x7C00},
                                                {-INFINITY, 0xFC00},
                                                {1e-9f, 0x0000},
                                                {-1e-9f, 0x8000},
                                                {0x1p-24f, 0x0001},
                                                {0x1p-14f, 0x0400},
                                                {0x1.ffcp-15f, 0x03FF},
                                                {1.00048828125f, 0x3C01} /* tie: away from zero */,
                                                {NAN, 0x7E00},
                                                {-NAN, 0xFE00}};
    for (const auto& [in, expected] : cases) EXPECT_EQ(Half_FromFloat(in), expected) << in;
    // Tries all 65536 patterns. The counter is 32 bits wide because a 16-bit one could never
    // exceed 0xFFFF and the loop wouldn't end. NaN patterns are skipped, since they need not come
    // back with the same bits.
    for (uint32_t h = 0; h <= 0xFFFF; ++h) {
        const auto half = static_cast<uint16_t>(h);
        const float f = Half_ToFloat(half);
        if (std::isnan(f)) continue;
        EXPECT_EQ(Half_FromFloat(f), half) << std::hex << h;
    }
}

// Random operations on small buffers of every kind: under the address sanitizer this
// proves no operation reaches outside the block, and the record stays consistent.
TEST(BufferStress, RandomOperationsStayInsideTheBlock) {
    // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    const uint32_t types[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST, BUFFER_VBUFFER};
    // Huge offsets only where nothing grows to reach them (a grow buffer would honestly try).
    const int32_t offsets[] = {-5, -1, 0, 1, 2, 3, 5, 7, 8, 13, 64, INT32_MIN, INT32_MAX - 2};
    const size_t offsetCount = sizeof offsets / sizeof offsets[0];
    Owned text("wrap me around");
    for (int round = 0; round < 200; ++round) {
        const uint32_t type = types[random() % 5];
        // Sizes run from 0 to 8 and alignments over 1, 2, 4 and 8, so empty blocks and blocks
        // smaller than their alignment both occur.
        auto b = Buffer_Make(static_cast<int32_t>(random() % 9), type, 1 << (random() % 4));
        for (int op = 0; op < 60; ++op) {
            const int32_t dataType = static_cast<int32_t>(random() % 15);
            // Grow buffers draw from one entry fewer, which drops INT32_MAX - 2. That entry must
            // therefore stay last in the list.
            const int32_t offset = offsets[random() % (type == BUFFER_GROW ? offsetCount - 1 : offsetCount)];
            RValue n = Number(static_cast<double>(random() % 100000) - 500);
            // Strings and texts need a text value; with a number they would be refused before
            // reaching the block.
            const RValue* value = (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) ? &text.v : &n;
            Owned out;
            char bytes[32] = {};
            switch (random() % 9) {
                case 0:
                    b->Write(dataType, value);
                    break;
                case 1:
                    b->Read(dataType, &out.v);
                    break;
                case 2:
                    // Base 3 can come up too and is not a known base, so the seek that must change
                    // nothing is covered as well.
                    b->Seek(static_cast<int32_t>(random() % 4), offset);
                    break;
                case 3:
                    b->Peek(offset, dataType, &out.v);
                    break;
                case 4:
                    b->Poke(offset, dataType, value);
                    break;
                case 5:
                    // Counts stay below 32, so the local array always has enough bytes for both
                    // directions.
                    b->WriteBytes(bytes, 1, static_cast<int32_t>(random() % 32));
                    break;
                case 6:
                    b->ReadBytes(bytes, 1, static_cast<int32_t>(random() % 32));
                    break;
                case 7:
                    b->WriteRaw(BUFFER_U8, bytes, static_cast<int32_t>(random() % 32));
                    break;
                default:
                    if (random() % 4 == 0) b->Resize(static_cast<int32_t>(random() % 12));
                    break;
            }
            // These limits hold after each operation, failed ones included. The position has no
            // upper bound here, as it may pass the size after a seek in a grow buffer or after
            // reading a string without a terminator.
            ASSERT_GE(b->used, 0);
            ASSERT_LE(b->used, b->size);
            ASSERT_GE(b->position, 0);
            ASSERT_GE(b->wrapPhase, 0);
            ASSERT_LT(b->wrapPhase, b->alignment);
            if (type == BUFFER_GROW) {
                // With offsets of at most 64 and short items, a grow buffer stays far below this
                // bound, so reaching it would mean growth has run away.
                ASSERT_LE(b->size, 1 << 20);
            }
        }
    }
}

}  // namespace

}  // namespace buffer_test
