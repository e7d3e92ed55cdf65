// Runs of quads reserved at once on the real GL device, which are written straight into the
// mapped vertex buffer: through more than one ring buffer, with part of each run given back,
// and again in the next frame over reused buffers, every quad lands where it was put.
#include <algorithm>

#include "graphics_api/gl_fixture.h"

namespace gl_vertex_runs_test {

namespace {

using GLVertexRunsTest = GLDeviceTest128;
constexpr int32_t kSide = 128;  // the target's width and height

// Opaque, and different for every pixel and frame.
uint32_t CellColour(int32_t x, int32_t y, int32_t frame) {
    return 0xFF000000u | static_cast<uint32_t>(0x40 + 0x40 * frame) << 16 | static_cast<uint32_t>(y) << 8 |
           static_cast<uint32_t>(x);
}

// One 1 x 1 quad a pixel, in runs of at most `most` quads of which only `filled` are written
// before the rest is given back.
void DrawCells(int32_t frame, int32_t most, int32_t filled) {
    constexpr int32_t kCells = kSide * kSide;
    for (int32_t cell = 0; cell < kCells;) {
        int32_t groups = 0;
        auto* v = static_cast<VertexColoured*>(VertexBuilder_AllocGroups(
            PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6, most, &groups));
        ASSERT_NE(v, nullptr);
        const int32_t used = std::min({groups, filled, kCells - cell});
        for (int32_t k = 0; k < used; ++k, ++cell, v += 6) {
            const auto x = static_cast<float>(cell % kSide), y = static_cast<float>(cell / kSide);
            const uint32_t c = CellColour(cell % kSide, cell / kSide, frame);
            v[0] = {x, y, 0, c}, v[1] = {x + 1, y, 0, c}, v[2] = {x, y + 1, 0, c};
            v[3] = {x + 1, y, 0, c}, v[4] = {x + 1, y + 1, 0, c}, v[5] = {x, y + 1, 0, c};
        }
        VertexBuilder_Unreserve((groups - used) * 6);
    }
}

TEST_F(GLVertexRunsTest, EveryQuadOfRunsAcrossRingBuffersAndFramesIsDrawn) {
    // 16384 quads of 96 bytes: more than two ring buffers' worth each frame.
    const struct { int32_t most, filled; } frames[] = {{100000, 100000}, {1000, 777}};
    for (int32_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        DrawCells(f, frames[f].most, frames[f].filled);
        const auto p = Read();
        int32_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (At(p, x, y) != CellColour(x, y, f) && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << At(p, x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(VertexBuilder_Stats().ringBuffers, 3);
        VertexBuilder_EndFrame();
    }
}

}  // namespace

}  // namespace gl_vertex_runs_test
