// The buffer table and the buffer built-ins that stay in memory.
#include <gtest/gtest.h>

#include "buffer/buffer_builtin_support.h"
#include "code/array.h"
#include "code/console.h"

#include <cstring>

namespace buffer_table_test {

namespace {

using buffer_test::CallError;
using buffer_test::CallReal;
using buffer_test::CallResult;

// The table is shared by the whole process, so it is emptied on both sides of each test. That is
// what lets the tests use literal indices: the first buffer made is 0, the next 1, and so on.
class BufferTableTest : public ::testing::Test {
protected:
    void SetUp() override { Buffer_FreeAll(); }
    void TearDown() override { Buffer_FreeAll(); }
};

// A free slot is found by searching from the bottom: with 0, 1 and 2 taken and 1 freed, the next
// buffer gets 1 and not 3. The table has room for 32, so indices 3 to 31 fill it and index 32
// forces the step to 64.
TEST_F(BufferTableTest, SlotsAreReusedLowestFirstAndTheTableGrowsTo32ThenDoubles) {
    EXPECT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), 0);
    EXPECT_EQ(Buffer_Create(4, BUFFER_GROW, 1), 1);
    EXPECT_EQ(Buffer_Create(4, BUFFER_FAST, 1), 2);
    Buffer_Free(1);
    EXPECT_EQ(Buffer_Get(1), nullptr);
    EXPECT_EQ(Buffer_Create(4, BUFFER_WRAP, 1), 1);
    int32_t highest = 0;
    int32_t length = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &length), 3);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(length, 32);
    for (int32_t i = 3; i < 33; ++i) EXPECT_EQ(Buffer_Create(1, BUFFER_FIXED, 1), i);
    EXPECT_EQ(Buffer_CountLive(&highest, &length), 33);
    EXPECT_EQ(highest, 32);
    EXPECT_EQ(length, 64);
    // Both ends of the range are probed. With a length of 64, index 64 is the first one past the
    // table, and it must give null just as a negative index does.
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(64), nullptr);
}

// Buffer_AllocSlot takes a slot before there is a buffer to put in it. Until it is filled, a
// lookup gives null but Buffer_Create must pass over it. Filling it with null hands it back, so
// the next buffer lands there.
TEST_F(BufferTableTest, AReservedSlotIsNeitherEmptyNorABuffer) {
    const int32_t reserved = Buffer_AllocSlot();
    EXPECT_EQ(Buffer_Get(reserved), nullptr);
    EXPECT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), reserved + 1);
    Buffer_FillSlot(reserved, nullptr);
    EXPECT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), reserved);
}

// Each case breaks one argument and leaves the others valid, so the message shows which check
// fired. The live count proves that a refused call keeps no slot.
TEST_F(BufferTableTest, CreateChecksSizeAlignmentAndTypeAndLeavesTheTableAsItWas) {
    struct Case {
        double size, type, alignment;
        const char* error;
    } cases[] = {
        {-1, 0, 1, "buffer_create: Illegal size -1"},
        {4, 0, 0, "buffer_create: Illegal alignment size 0"},
        {4, 0, 1025, "buffer_create: Illegal alignment size 1025"},
        {4, 5, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
    };
    for (const Case& c : cases) {
        CallResult r;
        buffer_test::Call(&r, "buffer_create", {c.size, c.type, c.alignment});
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 0);
    }
    // The range check lets 1024 through and stops 1025, but only the low nine bits are used
    // afterwards. In 1024 these are all zero, which ends as alignment 1.
    EXPECT_EQ(CallReal("buffer_create", {8, BUFFER_WRAP, 1024}), 0);  // 1024 is allowed (and gives 1)
    EXPECT_EQ(Buffer_Get(0)->alignment, 1);
}

// With the same flag, the buffer type decides who holds the bytes. The fast buffer gets its own
// copy, so its data pointer differs from the array, while the fixed one points straight at the
// caller's array, which must therefore outlive its use. In both cases used starts at the full 3
// bytes.
TEST_F(BufferTableTest, CreateFromMemoryTakesOrCopiesTheBytes) {
    const uint8_t bytes[] = {9, 8, 7};
    const int32_t fast = Buffer_CreateFromMemory(const_cast<uint8_t*>(bytes), 3, false, BUFFER_FAST, 1);
    ASSERT_NE(Buffer_Get(fast), nullptr);
    EXPECT_NE(Buffer_Get(fast)->data, bytes);
    EXPECT_EQ(Buffer_Get(fast)->data[2], 7);
    EXPECT_EQ(Buffer_Get(fast)->used, 3);
    const int32_t over = Buffer_CreateFromMemory(const_cast<uint8_t*>(bytes), 3, false, BUFFER_FIXED, 1);
    EXPECT_EQ(Buffer_Get(over)->data, bytes);
    EXPECT_EQ(Buffer_Get(over)->used, 3);
    Buffer_Free(over);  // does not own the memory: nothing freed
    EXPECT_EQ(bytes[0], 9);
}

TEST_F(BufferTableTest, DeleteRefusesABufferInUseAndIgnoresBadIndices) {
    const int32_t b = Buffer_Create(4, BUFFER_FIXED, 1);
    // The user count is set by hand to act as another holder. While it is not zero, deletion
    // raises an error and the buffer stays in the table.
    Buffer_Get(b)->users = 1;
    EXPECT_EQ(CallError("buffer_delete", {static_cast<double>(b)}),
              "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_Get(b), nullptr);
    Buffer_Get(b)->users = 0;
    EXPECT_EQ(CallError("buffer_delete", {static_cast<double>(b)}), "");
    EXPECT_EQ(Buffer_Get(b), nullptr);
    // Deleting the same index twice, or a negative one, is no error, so scripts may repeat the
    // call without checking first.
    EXPECT_EQ(CallError("buffer_delete", {static_cast<double>(b)}), "");
    EXPECT_EQ(CallError("buffer_delete", {-3}), "");
}

// Only buffer 0 exists here. Where a case needs one valid buffer it names 0, so the bad argument
// alone explains the message. Copying 0 to 0 passes both index checks and is then refused for
// being the same buffer.
TEST_F(BufferTableTest, BadIndicesRaiseTheirMessages) {
    const int32_t b = Buffer_Create(4, BUFFER_FIXED, 1);
    struct Case {
        const char* name;
        std::vector<buffer_test::Arg> args;
        const char* error;
    } cases[] = {
        {"buffer_write", {7, 1, 1}, "Illegal Buffer Index 7"},
        {"buffer_read", {7, 1}, "Illegal Buffer Index 7"},
        {"buffer_tell", {-1}, "Illegal Buffer Index -1"},
        {"buffer_copy", {7, 0, 1, 0, 0}, "Illegal Source Buffer Index 7"},
        {"buffer_copy", {0, 0, 1, 7, 0}, "Illegal Destination Buffer Index 7"},
        {"buffer_copy", {0, 0, 1, 0, 0}, "Source and Destination buffers can't be the same"},
        {"buffer_compress", {7, 0, -1}, "Error in buffer_compress(): Illegal Buffer Index"},
        {"buffer_decompress", {7}, "Error in buffer_decompress(): Illegal Buffer Index"},
        {"buffer_set_used_size", {0, -2}, "Illegal size passed to buffer_set_used_size -2"},
        {"buffer_resize", {0, -2}, "Illegal size passed to buffer_resize -2"},
        {"buffer_get_surface", {0, 3, 0}, "surface does not exist 3"},
        {"buffer_set_surface", {0, 3, 0}, "surface does not exist 3"},
        {"buffer_create_from_vertex_buffer",
         {0, 1, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
    };
    for (const Case& c : cases) EXPECT_EQ(CallError(c.name, c.args), c.error) << c.name;
    EXPECT_EQ(Buffer_Get(b)->size, 4);                // the refused resize changed nothing
    EXPECT_EQ(CallReal("buffer_get_type", {7}), -1);  // silent
    EXPECT_EQ(CallReal("buffer_get_alignment", {"x"}), -1);
}

// A seek may stop exactly at the size, one past the last byte. From there the fixed buffer raises
// an error and yields 0, while the fast buffer yields the same 0 with no error, so a script can't
// tell it from a stored zero.
TEST_F(BufferTableTest, ReadPastTheEndRaisesButAFastBufferReturnsZeroSilently) {
    CallReal("buffer_create", {2, BUFFER_FIXED, 1});
    CallReal("buffer_create", {2, BUFFER_FAST, 1});
    EXPECT_EQ(CallReal("buffer_seek", {0, 0, 2}), 2);
    CallResult outside;
    buffer_test::Call(&outside, "buffer_read", {0, BUFFER_U8});
    EXPECT_EQ(outside.error, "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(outside.Real(), 0);
    CallReal("buffer_seek", {1, 0, 2});
    EXPECT_EQ(CallReal("buffer_read", {1, BUFFER_U8}), 0);
    // An unknown type is a silent 0 as well.
    CallReal("buffer_seek", {0, 0, 0});
    // The position was rewound first, so a byte is available and the 0 comes from the unknown
    // type, not from the end of the buffer.
    EXPECT_EQ(CallReal("buffer_read", {0, 99}), 0);
}

// Trace with alignment 4: the byte goes to offset 0 and leaves position 1, the string is moved up
// to 4 and fills 4 to 6 with its terminator, which leaves position 7.
TEST_F(BufferTableTest, WriteReadPeekAndPositionRoundTrip) {
    const double b = CallReal("buffer_create", {0, BUFFER_GROW, 4});
    EXPECT_EQ(CallReal("buffer_write", {b, BUFFER_U8, 200}), 0);
    EXPECT_EQ(CallReal("buffer_write", {b, BUFFER_STRING, "hi"}), 0);  // aligned to 4
    EXPECT_EQ(CallReal("buffer_write", {b, 99, 1}), -1);
    EXPECT_EQ(CallReal("buffer_tell", {b}), 8);  // the failed write still aligned 7 up to 8
    CallReal("buffer_seek", {b, 0, 0});
    EXPECT_EQ(CallReal("buffer_read", {b, BUFFER_U8}), 200);
    CallResult text;
    // Reading aligns as writing did: position 1 moves up to 4, where the string starts. Without
    // the same rule on both sides the text would be read from the padding.
    buffer_test::Call(&text, "buffer_read", {b, BUFFER_STRING});
    EXPECT_EQ(text.Text(), "hi");
    CallResult peeked, nothing;
    buffer_test::Call(&peeked, "buffer_peek", {b, 4, BUFFER_TEXT});
    EXPECT_EQ(peeked.Text(), "hi");
    // A peek outside the buffer neither raises an error nor grows it; the result simply stays
    // undefined.
    buffer_test::Call(&nothing, "buffer_peek", {b, 100, BUFFER_U32});
    EXPECT_EQ(Value_Kind(&nothing.value), VALUE_UNDEFINED);
    EXPECT_EQ(CallReal("buffer_sizeof", {BUFFER_F64}), 8);
    // A string has no fixed size, so 0 is reported for it and must not be used to step through a
    // buffer.
    EXPECT_EQ(CallReal("buffer_sizeof", {BUFFER_STRING}), 0);
}

// Four buffers take indices 0 to 3, so 3 is the last that exists and 4 the first that doesn't.
// Text is accepted if it reads as a number, and 1e300, far outside the range of an index, must
// give 0 and not some converted index.
TEST_F(BufferTableTest, ExistsAcceptsNumberLikeValuesOnly) {
    CallReal("buffer_create", {1, BUFFER_FIXED, 1});
    CallReal("buffer_create", {1, BUFFER_FIXED, 1});
    CallReal("buffer_create", {1, BUFFER_FIXED, 1});
    CallReal("buffer_create", {1, BUFFER_FIXED, 1});
    EXPECT_EQ(CallReal("buffer_exists", {"3"}), 1);
    EXPECT_EQ(CallReal("buffer_exists", {3}), 1);
    EXPECT_EQ(CallReal("buffer_exists", {4}), 0);
    EXPECT_EQ(CallReal("buffer_exists", {"three"}), 0);
    EXPECT_EQ(CallReal("buffer_exists", {1e300}), 0);
    // An array is never a buffer, whatever it holds.
    RValue array{};
    array.kind = VALUE_ARRAY;
    array.arr = Array_Create();
    CallResult r;
    // The handler is looked up by name and called directly so that a hand-built array can be its
    // argument. Registration has to come before the lookup, or the name may not be found.
    buffer_test::EnsureRegistered();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("buffer_exists", &id));
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    handler(&r.value, nullptr, nullptr, 1, &array);
    EXPECT_EQ(r.Real(), 0);
    Value_Destroy(&array);
}

// The size is 16 and used starts at 10: asking for 0 changes nothing, 12 raises it to 12, and 99
// is cut to 16. This keeps used within the block.
TEST_F(BufferTableTest, SetUsedSizeNeverShrinksNorPassesTheSize) {
    const double b = CallReal("buffer_create", {16, BUFFER_FIXED, 1});
    Buffer_Get(0)->used = 10;
    CallReal("buffer_set_used_size", {b, 0});
    EXPECT_EQ(Buffer_Get(0)->used, 10);
    CallReal("buffer_set_used_size", {b, 12});
    EXPECT_EQ(Buffer_Get(0)->used, 12);
    CallReal("buffer_set_used_size", {b, 99});
    EXPECT_EQ(Buffer_Get(0)->used, 16);
}

TEST_F(BufferTableTest, CompressAndDecompressMakeBuffersOfTheSourceKind) {
    for (double type : {double{BUFFER_FIXED}, double{BUFFER_FAST}}) {
        SCOPED_TRACE(type);
        // Emptying the table on each pass puts the source back at index 0, which the lines below
        // rely on.
        Buffer_FreeAll();
        const double b = CallReal("buffer_create", {64, type, 4});
        for (int i = 0; i < 64; ++i) Buffer_Get(0)->data[i] = static_cast<unsigned char>(i % 5);
        // Bytes stored straight through the data pointer don't move used, so it has to be set by
        // hand.
        Buffer_Get(0)->used = 64;
        // A length of -1 takes everything from the offset on, as the 64 bytes that come back after
        // unpacking show.
        const double packed = CallReal("buffer_compress", {b, 0, -1});
        ASSERT_GE(packed, 0);
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(packed))->type, static_cast<uint32_t>(type));
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(packed))->alignment, 4);
        const double unpacked = CallReal("buffer_decompress", {packed});
        ASSERT_GE(unpacked, 0);
        IBuffer* out = Buffer_Get(static_cast<int32_t>(unpacked));
        ASSERT_EQ(out->size, 64);
        EXPECT_EQ(out->used, 64);
        EXPECT_EQ(std::memcmp(out->data, Buffer_Get(0)->data, 64), 0);
    }
    // Buffer 0 is still the source from the last pass, whose bytes start 0, 1, 2. The console is
    // captured around the call so that anything printed about the failure stays out of the test
    // output.
    Console_BeginCapture();
    EXPECT_EQ(CallReal("buffer_decompress", {0}), -1);  // not a zlib stream
    Console_EndCapture();
}

TEST_F(BufferTableTest, Base64BuiltinsAndDigestsThroughTheTable) {
    const double b = CallReal("buffer_base64_decode", {"aGVsbG8="});
    ASSERT_GE(b, 0);
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(b))->type, uint32_t{BUFFER_GROW});
    CallResult text, md5;
    buffer_test::Call(&text, "buffer_base64_encode", {b, 0, -1});
    EXPECT_EQ(text.Text(), "aGVsbG8=");
    buffer_test::Call(&md5, "buffer_md5", {b, 0, -1});
    EXPECT_EQ(md5.Text(), "5d41402abc4b2a76b9719d911017c592");
    // Offset 0 and length 1 limit the checksum to the first byte, so this also shows that the
    // range arguments are honoured.
    EXPECT_EQ(CallReal("buffer_crc32", {b, 0, 1}), 1855256856.0);  // ~crc32("h")
    EXPECT_EQ(CallReal("buffer_base64_decode", {"***"}), -1);
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 1);  // the failed decode left nothing behind
}

}  // namespace

}  // namespace buffer_table_test
