// Filled shapes that sample a texture's white texel instead of the white texture, on the real
// GL device: the same scene drawn with the shapes joining the quads' batch and with every
// shape in a batch of its own gives the same pixels, unfiltered and filtered.
#include <cstdint>
#include <vector>

#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"

namespace white_fill_gl_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class WhiteFillGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
    }
    void TearDown() override {
        GR_Set_Texture_Interpolation(false);
        GR_ResetDrawColourState();
        GLDeviceTest::TearDown();
    }

    // Quads of the texture scaled up, with half-transparent shapes over and under them; apart puts
    // every shape in a batch of its own (the batch is drawn before and after it).
    void Scene(const DeviceTexture* t, bool apart) {
        GR_Draw_Clear(0xFF404040u);
        auto shape = [apart](auto draw) {
            if (apart) VertexBuilder_Flush();
            draw();
            if (apart) VertexBuilder_Flush();
        };
        Quad(t, 4, 4, 28, 28);
        GR_Draw_Set_Alpha(0.5f);
        GR_Draw_Set_Colour(0x20C0F0);
        shape([] { GR_Draw_Rectangle(10.5f, 8.25f, 40, 30, false); });
        GR_Draw_Set_Colour(0xF04020);
        shape([] { GR_Draw_Triangle(2, 40, 30, 12, 44, 44, false); });
        GR_Draw_Set_Alpha(1.0f);
        Quad(t, 24, 16, 60, 44);
    }
};

// An 8 x 8 texture of varied, partly see-through texels with a lone white texel and, when
// asked, a white 3 x 3 block.
DeviceTexture* MakeTexture(bool block) {
    std::vector<uint32_t> p(64);
    for (size_t i = 0; i < p.size(); ++i) p[i] = 0x80000000u | static_cast<uint32_t>(i * 0x030507u);
    p[2 * 8 + 5] = kWhite;
    if (block)
        for (int y = 4; y <= 6; ++y)
            for (int x = 1; x <= 3; ++x) p[static_cast<size_t>(y * 8 + x)] = kWhite;
    TextureInfo info;
    DeviceTexture* t =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(p.data()), p.size() * 4, 8, 8, &info);
    SetupD3DTexture(t);
    return t;
}

TEST_F(WhiteFillGLTest, ShapesInTheQuadsBatchDrawTheSamePixelsAsShapesOnTheWhiteTexture) {
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered, a white block" : "unfiltered, a lone white texel");
        GR_Set_Texture_Interpolation(filtered);
        VertexBuilder_Flush();  // the filter committed before anything joins
        DeviceTexture* t = MakeTexture(filtered);
        // Room for the whole scene in one batch, so that only a change of texture can split it.
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, t, VERTEX_FORMAT_TEXTURED, 64);
        VertexBuilder_Unreserve(64);
        VertexBuilder_Flush();
        VertexBuilder_TakeDrawCalls();
        Scene(t, true);
        const std::vector<uint32_t> apart = Read();
        EXPECT_EQ(VertexBuilder_TakeDrawCalls(), 4);
        Scene(t, false);
        const std::vector<uint32_t> joined = Read();
        EXPECT_EQ(VertexBuilder_TakeDrawCalls(), 1);
        int32_t differing = 0;
        for (size_t i = 0; i < apart.size(); ++i) differing += apart[i] != joined[i];
        EXPECT_EQ(differing, 0);
        EXPECT_NE(At(joined, 20, 20), At(joined, 2, 2));  // the scene drew something
        GR_Texture_Delete(t);
    }
}

}  // namespace

}  // namespace white_fill_gl_test
