// Vertex buffers against the recording device: the validating writers' element checks,
// the fast writers' bookkeeping, submission split into batch-sized chunks, frozen buffers
// drawn from their own device buffer, and the size checks on script-given capacities.
#include <cstring>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_builtins_internal.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "function/function_vertex_buffer.h"
#include "gpu_fake_support.h"
#include "graphics/builtin_call.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/vertex_format.h"

namespace vertex_buffer_test {

using builtintest::Call;
using builtintest::Error;
using builtintest::Real;

namespace {

// Holds the console text a test has caused so far. It sits at namespace scope so that Capture, a
// plain function that gets only the text, can reach it; SetUp empties it, so no test sees
// another's output.
std::string g_output;
// Appends instead of replacing, so a comparison with the whole of g_output also shows that nothing
// else was printed.
void Capture(const char* text) {
    g_output += text;
}

// Gives each test an empty vertex buffer table, no formats left from earlier tests, the validating
// writers and a captured console. Buffers and formats live in global tables behind the built-ins,
// so they are reset both before and after a test.
class VertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the result of the lookup counts: it keeps the built-ins from being registered again
        // when an earlier test has already done so. The index it yields is not used.
        int32_t unused = -1;
        if (!Function_Find("vertex_create_buffer", &unused)) VertexBuffer_Register();
        VertexBuffer_SetWriters(true);
        VertexFormat_ResetForTests();
        VertexBuffers_FreeAll();
        g_output.clear();
        // Hooked up last, after the clear, so that g_output holds only what the test body prints.
        Console_SetCaptureHook(Capture);
    }
    // The hook comes off first, so nothing printed by the clean-up lands in g_output. The writer
    // choice outlives a test, so it is put back for whatever runs next after the fast-writer test.
    void TearDown() override {
        Console_SetCaptureHook(nullptr);
        VertexBuffer_SetWriters(true);
        VertexBuffers_FreeAll();
        VertexFormat_ResetForTests();
    }
    // Declares a format through the same begin, add, end sequence a script uses and returns its
    // id. The order of the list fixes the byte offsets: two floats, a colour and two floats land
    // at 0, 8 and 12.
    static double Format(std::initializer_list<std::pair<uint32_t, uint32_t>> elements) {
        VertexFormat_Begin();
        for (auto [type, usage] : elements) VertexFormat_AddElement(type, usage);
        return VertexFormat_End();
    }
    // position (2 floats), colour, texcoord: stride 20.
    static double PosColourUV() {
        return Format({{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION},
                       {VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR},
                       {VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD}});
    }
    // position (3 floats), colour, texcoord: stride 24.
    static double Pos3ColourUV() {
        // The wider position moves the colour to byte 12 and the texcoord to byte 16. The
        // submission tests rely on the 24-byte stride in their byte counts.
        return Format({{VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION},
                       {VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR},
                       {VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD}});
    }
    // n vertices of a position-3d, colour, texcoord format, closed.
    static double Filled(double format, int n) {
        // Expects a format with exactly these three elements, as each round must complete one
        // vertex. Positions walk a grid 64 wide and 48 high, so vertex 100 gets x = 36, y = 1, and
        // they repeat after 3,072 vertices.
        const double vb = Real("vertex_create_buffer");
        Call("vertex_begin", {vb, format});
        for (int i = 0; i < n; ++i) {
            Call("vertex_position_3d", {vb, double(i % 64), double(i / 64 % 48), 0.0});
            Call("vertex_colour", {vb, 255.0, 1.0});
            Call("vertex_texcoord", {vb, 0.0, 0.0});
        }
        // Submitting and freezing both refuse a buffer that is still open, so it is closed here.
        Call("vertex_end", {vb});
        return vb;
    }
};

TEST_F(VertexBufferTest, ElementsMayComeInAnyOrderWithOneWarningPerSkippedElement) {
    const double f = PosColourUV();
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, f});
    // The colour is the second element, so writing it first passes over the position and causes
    // the warning.
    Call("vertex_colour", {vb, double(0x0000FF), 0.5});
    EXPECT_EQ(g_output,
              "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in "
              "same order "
              "as format declaration\n");
    Call("vertex_texcoord", {vb, 0.25, 0.75});
    // Two of the three elements are in, but the position is still missing, so no vertex counts
    // yet.
    EXPECT_EQ(Real("vertex_get_number", {vb}), 0.0);
    // Fills the gap left at the start of the vertex and thereby completes it.
    Call("vertex_position", {vb, 3.0, 4.0});
    EXPECT_EQ(Real("vertex_get_number", {vb}), 1.0);

    const VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(vb));
    ASSERT_EQ(b->length, 20u);
    float xy[2], uv[2];
    uint32_t colour = 0;
    // The values are read at the offsets the format declares, 0, 8 and 12, not in the order of the
    // calls: a late position must still end up first.
    std::memcpy(xy, b->data.get(), 8);
    std::memcpy(&colour, b->data.get() + 8, 4);
    std::memcpy(uv, b->data.get() + 12, 8);
    EXPECT_EQ(xy[0], 3.0f);
    EXPECT_EQ(xy[1], 4.0f);
    EXPECT_EQ(colour, 0x7F0000FFu);  // 0.5 x 255 truncated
    EXPECT_EQ(uv[1], 0.75f);
}

// The checks share one buffer and depend on its state: first never begun, then open with a single
// element written. A refused call must leave that state alone, or the later messages would differ.
TEST_F(VertexBufferTest, ElementChecksRaiseTheirMessages) {
    const double f = PosColourUV();
    const double vb = Real("vertex_create_buffer");
    EXPECT_EQ(Error("vertex_position", {vb, 1.0, 2.0}),
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    Call("vertex_begin", {vb, f});
    // Leaves the vertex unfinished on purpose. The repeated position and the early vertex_end
    // below fail only because the colour and texcoord are still missing.
    Call("vertex_position", {vb, 1.0, 2.0});
    EXPECT_EQ(Error("vertex_position", {vb, 1.0, 2.0}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Error("vertex_normal", {vb, 1.0, 2.0, 3.0}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    // The position is already written, yet the message is about the arguments: their count is
    // checked before the element.
    EXPECT_EQ(Error("vertex_position", {vb, 1.0}), "VERTEX BUILDER: Illegal argument count");
    EXPECT_EQ(Error("vertex_position", {99.0, 1.0, 2.0}), "VERTEX BUILDER: Illegal vertex buffer specified.");
    EXPECT_EQ(Error("vertex_end", {vb}), "Must finish writing vertex before end.");
    // The buffer is still open at this point, but the complaint is about the unknown format id.
    EXPECT_EQ(Error("vertex_begin", {vb, 12345.0}), "Illegal vertex format specified");
    EXPECT_EQ(Error("vertex_submit", {vb, 4.0, -1.0}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(Error("vertex_freeze", {vb}), "vertex_freeze: must end the vertex builder first");
    EXPECT_EQ(Error("vertex_get_number", {50.0}),
              "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(Error("vertex_delete_buffer", {50.0}), "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(Error("vertex_create_buffer", {1.0}), "vertex_create_buffer: Illegal argument count");
}

// A repeated call is an error only when no unwritten element of that usage is left. Here the
// second texcoord takes the second slot, so values[2], at byte 8, holds its first number, and no
// warning is printed.
TEST_F(VertexBufferTest, TwoTexcoordsFillTheirElementsInDeclarationOrder) {
    const double f =
        Format({{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD}, {VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD}});
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, f});
    Call("vertex_texcoord", {vb, 1.0, 2.0});
    Call("vertex_texcoord", {vb, 3.0, 4.0});
    EXPECT_TRUE(g_output.empty());
    const VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(vb));
    ASSERT_EQ(b->vertexCount, 1);
    float values[4];
    std::memcpy(values, b->data.get(), 16);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[2], 3.0f);
}

// The fast writers append whatever they are given without matching it to the format, so
// vertex_float4 is accepted although no element of the format has four floats. What they must
// still keep is length <= capacity.
TEST_F(VertexBufferTest, FastWritersAppendEachCallAndNeverWritePastTheBlock) {
    VertexBuffer_SetWriters(false);
    const double f = PosColourUV();
    const double vb = Real("vertex_create_buffer_ext", {10.0});
    // Ten bytes were asked for, but the block starts at 256.
    EXPECT_EQ(Real("vertex_get_buffer_size", {vb}), 256.0);
    Call("vertex_begin", {vb, f});
    // 100 vertices: 2,000 bytes grow the 256-byte block several times.
    for (int i = 0; i < 100; ++i) {
        Call("vertex_position", {vb, double(i), 0.0});
        Call("vertex_argb", {vb, double(0xFF00FF00u)});
        Call("vertex_texcoord", {vb, 0.0, 1.0});
    }
    Call("vertex_position", {vb, 1.0, 1.0});  // a partial vertex is not counted
    // Elements larger than the format's vertex still land inside the block.
    for (int i = 0; i < 2000; ++i) Call("vertex_float4", {vb, 1.0, 2.0, 3.0, 4.0});
    // Ending in the middle of a vertex is accepted here, whereas the validating writers raise an
    // error for it.
    Call("vertex_end", {vb});
    const VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(vb));
    // 100 whole vertices of 20 bytes, the lone 8-byte position and 2,000 elements of 16 bytes:
    // 34,008 bytes in all.
    EXPECT_EQ(b->length, 2000u + 8u + 2000u * 16u);
    EXPECT_LE(b->length, b->capacity);
    float x = 0;
    // Vertex 99 starts at byte 1,980. It was written before most of the growth, so finding its x
    // intact shows that growing keeps the old contents.
    std::memcpy(&x, b->data.get() + 99 * 20, 4);
    EXPECT_EQ(x, 99.0f);
    // The fast handlers refuse silently what would crash.
    Call("vertex_position", {vb, 1.0, 1.0});  // not between begin and end
    Call("vertex_position", {77.0, 1.0, 1.0});
    Call("vertex_submit", {77.0, 4.0, -1.0});
    EXPECT_EQ(Real("vertex_freeze", {77.0}), -1.0);
    // The same length as before: the position sent after vertex_end was dropped.
    EXPECT_EQ(b->length, 2000u + 8u + 2000u * 16u);
}

// A batch takes a limited number of vertices, so a long triangle list is cut at a multiple of
// three; otherwise one triangle would be torn across two draws.
TEST_F(VertexBufferTest, ALargeListIsDrawnInChunksThatKeepWholeTriangles) {
    FakeGpuScope gpu;
    const double vb = Filled(Pos3ColourUV(), 20000);
    // Forgets anything recorded during the filling, so only batches from the submit are counted.
    gpu.Clear();
    Call("vertex_submit", {vb, 4.0, -1.0});
    std::vector<int32_t> counts;
    size_t bytes = 0;
    for (const RecordedBatch& d : gpu.Batches()) {
        counts.push_back(d.count);
        bytes += d.bytes.size();
    }
    // 16,383 is 3 x 5,461, so the cut falls between triangles. The other 3,617 vertices are 1,205
    // triangles and two spare vertices, which are passed on as well.
    EXPECT_EQ(counts, (std::vector<int32_t>{16383, 3617}));
    EXPECT_EQ(bytes, 20000u * 24u);
}

// Primitive type 3 with the same 20,000 vertices cannot be cut, so the submit prints a message and
// draws nothing, not even a first chunk.
TEST_F(VertexBufferTest, OnlyListsCanBeSplit) {
    FakeGpuScope gpu;
    const double vb = Filled(Pos3ColourUV(), 20000);
    gpu.Clear();
    // The message goes to standard output and is not raised as an error, so the capture has to
    // start before the call.
    testing::internal::CaptureStdout();
    Call("vertex_submit", {vb, 3.0, -1.0});
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("vertex_submit()::size exceeds maximum allowable size\n"),
        std::string::npos);
    EXPECT_TRUE(gpu.Batches().empty());
}

TEST_F(VertexBufferTest, AFrozenBufferIsDrawnWholeFromItsDeviceBufferAndRefusesFans) {
    FakeGpuScope gpu;
    const double vb = Filled(Pos3ColourUV(), 6);
    // Copied before the freeze, so the later comparison does not depend on what freezing does to
    // the buffer's own block.
    const std::vector<uint8_t> written(VertexBuffer_Get(static_cast<int32_t>(vb))->data.get(),
                                       VertexBuffer_Get(static_cast<int32_t>(vb))->data.get() + 6 * 24);
    EXPECT_EQ(Real("vertex_freeze", {vb}), 0.0);
    EXPECT_EQ(Error("vertex_freeze", {vb}), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Error("vertex_begin", {vb, 0.0}), "Illegal vertex buffer specified");
    EXPECT_EQ(Error("vertex_submit", {vb, 6.0, -1.0}), "vertex_submit: Primitive type error.");
    // Still the size the buffer was created with, although its six vertices fill only 144 bytes.
    EXPECT_EQ(Real("vertex_get_buffer_size", {vb}), 32768.0);
    gpu.Clear();
    Call("vertex_submit", {vb, 4.0, -1.0});
    const auto draws = gpu.Batches();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 6);
    EXPECT_EQ(draws[0].bytes, written);
    // After the device goes, a frozen buffer draws nothing.
    VertexBuffers_ReleaseDevice();
    // Without this the draw recorded above would still be there and the emptiness check would
    // fail.
    gpu.Clear();
    Call("vertex_submit", {vb, 4.0, -1.0});
    EXPECT_TRUE(gpu.Batches().empty());
}

TEST_F(VertexBufferTest, FormatsWithoutPositionAndColourNeedAShader) {
    FakeGpuScope gpu;
    const double f = Format({{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION}});
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, f});
    Call("vertex_position", {vb, 1.0, 1.0});
    // Closed first, so that the submit cannot fail for being called on an open buffer.
    Call("vertex_end", {vb});
    EXPECT_EQ(Error("vertex_submit", {vb, 1.0, -1.0}),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
              "position "
              "and colour)");
    // The format is just as unsuitable here, but the primitive type is reported: it is checked
    // before the format.
    EXPECT_EQ(Error("vertex_submit", {vb, 7.0, -1.0}), "vertex_submit: Primitive type error.");
}

// Sizes are count x stride. With stride 20, a count of 268,435,456 needs 5,368,709,120 bytes,
// which 32 bits would wrap to 1,073,741,824, so such counts must be refused before anything is
// allocated.
TEST_F(VertexBufferTest, BuffersOfVerticesFromBinaryBuffersCheckTheirSizes) {
    const double f = PosColourUV();  // stride 20
    const int32_t source = Buffer_Create(40, BUFFER_FIXED, 1);
    ASSERT_GE(source, 0);
    IBuffer* b = Buffer_Get(source);
    // Each byte holds its own offset, so a copied byte tells where it came from.
    for (int i = 0; i < 40; ++i) b->data[i] = static_cast<uint8_t>(i);
    // The bytes were stored directly, not through a buffer write, so the used size is set by hand.
    b->used = 40;
    const double from = Real("vertex_create_buffer_from_buffer", {double(source), f});
    EXPECT_EQ(Real("vertex_get_number", {from}), 2.0);
    EXPECT_EQ(Real("vertex_get_buffer_size", {from}), 256.0);
    // Three vertices from byte 32: the copy stops at the buffer's end, the rest stays zero.
    const double ext = Real("vertex_create_buffer_from_buffer_ext", {double(source), f, 32.0, 3.0});
    const VertexBuffer* v = VertexBuffer_Get(static_cast<int32_t>(ext));
    ASSERT_NE(v, nullptr);
    // Exactly 3 x 20 bytes, unlike the call above, whose 40 bytes got a block of 256.
    EXPECT_EQ(v->capacity, 60u);
    EXPECT_EQ(v->data[0], 32);
    EXPECT_EQ(v->data[7], 39);
    EXPECT_EQ(v->data[8], 0);
    // A count whose size passes 32 bits (or is negative) is refused, not wrapped.
    for (double count : {1e9, 4294967296.0 / 16.0, 1e18, -1.0})
        EXPECT_EQ(Error("vertex_create_buffer_from_buffer_ext", {double(source), f, 0.0, count}),
                  "vertex_create_buffer_from_buffer_ext: could not create vertex buffer")
            << count;
    EXPECT_EQ(Error("vertex_create_buffer_from_buffer", {999.0, f}),
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    EXPECT_EQ(Error("vertex_create_buffer_from_buffer_ext", {double(source), 5.0, 0.0, 1.0}),
              "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    Buffer_Free(source);
}

// Calls a buffer built-in handler with real arguments; its real result.
double CallHandler(BuiltinHandler handler, std::initializer_list<builtintest::Arg> list) {
    RValue result = builtintest::CallHandler(handler, list);
    // Taken out before the value is destroyed.
    const double real = result.real;
    Value_Destroy(&result);
    return real;
}

// Covers the whole copy, a clipped range and a copy to an offset, then the refusals. The four
// vertices differ in position and colour, so a copy from the wrong vertex would not compare equal.
TEST_F(VertexBufferTest, BinaryBuffersTakeVertexBytesUnchanged) {
    const double f = PosColourUV();  // stride 20
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, f});
    for (int i = 0; i < 4; ++i) {
        Call("vertex_position", {vb, double(i), double(-i)});
        Call("vertex_argb", {vb, double(0x01020304u * (i + 1))});
        Call("vertex_texcoord", {vb, 0.5, 0.25});
    }
    Call("vertex_end", {vb});
    // Points into the vertex buffer's own block, so it is used only before the freeze further
    // down.
    const uint8_t* vertices = VertexBuffer_Get(static_cast<int32_t>(vb))->data.get();

    const auto whole = static_cast<int32_t>(
        CallHandler(F_BUFFER_Create_From_Vertex_Buffer, {vb, double(BUFFER_FIXED), 1.0}));
    ASSERT_NE(Buffer_Get(whole), nullptr);
    EXPECT_EQ(Buffer_Get(whole)->size, 80);
    EXPECT_EQ(std::memcmp(Buffer_Get(whole)->data, vertices, 80), 0);
    // From vertex 2, five asked for: clipped to the two left.
    const auto part = static_cast<int32_t>(
        CallHandler(F_BUFFER_Create_From_Vertex_Buffer_Ext, {vb, double(BUFFER_FIXED), 1.0, 2.0, 5.0}));
    ASSERT_NE(Buffer_Get(part), nullptr);
    EXPECT_EQ(Buffer_Get(part)->size, 40);
    // Vertex 2 starts at byte 40.
    EXPECT_EQ(std::memcmp(Buffer_Get(part)->data, vertices + 40, 40), 0);
    // Copy of vertex 3 into a grow buffer at offset 4.
    const int32_t grow = Buffer_Create(0, BUFFER_GROW, 1);
    CallHandler(F_BUFFER_Copy_From_Vertex_Buffer, {vb, 3.0, 1.0, double(grow), 4.0});
    // The target began with size 0 and needs 4 + 20 bytes. Growing may give more than that, so
    // only the lower bound is checked.
    ASSERT_GE(Buffer_Get(grow)->size, 24);
    EXPECT_EQ(std::memcmp(Buffer_Get(grow)->data + 4, vertices + 60, 20), 0);

    // The last vertex is 3, so a start of 4 is just past the end. It is an error, whereas a count
    // that reaches too far is clipped.
    EXPECT_EQ(errortest::ErrorOf([&] {
                  CallHandler(F_BUFFER_Create_From_Vertex_Buffer_Ext, {vb, 0.0, 1.0, 4.0, 1.0});
              }),
              "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
    EXPECT_EQ(errortest::ErrorOf([&] {
                  CallHandler(F_BUFFER_Create_From_Vertex_Buffer, {vb, 0.0, 2048.0});
              }),
              "buffer_create_from_vertex_buffer: Illegal alignment size");
    EXPECT_EQ(errortest::ErrorOf([&] {
                  CallHandler(F_BUFFER_Copy_From_Vertex_Buffer, {vb, 0.0, 0.0, double(grow), 0.0});
              }),
              "buffer_copy_from_vertex_buffer: Specified number of verts invalid.");
    // Comes last because a frozen buffer can no longer be copied from.
    Real("vertex_freeze", {vb});
    EXPECT_EQ(errortest::ErrorOf([&] {
                  CallHandler(F_BUFFER_Create_From_Vertex_Buffer, {vb, 0.0, 1.0});
              }),
              "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
    for (int32_t b : {whole, part, grow}) Buffer_Free(b);
}

}  // namespace

}  // namespace vertex_buffer_test
