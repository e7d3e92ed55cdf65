// Vertex buffers on the real GL device: a script format (2-D positions and colours) drawn
// through the batch and, once frozen, from its device buffer gives the same pixels.
#include "function/function_vertex_buffer.h"
#include "graphics/builtin_call.h"
#include "graphics/draw_shapes.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/vertex_format.h"

namespace vertex_buffer_gl_test {

using builtintest::Call;
using builtintest::Real;

namespace {

class VertexBufferGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        int32_t unused = -1;
        if (!Function_Find("vertex_create_buffer", &unused)) VertexBuffer_Register();
        VertexFormat_ResetForTests();
    }
    void TearDown() override {
        VertexBuffers_FreeAll();
        VertexFormat_ResetForTests();
        GLDeviceTest::TearDown();
    }
};

TEST_F(VertexBufferGLTest, FrozenAndBatchedSubmissionsGiveTheSamePixels) {
    VertexFormat_Begin();
    VertexFormat_AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
    VertexFormat_AddElement(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR);
    const double format = VertexFormat_End();
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    // Two clockwise triangles: a red square from (8, 8) to (24, 24) and a green one
    // from (40, 8) to (56, 40).
    const float squares[2][4] = {{8, 8, 24, 24}, {40, 8, 56, 40}};
    const double colours[2] = {double(0x0000FF), double(0x00FF00)};
    for (int s = 0; s < 2; ++s) {
        const float* q = squares[s];
        const float corners[6][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[0], q[3]},
                                     {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
        for (const auto& c : corners) {
            Call("vertex_position", {vb, c[0], c[1]});
            Call("vertex_colour", {vb, colours[s], 1.0});
        }
    }
    Call("vertex_end", {vb});

    GR_Draw_Clear(0xFF000000u);
    Call("vertex_submit", {vb, 4.0, -1.0});
    const auto batched = Read();
    EXPECT_EQ(At(batched, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(At(batched, 23, 23), 0xFF0000FFu);
    EXPECT_EQ(At(batched, 24, 24), 0xFF000000u);
    EXPECT_EQ(At(batched, 50, 30), 0xFF00FF00u);
    EXPECT_EQ(At(batched, 30, 30), 0xFF000000u);

    ASSERT_EQ(Real("vertex_freeze", {vb}), 0.0);
    GR_Draw_Clear(0xFF000000u);
    Call("vertex_submit", {vb, 4.0, -1.0});
    EXPECT_EQ(Read(), batched);
}

}  // namespace

}  // namespace vertex_buffer_gl_test
