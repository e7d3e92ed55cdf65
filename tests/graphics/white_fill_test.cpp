// Filled shapes between quads of one texture on the recording device: where the texture holds
// an opaque white texel the shapes sample it and stay in the quads' batch, and wherever that
// could change a pixel (no such texel, a filter that reaches past it, a raised level of
// detail, a shader of the game's own, pixels written since) they take the white texture and
// end the batch as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "gpu_fake_support.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/white_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "sprite/texture_draw.h"

namespace white_fill_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kInk = 0xFF3060C0u;

// An 8 x 8 texture of ink with white where asked: a lone texel at (5, 2), or a 3 x 3 block
// around (2, 5).
std::vector<uint32_t> Pixels(bool lone, bool block) {
    std::vector<uint32_t> p(64, kInk);
    if (lone) p[2 * 8 + 5] = kWhite;
    if (block)
        for (int y = 4; y <= 6; ++y)
            for (int x = 1; x <= 3; ++x) p[static_cast<size_t>(y * 8 + x)] = kWhite;
    return p;
}

class WhiteFillTest : public ::testing::Test {
protected:
    FakeGpuScope gpu_;
    DeviceTexture* texture_ = nullptr;

    int32_t mipEnable_ = 0;

    void SetUp() override {
        GR_ResetDrawColourState();
        mipEnable_ = RenderStateCache::GetSamplerState(RenderState_Cache(), 0, SS_mipenable);
    }
    void TearDown() override {
        gpu_.Clear();
        GR_Set_Texture_Interpolation(false);
        RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_minmip, RenderState_FloatBits(0.0f));
        RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable, mipEnable_);
        VertexBuilder_Flush();
        GR_Texture_Delete(texture_);
        GR_ResetDrawColourState();
    }

    // The texture made on the device (as a page is by the time anything draws with it).
    void Make(const std::vector<uint32_t>& pixels, int32_t mipMode = MIP_MODE_ANY) {
        TextureInfo info;
        texture_ = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()),
                                               pixels.size() * 4, 8, 8, &info);
        ASSERT_TRUE(SetupD3DTexture(texture_, mipMode));
    }
    void Quad(float x) const {
        const float corners[8] = {x, 0, x + 8, 0, x + 8, 8, x, 8};
        const uint32_t colours[4] = {kWhite, kWhite, kWhite, kWhite};
        ASSERT_TRUE(Texture_WriteQuad(texture_, corners, 0.0f, 0.0f, 1.0f, 1.0f, colours));
    }
    // Quad, filled rectangle, filled triangle, quad: the batches the device received.
    std::vector<RecordedBatch> Draw() {
        // Room for all of it in one batch, so that only a change of texture can split it.
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture_, VERTEX_FORMAT_TEXTURED, 64);
        VertexBuilder_Unreserve(64);
        gpu_.Clear();
        Quad(0);
        GR_Draw_Set_Colour(0x00FF00);
        GR_Draw_Rectangle(2, 2, 6, 6, false);
        GR_Draw_Triangle(10, 10, 14, 10, 10, 14, false);
        Quad(16);
        return gpu_.Batches();
    }
};

TEST_F(WhiteFillTest, FilledShapesJoinTheQuadsOfATextureWithAWhiteTexelSamplingItsCentre) {
    Make(Pixels(true, false));
    const std::vector<RecordedBatch> batches = Draw();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, texture_->handle);
    ASSERT_EQ(batches[0].count, 6 + 6 + 3 + 6);
    std::vector<VertexTextured> v(static_cast<size_t>(batches[0].count));
    std::memcpy(v.data(), batches[0].bytes.data(), v.size() * sizeof(VertexTextured));
    for (size_t i = 6; i < 15; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, 5.5f / 8) << i;
        EXPECT_FLOAT_EQ(v[i].v, 2.5f / 8) << i;
        EXPECT_EQ(v[i].colour, 0xFF00FF00u) << i;
    }
}

// The batches of quad, shapes, quad under each condition: 1 when the shapes join, 3 when they
// take the white texture (quad, rectangle and triangle together, quad).
TEST_F(WhiteFillTest, TheShapesEndTheBatchWhereverSamplingTheTexelCouldDifferFromWhite) {
    const struct Case {
        const char* name;
        bool lone, block;
        bool linear;
        float minLod;
        bool shader;
        bool written;
        size_t batches;
    } cases[] = {
        {"no white texel", false, false, false, 0.0f, false, false, 3},
        {"a lone texel, unfiltered", true, false, false, 0.0f, false, false, 1},
        {"a lone texel, filtered", true, false, true, 0.0f, false, false, 3},
        {"a white block, filtered", true, true, true, 0.0f, false, false, 1},
        {"a mip chain with the base level skipped", true, true, false, 1.0f, false, false, 3},
        {"a shader of the game's own", true, false, false, 0.0f, true, false, 3},
        {"pixels written since the upload", true, false, false, 0.0f, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Set_Texture_Interpolation(c.linear);
        RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_minmip, RenderState_FloatBits(c.minLod));
        // With mipmapping on, a texture made with its mip chain is bound as it is.
        RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable,
                                          c.minLod > 0 ? MIP_MODE_ON : mipEnable_);
        VertexBuilder_Flush();  // the sampler states committed
        Make(Pixels(c.lone, c.block), c.minLod > 0 ? MIP_MODE_ON : MIP_MODE_ANY);
        if (c.written) {
            const uint32_t same = kInk;
            GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(&same), texture_, 0, 0, 1, 1);
        }
        CShader own;
        own.baseTexture = 0;
        if (c.shader) {
            Shader_Request(&own);
            Shader_Apply();
        }
        EXPECT_EQ(Draw().size(), c.batches);
        Shader_Request(nullptr);
        Shader_Apply();
        GR_Texture_Delete(texture_);
        texture_ = nullptr;
    }
}

// A texture remade on the device learns its texel again; one released forgets it.
TEST_F(WhiteFillTest, TheTexelIsKnownOnlyWhileTheDeviceTextureStands) {
    Make(Pixels(true, false));
    EXPECT_FLOAT_EQ(texture_->whiteU, 5.5f / 8);
    GR_Texture_ReleaseDevice(texture_);
    EXPECT_LT(texture_->whiteU, 0.0f);
    gpu_.Clear();
    Quad(0);  // not on the device: nothing to sample yet
    GR_Draw_Rectangle(2, 2, 6, 6, false);
    EXPECT_EQ(gpu_.Batches().size(), 2u);
    EXPECT_FLOAT_EQ(texture_->whiteU, 5.5f / 8);  // made again by that draw
    EXPECT_EQ(Draw().size(), 1u);
}

}  // namespace

}  // namespace white_fill_test
