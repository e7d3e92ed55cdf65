// A real GL device on the headless context (EGL surfaceless on Mesa), started through
// GR_D3D_Init at W x H with the default view, one frame open on the screen texture.
// GLDeviceTest is the common 64 x 48 size; GLDeviceTest128 gives cases that need room
// around what they draw (tables of cells, off-view edges, view ports) a 128 x 128 target.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_gl.h"

template <int32_t W, int32_t H>
class GLDeviceTestOf : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = W;
    static constexpr int32_t kHeight = H;

    void SetUp() override {
        // Frames are identical for any llvmpipe thread count; with its default of one
        // thread per core, LeakSanitizer's exit scan trips over the driver's thread-local
        // storage (glibc 2.36, GCC 12 sanitizers) once many contexts have come and gone, so tests
        // keep to two.
        setenv("LP_NUM_THREADS", "2", 0);
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error);
        ASSERT_NE(device, nullptr) << "no GL context: " << error;
        ASSERT_TRUE(GR_D3D_Init(std::move(device), kWidth, kHeight, 0));
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        GR_D3D_EndFrame();
        GR_D3D_Shutdown();
        RenderStateManager& m = RenderState_Manager();
        while (m.count > 0) RenderStateManager::PopState(m, RenderState_Cache());
    }

    // The screen texture's pixels, rows from the top, one 0xAABBGGRR word each.
    static std::vector<uint32_t> Read() {
        VertexBuilder_Flush();
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(
            GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, kWidth, kHeight, pixels.data()),
            HR_S_OK);
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int32_t x, int32_t y) {
        return p[static_cast<size_t>(y * kWidth + x)];
    }
    // An axis-aligned rectangle of two clockwise triangles in room coordinates at depth z.
    static void Rect(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.0f) {
        auto* v = static_cast<VertexColoured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6));
        ASSERT_NE(v, nullptr);
        v[0] = {x0, y0, z, colour};
        v[1] = {x1, y0, z, colour};
        v[2] = {x0, y1, z, colour};
        v[3] = {x1, y0, z, colour};
        v[4] = {x1, y1, z, colour};
        v[5] = {x0, y1, z, colour};
    }
    // A quad covering (x0, y0)-(x1, y1) with the whole texture, in white.
    static void Quad(const DeviceTexture* t, float x0, float y0, float x1, float y1) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, t, VERTEX_FORMAT_TEXTURED, 6));
        ASSERT_NE(v, nullptr);
        const uint32_t white = 0xFFFFFFFFu;
        v[0] = {0, 0, white, x0, y0, 0};
        v[1] = {1, 0, white, x1, y0, 0};
        v[2] = {1, 1, white, x1, y1, 0};
        v[3] = {1, 1, white, x1, y1, 0};
        v[4] = {0, 1, white, x0, y1, 0};
        v[5] = {0, 0, white, x0, y0, 0};
    }
    static void Set(int32_t state, int32_t value) {
        RenderStateCache::SetRenderState(RenderState_Cache(), state, value);
    }
};

using GLDeviceTest = GLDeviceTestOf<64, 48>;
using GLDeviceTest128 = GLDeviceTestOf<128, 128>;

// Channels of a 0xAABBGGRR pixel, for tolerant comparisons.
inline int Channel(uint32_t pixel, int index) {
    return static_cast<int>((pixel >> (8 * index)) & 0xFF);
}
inline bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(Channel(a, i) - Channel(b, i)) > tolerance) return false;
    }
    return true;
}
