// Draws that follow one another out of the vertex ring buffer on the real GL device: each
// batch starts further into the buffer, and the device keeps its vertex arrays between
// draws that share buffer, layout and shaders. Every batch must still land where and as
// it was built, whatever batch came before it.
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"

namespace gl_vertex_arrays_test {

namespace {

class GLVertexArraysTest : public GLDeviceTest {
protected:
    void TearDown() override {
        if (texture_ != nullptr) GR_Texture_Delete(texture_);
        GLDeviceTest::TearDown();
    }
    // A 1 x 1 texture of one colour.
    const DeviceTexture* Solid(uint32_t colour) {
        std::vector<uint32_t> px(1, colour);
        TextureInfo info;
        texture_ = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), 4, 1, 1, &info);
        return texture_;
    }
    DeviceTexture* texture_ = nullptr;
};

struct Batch {
    bool textured;  // a quad of the solid texture, else a coloured rectangle
    float x;        // left edge of a 6 x 6 square in row y 8
    uint32_t colour;
};

// A run of separate batches, each of its own (or of the neighbouring) kind: the squares must
// keep their own places and colours, so no batch reads another's vertices.
TEST_F(GLVertexArraysTest, SeparateBatchesFromOneBufferEachDrawTheirOwnVertices) {
    constexpr uint32_t kBlue = 0xFFFF0000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;
    const DeviceTexture* blue = Solid(kBlue);
    ASSERT_NE(blue, nullptr);
    const Batch batches[] = {
        {false, 2, kRed},  {false, 10, kGreen}, {true, 18, kBlue},   {true, 26, kBlue},
        {false, 34, kRed}, {true, 42, kBlue},   {false, 50, kGreen},
    };
    GR_D3D_Clear(kBlack, 1.0f, 7);
    for (const Batch& b : batches) {
        if (b.textured) {
            Quad(blue, b.x, 8, b.x + 6, 14);
        } else {
            Rect(b.x, 8, b.x + 6, 14, b.colour);
        }
        VertexBuilder_Flush();  // one draw each, at a later place in the buffer
    }
    const auto p = Read();
    for (const Batch& b : batches) {
        const int32_t x = static_cast<int32_t>(b.x);
        EXPECT_EQ(At(p, x + 3, 11), b.colour) << "square at x " << b.x;
        EXPECT_EQ(At(p, x - 1, 11), kBlack) << "gap left of x " << b.x;
        EXPECT_EQ(At(p, x + 3, 16), kBlack) << "below the square at x " << b.x;
    }
}

}  // namespace

}  // namespace gl_vertex_arrays_test
