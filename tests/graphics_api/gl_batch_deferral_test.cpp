// Batches of the built-in shaders parked while draws through a game's shader pass them, on the
// real GL device, against the same steps drawn strictly in order (parking off), pixel for
// pixel: a run of tufts drawn as the grass draws them (a still foot of the built-in shaders and
// a swaying top through a game's shader with its own uniform, every other foot after its top),
// in rows that overlap and at fractional places, blended, with a coloured rectangle, a top of
// another texture and a change of blend mode among them, which must also take fewer draws; and
// each kind of event that must draw a parked foot in its place before it goes on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datafile/project_json_shader.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/view.h"
#include "graphics/filter_shader_fixture.h"
#include "shader_test_support.h"

namespace gl_batch_deferral_test {

namespace {

const char* const kPlainVertex = filtertest::kVertex;
// Rows shifted sideways by a wave that runs with Time, tinted.
const char* kSwayPixel = R"(#version 330 core
layout(std140) uniform Sway_ps { float Time; } Sway;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 texel = 1.0 / vec2(textureSize(kw_BaseTexture, 0));
    float shift = sin(Sway.Time * 2.0 + v_uv.y / texel.y * 0.15) * texel.x * 1.5;
    o_colour = texture(kw_BaseTexture, v_uv + vec2(shift, 0.0)) * v_colour * vec4(1.0, 0.8, 0.9, 0.85);
}
)";

class GLBatchDeferralTest : public GLDeviceTest128 {
protected:
    static void SetUpTestSuite() {
        datafile::ShaderEntry entry;
        std::string error;
        ASSERT_TRUE(datafile::ShaderEntry_FromSources("sh_sway", 2, kPlainVertex, kSwayPixel, &entry, &error))
            << error;
        ASSERT_TRUE(entry.vertex && entry.pixel)
            << entry.vertexError.value_or("") << entry.pixelError.value_or("");
        image_ = new ChunkImage(shadertest::Image({{entry}}));
    }
    static void TearDownTestSuite() {
        delete image_;
        image_ = nullptr;
    }
    void SetUp() override {
        GLDeviceTest128::SetUp();
        ASSERT_NE(image_, nullptr);
        std::string error;
        ASSERT_TRUE(shadertest::Load(*image_, &error)) << error;
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
        time_ = Shader_GetUniform(Shader_Get(0), "Time");
        ASSERT_GE(time_, 0);
        grass_ = Texture(16, 8, 0);
        other_ = Texture(16, 8, 1);
    }
    void TearDown() override {
        VertexBuilder_SetDeferral(true);
        Shader_SetCurrent(-1);
        VertexBuilder_Flush();
        GR_Texture_Delete(grass_);
        GR_Texture_Delete(other_);
        Shader_FreeAll();
        GLDeviceTest128::TearDown();
    }

    // Texels that differ from their neighbours, partly transparent.
    static DeviceTexture* Texture(int32_t w, int32_t h, uint32_t seed) {
        std::vector<uint32_t> px(static_cast<size_t>(w * h));
        for (int32_t i = 0; i < w * h; ++i) {
            const uint32_t x = static_cast<uint32_t>(i % w), y = static_cast<uint32_t>(i / w);
            const uint32_t alpha = (x + y + seed) % 3 == 0 ? 0x80u : 0xFFu;
            px[static_cast<size_t>(i)] = alpha << 24 | (0x30 + 9 * y + 40 * seed) << 16 |
                                         (0x20 + 13 * x) << 8 | ((x * 37 + y * 11 + seed * 50) & 0xFF);
        }
        TextureInfo info;
        return GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, w, h,
                                           &info);
    }
    // Rows top..top + rows of the 16 x 8 texture at (x, y + top), width 16 scaled by sx.
    static void Part(const DeviceTexture* t, float x, float y, float sx, float top, float rows) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, t, VERTEX_FORMAT_TEXTURED, 6));
        ASSERT_NE(v, nullptr);
        const float x0 = x, x1 = x + 16 * sx, y0 = y + top, y1 = y + top + rows;
        const float v0 = top / 8, v1 = (top + rows) / 8;
        const uint32_t c = 0xFFFFFFFFu;
        v[0] = {0, v0, c, x0, y0, 0}, v[1] = {1, v0, c, x1, y0, 0}, v[2] = {1, v1, c, x1, y1, 0};
        v[3] = {1, v1, c, x1, y1, 0}, v[4] = {0, v1, c, x0, y1, 0}, v[5] = {0, v0, c, x0, y0, 0};
    }
    void Top(const DeviceTexture* t, float x, float y, float sx, double time) {
        Shader_SetCurrent(0);
        VertexBuilder_FlushForShader();  // as the uniform setters do
        ASSERT_TRUE(Shader_SetUniformF(time_, 1, time, 0, 0, 0));
        Part(t, x, y, sx, 0, 6);
        Shader_SetCurrent(-1);
    }

    // The run, on a cleared screen; the most vertices parked at once.
    int32_t DrawRun() {
        GR_D3D_Clear(0xFF402010u, 1.0f, 7);
        VertexBuilder_Flush();
        int32_t mostParked = 0;
        bool footLast = false;
        int32_t n = 0;
        // Three rows, the second six pixels below the first (its tops over the first's feet),
        // the third half a pixel off the grid; tufts 11.3 pixels apart overlap their neighbours,
        // every third mirrored.
        for (const float y : {20.0f, 26.0f, 60.5f}) {
            for (int32_t i = 0; i < 9; ++i, ++n) {
                const float sx = i % 3 == 2 ? -1.0f : 1.0f;
                const float x = 4.0f + 11.3f * static_cast<float>(i) + (sx < 0 ? 16.0f : 0.0f);
                footLast = !footLast;
                if (!footLast) Part(grass_, x, y, sx, 6, 2);
                Top(n == 13 ? other_ : grass_, x, y, sx, n * 17.0);
                if (footLast) Part(grass_, x, y, sx, 6, 2);
                mostParked = std::max(mostParked, VertexBuilder_Stats().parked);
                if (n == 7) Rect(30, 22, 50, 40, 0x80FF8040u);  // another kind: drawn in its place
                if (n == 20) GR_D3D_SetBlendMode(1);            // additive from here on
            }
        }
        GR_D3D_SetBlendMode(0);
        return mostParked;
    }

    static ChunkImage* image_;
    int32_t time_ = -1;
    DeviceTexture* grass_ = nullptr;
    DeviceTexture* other_ = nullptr;
};

ChunkImage* GLBatchDeferralTest::image_ = nullptr;

TEST_F(GLBatchDeferralTest, ParkedFeetGiveTheSamePixelsAsTheRunDrawnInOrder) {
    VertexBuilder_SetDeferral(false);
    VertexBuilder_TakeDrawCalls();
    EXPECT_EQ(DrawRun(), 0);
    const auto inOrder = Read();
    const int32_t inOrderDraws = VertexBuilder_TakeDrawCalls();
    VertexBuilder_SetDeferral(true);
    const int32_t parked = DrawRun();
    const auto deferred = Read();
    const int32_t deferredDraws = VertexBuilder_TakeDrawCalls();
    EXPECT_GE(parked, 12) << "feet of several tufts wait together";
    EXPECT_LT(deferredDraws, inOrderDraws);
    int32_t differing = 0, firstX = -1, firstY = -1;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (At(deferred, x, y) != At(inOrder, x, y) && differing++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
    // The run drew something: the tufts' rows are not the clear colour.
    EXPECT_NE(At(inOrder, 10, 27), 0xFF402010u);
    EXPECT_NE(At(inOrder, 10, 66), 0xFF402010u);
}

// What ends the wait: each of these comes while a foot is parked under a top that passed it,
// and is followed by a top over that foot. The screen (and the surface drawn into) must read
// back as the same steps drawn in order.
TEST_F(GLBatchDeferralTest, WhatEndsTheWaitDrawsTheParkedBatchInItsPlace) {
    DeviceTexture* surface = GR_Texture_Create(kWidth, kHeight, 0, TEXTURE_CREATE_TARGET, 6);
    ASSERT_NE(surface, nullptr);
    const struct {
        const char* what;
        void (*event)(DeviceTexture* surface, const DeviceTexture* grass, const DeviceTexture* other);
    } events[] = {
        {"a target change (a surface drawn into and left)",
         [](DeviceTexture* t, const DeviceTexture*, const DeviceTexture*) {
             ASSERT_TRUE(GR_D3D_PushRenderTargets());
             ASSERT_TRUE(GR_D3D_SetRenderTarget(0, t));
             GR_D3D_Clear(0xFF000000u, 1.0f, 1);
             Rect(8, 20, 40, 30, 0xC00000FFu);
             GR_D3D_PopRenderTargets();
         }},
        {"a viewport change",
         [](DeviceTexture*, const DeviceTexture*, const DeviceTexture*) { GR_Set_Viewport(0, 0, 96, 128); }},
        {"a clear of part of the target",
         [](DeviceTexture*, const DeviceTexture*, const DeviceTexture*) {
             GR_Set_Viewport(0, 24, 128, 40);
             GR_D3D_Clear(0xFF00FF00u, 1.0f, 1);
             GR_Set_Viewport(0, 0, kWidth, kHeight);
         }},
        {"a change of blend mode",
         [](DeviceTexture*, const DeviceTexture*, const DeviceTexture*) { GR_D3D_SetBlendMode(1); }},
        {"a change of blend mode between two tops of other textures",
         [](DeviceTexture*, const DeviceTexture* grass, const DeviceTexture* other) {
             Shader_SetCurrent(0);
             Part(other, 60, 40, 1, 0, 6);  // passes the foot
             GR_D3D_SetBlendMode(1);
             Part(grass, 70, 40, 1, 0, 6);  // ends the top before it, under the old blend mode
             Shader_SetCurrent(-1);
         }},
        {"a draw of another kind over the foot",
         [](DeviceTexture*, const DeviceTexture*, const DeviceTexture*) {
             Rect(12, 25, 20, 28, 0x80FFFFFFu);
         }},
    };
    for (const auto& e : events) {
        std::vector<uint32_t> pictures[2], surfaces[2];
        for (const bool deferred : {false, true}) {
            VertexBuilder_SetDeferral(deferred);
            GR_D3D_Clear(0xFF402010u, 1.0f, 7);
            Part(grass_, 10, 20, 1, 6, 2);  // a foot at rows 26 and 27
            Top(grass_, 10, 14, 1, 3.0);    // a top above it, ending on its first row: passes
            EXPECT_EQ(VertexBuilder_Stats().parked, deferred ? 6 : 0) << e.what;
            e.event(surface, grass_, other_);
            Top(grass_, 12, 21, 1, 9.0);  // a top over the foot
            GR_D3D_SetBlendMode(0);
            GR_Set_Viewport(0, 0, kWidth, kHeight);
            pictures[deferred] = Read();
            surfaces[deferred].assign(static_cast<size_t>(kWidth * kHeight), 0);
            ASSERT_EQ(GR_D3D_Device()->ReadPixels(surface->handle, 0, 0, kWidth, kHeight,
                                                  surfaces[deferred].data()),
                      HR_S_OK);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << e.what;
        EXPECT_TRUE(surfaces[0] == surfaces[1]) << e.what << ": the surface";
    }
    GR_Texture_Delete(surface);
}

}  // namespace

}  // namespace gl_batch_deferral_test
