// Copies into and between buffers and the typed fill.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "code/value.h"

namespace buffer_copy_test {

namespace {

// Takes all b.size bytes, not just the used ones, so a comparison also catches a stray write past
// the used bytes and a wrong block size. A buffer of size 0 gives an empty vector.
std::vector<uint8_t> Bytes(const IBuffer& b) {
    return std::vector<uint8_t>(b.data, b.data + b.size);
}

// Each byte is its offset plus 1, so a result shows which source byte landed where, and a 0 in an
// expected block is a byte the copy did not reach.
const uint8_t kSource[] = {1, 2, 3, 4, 5, 6};

TEST(BufferCopyMemory, SourceAndDestinationRulesTable) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t size;
        // A count of -1 takes everything from sourceOffset on. An offset past the source moves
        // back to its last byte: 9 in six bytes becomes 5, which leaves one byte for a count of 3,
        // so just the 6 is copied.
        int32_t sourceOffset, count, destOffset;
        bool mayGrow, destWraps, sourceWraps;
        // The offset after the last byte written, or -1 when the destination has no room at all.
        // In a wrapping block it is reduced: six bytes from offset 3 end at 9, and 9 mod 4 is 1. A
        // count of 0 hands destOffset back unchanged.
        int32_t result;
        std::vector<uint8_t> bytes;
        // The used size records how far the bytes reach, not where the copy stopped: the wrapping
        // row returns 1 but has used all 4 bytes. The count 0 row returns 3 and still leaves it at
        // 0.
        int32_t used;
    };
    const Case cases[] = {
        {"plain", BUFFER_FIXED, 6, 0, -1, 0, false, false, false, 6, {1, 2, 3, 4, 5, 6}, 6},
        {"clipped at the destination end",
         BUFFER_FIXED,
         4,
         0,
         -1,
         2,
         false,
         false,
         false,
         4,
         {0, 0, 1, 2},
         4},
        {"source offset clamped and count clipped",
         BUFFER_FIXED,
         4,
         9,
         3,
         0,
         false,
         false,
         false,
         1,
         {6, 0, 0, 0},
         1},
        {"negative source offset reads from 0",
         BUFFER_FIXED,
         4,
         -5,
         2,
         1,
         false,
         false,
         false,
         3,
         {0, 1, 2, 0},
         3},
        {"destination offset at the end fails",
         BUFFER_FIXED,
         4,
         0,
         2,
         4,
         false,
         false,
         false,
         -1,
         {0, 0, 0, 0},
         0},
        // 1 goes to offset 3, then 2 3 4 5 from the start, then 6 over the 2.
        {"wrapping destination", BUFFER_WRAP, 4, 0, 6, 3, false, true, false, 1, {6, 3, 4, 5}, 4},
        {"wrapping source continues from its start",
         BUFFER_FIXED,
         6,
         4,
         5,
         0,
         false,
         false,
         true,
         5,
         {5, 6, 1, 2, 3, 0},
         5},
        {"grow buffer grows to exactly the end",
         BUFFER_GROW,
         2,
         0,
         3,
         5,
         true,
         false,
         false,
         8,
         {0, 0, 0, 0, 0, 1, 2, 3},
         8},
        {"grow buffer without growth allowed clips",
         BUFFER_GROW,
         2,
         0,
         3,
         1,
         false,
         false,
         false,
         2,
         {0, 1},
         2},
        {"count 0 copies nothing and leaves used",
         BUFFER_FIXED,
         4,
         0,
         0,
         3,
         false,
         false,
         false,
         3,
         {0, 0, 0, 0},
         0},
        {"size 0 fixed buffer fails", BUFFER_FIXED, 0, 0, 3, 0, true, false, false, -1, {}, 0},
    };
    // Each row gets a new zeroed buffer, so neither bytes nor the used size carry over from the
    // row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Buffer_Make(c.size, c.type, 1);
        EXPECT_EQ(Buffer_CopyMemory(b.get(), kSource, 6, c.sourceOffset, c.count, c.destOffset, c.mayGrow,
                                    c.destWraps, c.sourceWraps),
                  c.result);
        EXPECT_EQ(Bytes(*b), c.bytes);
        EXPECT_EQ(b->used, c.used);
    }
}

TEST(BufferCopyMemory, BetweenPlainBlocksAndRefusals) {
    uint8_t dest[4] = {};
    // Count -1 from source offset 1 offers the five bytes 2 to 6, but only three places are left
    // from offset 1 of 4. So 2 3 4 are copied and the end is 4.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 6, 1, -1, 1, false, false), 4);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 4), (std::vector<uint8_t>{0, 2, 3, 4}));
    // Ending exactly at the end of a wrapping block reports the end, not 0.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 6, 0, 6, 2, true, false), 4);
    // 1 2 first land at offsets 2 and 3, then 3 4 5 6 fill the block from its start and replace
    // them. The copy ends at 2 + 6 = 8, a multiple of 4, which is the case where a plain modulo
    // would give 0.
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 4), (std::vector<uint8_t>{3, 4, 5, 6}));
    // An empty source, a null source and a destination of size 0 each give -1. The last holds with
    // wrapping on too, where there is no block length to reduce an offset by.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 0, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, nullptr, 6, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 0, kSource, 6, 0, 1, 0, true, false), -1);
}

TEST(BufferCopyTo, CopiesFromUsedBytesAndGrowsAnEmptyDestination) {
    // The size is 6 but four bytes get written, so the source's used bytes and its size differ and
    // the checks below can tell which of them sets a limit.
    auto from = Buffer_Make(6, BUFFER_FIXED, 1);
    from->WriteRaw(BUFFER_U8, kSource, 4);
    auto to = Buffer_Make(0, BUFFER_GROW, 1);
    // Source bytes 1 to 3 go to offsets 2 to 4. The empty grow buffer becomes exactly 2 + 3 = 5
    // bytes long, and the gap before the copy reads as 0.
    from->CopyTo(1, 3, to.get(), 2);
    EXPECT_EQ(Bytes(*to), (std::vector<uint8_t>{0, 0, 2, 3, 4}));
    EXPECT_EQ(to->used, 5);
    // At or past the used bytes, or a size of 0: nothing.
    auto untouched = Buffer_Make(4, BUFFER_FIXED, 1);
    from->CopyTo(4, 2, untouched.get(), 0);
    from->CopyTo(0, 0, untouched.get(), 0);
    EXPECT_EQ(untouched->used, 0);
    EXPECT_EQ(Bytes(*untouched), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A negative size copies the source's whole size, clipped at the destination.
    from->CopyTo(0, -1, untouched.get(), 0);
    EXPECT_EQ(Bytes(*untouched), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Returns the number by value. The tests use it without Value_Destroy, which they do call for
// their string values.
RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

TEST(BufferFill, AlignedCopiesAndPaddingTable) {
    struct Case {
        const char* name;
        uint32_t type;
        // Offset and length give the range to fill, and a length of -1 runs to the end of the
        // block. Without a stride each copy starts at a multiple of the alignment: from offset 1
        // with alignment 4, the u16 copies start at 4 and 8.
        int32_t size, alignment, offset, length, dataType;
        double value;
        // A positive stride starts a copy every stride bytes from the range's start and cuts each
        // to that length; -1 turns it off. A u32 with stride 3 over 8 bytes gives 1 2 3 at 0 and
        // at 3. A third copy at 6 would end at 9, so bytes 6 and 7 are padding.
        int32_t stride;
        // Whether bytes of the range that no copy covers are set to 0 or left as they were.
        bool zero;
        std::vector<uint8_t> bytes;
        // Counts the padding as well: the ten-byte u32 row has its last copy end at 8 but uses 10.
        // A range that is empty or starts outside a fixed buffer leaves it at 0.
        int32_t used;
    };
    const Case cases[] = {
        // Two u32 copies at 0 and 4; bytes 8 and 9 are too few for a third and are zeroed.
        {"ten bytes of u32",
         BUFFER_FIXED,
         10,
         1,
         0,
         10,
         BUFFER_U32,
         0x01010101,
         -1,
         true,
         {1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
         10},
        {"copies wait for the alignment",
         BUFFER_FIXED,
         10,
         4,
         1,
         -1,
         BUFFER_U16,
         0x0202,
         -1,
         true,
         {0xEE, 0, 0, 0, 2, 2, 0, 0, 2, 2},
         10},
        {"padding kept without zero padding",
         BUFFER_FIXED,
         10,
         4,
         1,
         -1,
         BUFFER_U16,
         0x0202,
         -1,
         false,
         {0xEE, 0xEE, 0xEE, 0xEE, 2, 2, 0xEE, 0xEE, 2, 2},
         10},
        {"stride cuts copies",
         BUFFER_FIXED,
         8,
         1,
         0,
         8,
         BUFFER_U32,
         0x04030201,
         3,
         true,
         {1, 2, 3, 1, 2, 3, 0, 0},
         8},
        {"range clipped at the size",
         BUFFER_FIXED,
         6,
         1,
         4,
         100,
         BUFFER_U8,
         9,
         -1,
         true,
         {0xEE, 0xEE, 0xEE, 0xEE, 9, 9},
         6},
        {"offset outside does nothing",
         BUFFER_FIXED,
         4,
         1,
         4,
         2,
         BUFFER_U8,
         9,
         -1,
         true,
         {0xEE, 0xEE, 0xEE, 0xEE},
         0},
        {"an empty range reaches nothing",
         BUFFER_FIXED,
         4,
         1,
         2,
         0,
         BUFFER_U8,
         9,
         -1,
         true,
         {0xEE, 0xEE, 0xEE, 0xEE},
         0},
        {"wrap buffer continues from the start",
         BUFFER_WRAP,
         4,
         1,
         6,
         3,
         BUFFER_U8,
         7,
         -1,
         true,
         {7, 0xEE, 7, 7},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Buffer_Make(c.size, c.type, c.alignment);
        // A new buffer holds zeros, which would look the same as padding. With 0xEE everywhere, a
        // 0 in the result was written by the fill and an 0xEE was left alone.
        std::memset(b->data, 0xEE, static_cast<size_t>(b->size));
        const RValue value = Real(c.value);
        b->Fill(c.offset, c.length, c.dataType, &value, c.stride, c.zero);
        EXPECT_EQ(Bytes(*b), c.bytes);
        EXPECT_EQ(b->used, c.used);
        // The fill works from its own offset argument and must leave the read and write position
        // where it was.
        EXPECT_EQ(b->position, 0);
    }
}

TEST(BufferFill, StringsEmptyTextsAndEmptyBuffersNeverLoop) {
    auto b = Buffer_Make(7, BUFFER_FIXED, 1);
    RValue text{};
    Value_InitString(&text, "ab");
    // BUFFER_STRING writes the closing 0 with the text, so each copy is 3 bytes. Two fit at 0 and
    // 3, and the seventh byte is too little for another and becomes padding.
    b->Fill(0, -1, BUFFER_STRING, &text, -1, true);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{'a', 'b', 0, 'a', 'b', 0, 0}));
    Value_Destroy(&text);
    RValue empty{};
    Value_InitString(&empty, "");
    b->Fill(0, -1, BUFFER_TEXT, &empty, -1, true);  // zero-length copies: all padding
    EXPECT_EQ(Bytes(*b), std::vector<uint8_t>(7, 0));
    Value_Destroy(&empty);
    auto none = Buffer_Make(0, BUFFER_WRAP, 1);
    const RValue one = Real(1);
    // With size 0 there is no block to wrap round, so a range of 100 bytes must return without
    // writing or dividing by the size.
    none->Fill(0, 100, BUFFER_U8, &one, -1, true);
    EXPECT_EQ(none->used, 0);
}

// The fill of a wrap buffer as its rules read, byte by byte over the whole unwrapped
// range: the reference for the fill that skips the laps a later lap overwrites.
std::vector<uint8_t> ModelWrapFill(std::vector<uint8_t> bytes, int64_t start, int64_t length,
                                   const std::vector<uint8_t>& item, int64_t stride, int64_t alignment,
                                   bool zero) {
    const auto size = static_cast<int64_t>(bytes.size());
    // The % operator keeps the sign of its left side, so one modulo could leave a negative index.
    // Adding size and reducing again gives 0 to size - 1: for size 4, -1 stays -1, then becomes 3.
    start = (start % size + size) % size;
    const int64_t copy = stride > 0 ? std::min<int64_t>(static_cast<int64_t>(item.size()), stride)
                                    : static_cast<int64_t>(item.size());
    const int64_t end = start + length;
    const auto pad = [&](int64_t from, int64_t to) {
        // With zero false the loop ends before its first step, so callers can pad without asking.
        for (int64_t at = from; zero && at < to; ++at) bytes[static_cast<size_t>(at % size)] = 0;
    };
    int64_t cursor = start;
    while (cursor < end) {
        // Strides count from the range's start, alignment from offset 0 of the block. With start
        // 3, stride 5 and a 4-byte item, the cursor is at 7 after the first copy and the next
        // place is 3 + 8 / 5 * 5 = 8.
        const int64_t at = stride > 0 ? start + (cursor - start + stride - 1) / stride * stride
                                      : (cursor + alignment - 1) / alignment * alignment;
        // A copy goes in whole or not at all. An empty item has to stop here too, since it would
        // never move the cursor on.
        if (copy <= 0 || at + copy > end) break;
        pad(cursor, at);
        // Each byte is reduced on its own, so an item can cross the end of the block. If it is
        // longer than the block, its later bytes replace its earlier ones.
        for (int64_t i = 0; i < copy; ++i) bytes[static_cast<size_t>((at + i) % size)] = item[i];
        cursor = at + copy;
    }
    pad(cursor, end);
    return bytes;
}

// Ranges many times the block's size, every combination of block size, alignment,
// stride, item and padding: the same bytes and used size as the byte-by-byte rules.
TEST(BufferFill, LongRangesInAWrapBufferMatchTheRulesByteForByte) {
    RValue text{};
    Value_InitString(&text, "abcde");
    const RValue word = Real(67305985);  // 0x04030201
    const RValue byte = Real(7);
    const struct {
        int32_t type;
        const RValue* value;
        // The item's bytes are spelled out here, so the model does not lean on the conversion in
        // the buffer code it checks. The string includes its closing 0.
        std::vector<uint8_t> bytes;
    } items[] = {{BUFFER_U8, &byte, {7}},
                 {BUFFER_U32, &word, {1, 2, 3, 4}},
                 {BUFFER_STRING, &text, {'a', 'b', 'c', 'd', 'e', 0}}};
    // These 1728 combinations include items longer than the block, sizes that no alignment above 1
    // divides, and an offset of 3 that is itself outside the smallest blocks.
    for (const int32_t size : {1, 3, 6, 8})
        for (const int32_t alignment : {1, 4, 8})
            for (const int32_t stride : {-1, 3, 5, 16})
                for (const auto& item : items)
                    for (const bool zero : {true, false})
                        for (const int32_t offset : {0, 3})
                            for (const int32_t length : {5, 97, 613}) {
                                SCOPED_TRACE(testing::Message()
                                             << "size " << size << " alignment " << alignment << " stride "
                                             << stride << " type " << item.type << " zero " << zero
                                             << " offset " << offset << " length " << length);
                                auto b = Buffer_Make(size, BUFFER_WRAP, alignment);
                                // Each byte starts with its own value from 0xE0 up, none of which
                                // occurs in an item, so a byte that should have been left alone is
                                // recognised by value and place.
                                for (int32_t i = 0; i < size; ++i)
                                    b->data[i] = static_cast<uint8_t>(0xE0 + i);
                                // Must be taken before the fill, because the model has to start
                                // from the same bytes.
                                const std::vector<uint8_t> before = Bytes(*b);
                                b->Fill(offset, length, item.type, item.value, stride, zero);
                                ASSERT_EQ(Bytes(*b), ModelWrapFill(before, offset, length, item.bytes, stride,
                                                                   b->alignment, zero));
                            }
    Value_Destroy(&text);
}

// The longest range a script can ask for over a tiny wrap buffer ends at once (it used
// to write every one of its 2^31 items) with the bytes of the rules.
TEST(BufferFill, LongestRangeOverATinyWrapBufferIsCheap) {
    auto b = Buffer_Make(5, BUFFER_WRAP, 4);
    const RValue word = Real(67305985);
    // 536870911 copies fit and 3 bytes remain. The last copy starts at a multiple of 5 and puts 1
    // 2 3 4 at offsets 0 to 3; the padding then clears 4, 0 and 1, which leaves 0 0 3 4 0.
    b->Fill(0, INT32_MAX, BUFFER_U32, &word, -1, true);
    // Copies every 4 bytes, the block every 5: the writes repeat every 20 bytes, so the
    // rules give the same bytes for any length with the same remainder (2^31 - 1 = 7 mod 20).
    EXPECT_EQ(Bytes(*b), ModelWrapFill(std::vector<uint8_t>(5, 0), 0, 20 * 4 + 7, {1, 2, 3, 4}, -1, 4, true));
    EXPECT_EQ(b->used, 5);
}

// A grow buffer grows on its own only up to its documented maximum: a write far out
// fails as a full buffer's would, instead of taking 2 GiB at once.
TEST(BufferGrow, GrowingStopsAtTheMaximum) {
    auto b = Buffer_Make(0, BUFFER_GROW, 1);
    const RValue byte = Real(1);
    // Seeking past the end does not grow the buffer. From this position even one byte would need a
    // size of the maximum plus 1.
    b->Seek(0, static_cast<int32_t>(IBuffer::kGrowMaximum));
    // The full-buffer result is -2, and the size must still be 0 afterwards: a refused write does
    // not grow the buffer part of the way.
    EXPECT_EQ(b->Write(BUFFER_U8, &byte), -2);
    EXPECT_EQ(b->size, 0);
    EXPECT_EQ(b->WriteRaw(BUFFER_U8, "x", 1), -2);
    EXPECT_EQ(b->size, 0);
    b->Seek(0, 1000);
    EXPECT_EQ(b->Write(BUFFER_U8, &byte), 0);
    // A write at 1000 needs 1001 bytes but the size becomes 1024, so a plain write grows with room
    // to spare, unlike Buffer_CopyMemory, which grows to exactly the end.
    EXPECT_EQ(b->size, 1024);
}

}  // namespace

}  // namespace buffer_copy_test
