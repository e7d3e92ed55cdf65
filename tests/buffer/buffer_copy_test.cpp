// Copies into and between buffers and the typed fill.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "code/value.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b) {
    return std::vector<uint8_t>(b.data, b.data + b.size);
}

const uint8_t kSource[] = {1, 2, 3, 4, 5, 6};

TEST(BufferCopyMemory, SourceAndDestinationRulesTable) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t size;
        int32_t sourceOffset, count, destOffset;
        bool mayGrow, destWraps, sourceWraps;
        int32_t result;
        std::vector<uint8_t> bytes;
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
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 6, 1, -1, 1, false, false), 4);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 4), (std::vector<uint8_t>{0, 2, 3, 4}));
    // Ending exactly at the end of a wrapping block reports the end, not 0.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 6, 0, 6, 2, true, false), 4);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 4), (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, kSource, 0, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 4, nullptr, 6, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dest, 0, kSource, 6, 0, 1, 0, true, false), -1);
}

TEST(BufferCopyTo, CopiesFromUsedBytesAndGrowsAnEmptyDestination) {
    auto from = Buffer_Make(6, BUFFER_FIXED, 1);
    from->WriteRaw(BUFFER_U8, kSource, 4);
    auto to = Buffer_Make(0, BUFFER_GROW, 1);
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

RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

TEST(BufferFill, AlignedCopiesAndPaddingTable) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t size, alignment, offset, length, dataType;
        double value;
        int32_t stride;
        bool zero;
        std::vector<uint8_t> bytes;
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
        std::memset(b->data, 0xEE, static_cast<size_t>(b->size));
        const RValue value = Real(c.value);
        b->Fill(c.offset, c.length, c.dataType, &value, c.stride, c.zero);
        EXPECT_EQ(Bytes(*b), c.bytes);
        EXPECT_EQ(b->used, c.used);
        EXPECT_EQ(b->position, 0);
    }
}

TEST(BufferFill, StringsEmptyTextsAndEmptyBuffersNeverLoop) {
    auto b = Buffer_Make(7, BUFFER_FIXED, 1);
    RValue text{};
    Value_InitString(&text, "ab");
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
    none->Fill(0, 100, BUFFER_U8, &one, -1, true);
    EXPECT_EQ(none->used, 0);
}

}  // namespace
