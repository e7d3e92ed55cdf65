// The pipeline states on the real GL device, read back pixel by pixel: every blend-factor
// pair over a known background, culling, depth, the colour write mask, the alpha test,
// linear fog and the lit path.
#include <algorithm>
#include <cmath>

#include "gl_fixture.h"
#include "graphics_api/colour.h"
#include "graphics_api/view.h"

namespace gl_pipeline_test {

namespace {

class GLPipelineTest : public GLDeviceTest {
protected:
    static uint32_t Pixel(int32_t x, int32_t y) {
        VertexBuilder_Flush();
        uint32_t out = 0;
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, x, y, 1, 1, &out), HR_S_OK);
        return out;
    }
};

// The factor a blend code gives channel c (3 = alpha) for source s and destination d.
float Factor(int32_t code, int c, const float* s, const float* d) {
    switch (code) {
        case 2:
            return 1.0f;
        case 3:
            return s[c];
        case 4:
            return 1.0f - s[c];
        case 5:
            return s[3];
        case 6:
            return 1.0f - s[3];
        case 7:
            return d[3];
        case 8:
            return 1.0f - d[3];
        case 9:
            return d[c];
        case 10:
            return 1.0f - d[c];
        case 11:
            return c < 3 ? std::min(s[3], 1.0f - d[3]) : 1.0f;
        case 15:
            return 1.0f;  // inverse of the blend factor 0
        default:
            return 0.0f;  // 1 zero, 14 the blend factor 0
    }
}

TEST_F(GLPipelineTest, EveryBlendFactorPairOverAKnownBackground) {
    const uint32_t background = 0x80A05028u, source = 0x80326496u;  // alpha 128 on both
    float s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = static_cast<float>(Channel(source, c)) / 255.0f;
        d[c] = static_cast<float>(Channel(background, c)) / 255.0f;
    }
    const int32_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    for (int32_t src : codes) {
        for (int32_t dest : codes) {
            GR_D3D_Clear(background, 1.0f, 1);
            Set(RS_srcblend, src), Set(RS_srcblendalpha, src);
            Set(RS_destblend, dest), Set(RS_destblendalpha, dest);
            Rect(0, 0, 2, 2, source);
            const uint32_t got = Pixel(1, 1);
            for (int c = 0; c < 4; ++c) {
                const float v = s[c] * Factor(src, c, s, d) + d[c] * Factor(dest, c, s, d);
                const int expected = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                EXPECT_NEAR(Channel(got, c), expected, 2)
                    << "src " << src << " dest " << dest << " channel " << c;
            }
        }
    }
}

TEST_F(GLPipelineTest, CullModesRemoveClockwiseOrCounterClockwiseTriangles) {
    const struct {
        int32_t cull;
        bool clockwiseShown, counterShown;
    } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 1);
        Set(RS_cullmode, c.cull);
        auto* v = static_cast<VertexColoured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6));
        // Clockwise on the screen (y grows downwards), then the same turned the other way.
        v[0] = {0, 0, 0, 0xFFFFFFFFu}, v[1] = {10, 0, 0, 0xFFFFFFFFu}, v[2] = {0, 10, 0, 0xFFFFFFFFu};
        v[3] = {20, 0, 0, 0xFFFFFFFFu}, v[4] = {20, 10, 0, 0xFFFFFFFFu}, v[5] = {30, 0, 0, 0xFFFFFFFFu};
        EXPECT_EQ(Pixel(2, 2) == 0xFFFFFFFFu, c.clockwiseShown) << "cull " << c.cull;
        EXPECT_EQ(Pixel(22, 2) == 0xFFFFFFFFu, c.counterShown) << "cull " << c.cull;
    }
}

TEST_F(GLPipelineTest, DepthFunctionAndDepthWrite) {
    const struct {
        int32_t zwrite, zfunc;
        float secondZ;  // the first quad is at z 0; smaller z is nearer
        bool secondShown;
    } cases[] = {
        {1, 2, -100, true}, {1, 2, 100, false},  {1, 5, 100, true}, {1, 5, -100, false},
        {1, 3, 0, true},    {1, 1, -100, false}, {1, 8, 100, true}, {0, 2, 100, true},  // nothing written
    };
    Set(RS_ztestenable, 1);
    for (const auto& c : cases) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        Set(RS_zwriteenable, c.zwrite);
        Set(RS_zfunc, 4);
        Rect(0, 0, 8, 8, 0xFF0000FFu, 0.0f);
        VertexBuilder_Flush();
        Set(RS_zfunc, c.zfunc);
        Rect(0, 0, 8, 8, 0xFF00FF00u, c.secondZ);
        EXPECT_EQ(Pixel(4, 4), c.secondShown ? 0xFF00FF00u : 0xFF0000FFu)
            << "zwrite " << c.zwrite << " zfunc " << c.zfunc << " z " << c.secondZ;
    }
}

// The device may put a depth and stencil clear off until something tests them: a clear made
// while the depth test is off must still be in place when a later draw turns it on.
TEST_F(GLPipelineTest, ADepthAndStencilClearHoldsForTheFirstDrawThatTestsThem) {
    Set(RS_ztestenable, 1);
    Set(RS_zwriteenable, 1);
    Set(RS_zfunc, 4);
    Set(RS_stencilenable, 1);
    Set(RS_stencilfunc, 8);
    Set(RS_stencilpass, 3);  // replace
    Set(RS_stencilref, 3);
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    Rect(0, 0, 8, 8, 0xFF0000FFu, -100.0f);  // near depth and stencil 3 written
    VertexBuilder_Flush();
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    Set(RS_ztestenable, 0);
    Set(RS_stencilenable, 0);
    Rect(0, 0, 8, 8, 0xFFFF0000u, 100.0f);  // tests neither
    VertexBuilder_Flush();
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    Set(RS_ztestenable, 1);
    Set(RS_zfunc, 2);  // less: passes only against the cleared depth
    Set(RS_stencilenable, 1);
    Set(RS_stencilfunc, 3);  // equal to 0: passes only against the cleared stencil
    Set(RS_stencilpass, 1);
    Set(RS_stencilref, 0);
    Rect(0, 0, 8, 8, 0xFF00FF00u, 0.0f);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    Set(RS_stencilenable, 0);
    Set(RS_zwriteenable, 0);
    Set(RS_ztestenable, 0);
}

// A target drawn with stencil alone and then with depth too: its buffer may hold stencil
// only until depth is first used (it does on llvmpipe), and then keeps every stencil bit
// written before and the depth of the clear before, as one made whole from the start does.
TEST_F(GLPipelineTest, StencilWrittenBeforeTheFirstDepthTestKeepsEveryBitAndTheDepthClear) {
    const uint32_t black = 0xFF000000u, blue = 0xFFFF0000u, green = 0xFF00FF00u;
    const struct {
        float clearDepth;
        uint32_t left;  // green where the depth test passes against the clear
    } cases[] = {{1.0f, green}, {0.0f, blue}};
    for (const auto& c : cases) {
        TearDown();  // a new device: the buffer is made afresh in each case
        SetUp();
        GR_D3D_Clear(black, 1.0f, 1);
        GR_D3D_Device()->ClearDepthStencil(c.clearDepth, 0);  // a whole-target clear takes 1.0
        Set(RS_stencilenable, 1);
        Set(RS_stencilfunc, 8);  // always
        Set(RS_stencilpass, 3);  // replace
        Set(RS_stencilref, 0xA5);
        Rect(0, 0, 32, 48, blue);  // stencil 0xA5 on the left half; depth is not used
        VertexBuilder_Flush();
        Set(RS_ztestenable, 1);
        Set(RS_zwriteenable, 0);
        Set(RS_zfunc, 2);        // less than the cleared depth
        Set(RS_stencilfunc, 3);  // equal to 0xA5
        Set(RS_stencilpass, 1);  // keep
        Rect(0, 0, 64, 48, green, 0.0f);
        VertexBuilder_Flush();
        Set(RS_ztestenable, 0);
        Set(RS_stencilref, 0xA4);  // one bit off: no pixel matches
        Rect(0, 0, 64, 48, 0xFF0000FFu);
        const std::vector<uint32_t> p = Read();
        EXPECT_EQ(At(p, 8, 24), c.left) << "clear depth " << c.clearDepth;
        EXPECT_EQ(At(p, 40, 24), black) << "clear depth " << c.clearDepth;
        Set(RS_stencilenable, 0);
    }
}

TEST_F(GLPipelineTest, TheColourWriteMaskKeepsMaskedChannels) {
    const struct {
        int32_t mask;
        uint32_t expected;
    } cases[] = {{15, 0xFFFFFFFFu}, {1, 0x402010FFu}, {5, 0x40FF10FFu}, {8, 0xFF201010u}, {0, 0x40201010u}};
    Set(RS_blendenable, 0);
    for (const auto& c : cases) {
        GR_D3D_Clear(0x40201010u, 1.0f, 1);
        Set(RS_colorwriteenable, c.mask);
        Rect(0, 0, 4, 4, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(1, 1), c.expected) << "mask " << c.mask;
    }
}

TEST_F(GLPipelineTest, TheAlphaTestKeepsAlphaAboveTheReference) {
    Set(RS_blendenable, 0);
    Set(RS_alphatestenable, 1);
    Set(RS_alphatestref, 128);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    Rect(0, 0, 4, 4, 0x80FFFFFFu);  // alpha 128: not greater, discarded
    Rect(8, 0, 12, 4, 0x81FFFFFFu);
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(Pixel(9, 1), 0x81FFFFFFu);
}

TEST_F(GLPipelineTest, LinearFogMixesTowardsTheFogColourWithViewDepth) {
    // The default view's eye is at z -16000, so view-space z is the room z + 16000.
    Set(RS_blendenable, 0);
    Set(RS_fogenable, 1);
    Set(RS_fogcolor, 0xFFFFFF);
    Set(RS_fogstart, RenderState_FloatBits(16000.0f));
    Set(RS_fogend, RenderState_FloatBits(16100.0f));
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    Rect(0, 0, 4, 4, 0xFF000000u, -50.0f);    // before the start: no fog
    Rect(8, 0, 12, 4, 0xFF000000u, 50.0f);    // half way
    Rect(16, 0, 20, 4, 0xFF000000u, 500.0f);  // past the end: all fog
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_TRUE(Near(Pixel(9, 1), 0xFF808080u)) << std::hex << Pixel(9, 1);
    EXPECT_EQ(Pixel(17, 1), 0xFFFFFFFFu);
}

TEST_F(GLPipelineTest, AlphaTestAndFogSwitchedOnAndOffBetweenBatchesOfOneFrame) {
    // Each case draws alpha 128 (fails the test) and alpha 129 in black at the fog's half
    // way, in a column of its own; the states change between batches and the frame is read
    // once, so each batch must draw with the state it was committed with.
    const struct {
        bool alphaTest, fog;
    } cases[] = {{false, false}, {true, true}, {true, false}, {false, true}, {false, false}, {true, true}};
    Set(RS_blendenable, 0);
    Set(RS_alphatestref, 128);
    Set(RS_fogcolor, 0xFFFFFF);
    Set(RS_fogstart, RenderState_FloatBits(16000.0f));
    Set(RS_fogend, RenderState_FloatBits(16100.0f));
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        Set(RS_alphatestenable, cases[i].alphaTest ? 1 : 0);
        Set(RS_fogenable, cases[i].fog ? 1 : 0);
        const float x = float(i * 8);
        Rect(x, 0, x + 4, 4, 0x80000000u, 50.0f);
        Rect(x, 8, x + 4, 12, 0x81000000u, 50.0f);
    }
    Set(RS_alphatestenable, 0);
    Set(RS_fogenable, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int32_t x = int32_t(i * 8) + 1;
        const uint32_t rgb = cases[i].fog ? 0x808080u : 0;
        const uint32_t kept = cases[i].alphaTest ? 0xFF0000FFu : 0x80000000u | rgb;
        EXPECT_TRUE(Near(Pixel(x, 1), kept)) << i << ": " << std::hex << Pixel(x, 1);
        EXPECT_TRUE(Near(Pixel(x, 9), 0x81000000u | rgb)) << i << ": " << std::hex << Pixel(x, 9);
    }
}

TEST_F(GLPipelineTest, TheLitPathAddsLightsToTheAmbientColour) {
    const uint32_t white = 0xFFFFFFFFu;
    DeviceTexture texture;
    texture.width = texture.height = 1;
    ASSERT_EQ(GR_D3D_Device()->CreateTexture2D({1, 1, false, false}, &white, &texture.handle), HR_S_OK);
    Set(RS_blendenable, 0);
    GR_D3D_SetLighting(1);
    GR_Light_SetAmbient(0x202020);
    GR_Light_DefineDirection(0, 0, 0, 1, 0x0000FF);  // red light along +z
    GR_Light_Enable(0, true);
    GR_Light_DefinePoint(1, 100, 100, 0, 5, 0x00FF00);  // green, out of range
    GR_Light_Enable(1, true);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    auto* v = static_cast<VertexNormalTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, &texture, VERTEX_FORMAT_NORMAL_TEXTURED, 4));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0, 0, 0, -1, white, 0, 0};  // facing the light
    v[1] = {8, 0, 0, 0, 0, -1, white, 1, 0};
    v[2] = {0, 8, 0, 0, 0, -1, white, 0, 1};
    v[3] = {8, 8, 0, 0, 0, -1, white, 1, 1};
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFF2020FFu)) << std::hex << Pixel(4, 4);
    GR_D3D_SetLighting(0);
    GR_Light_Enable(0, false);
    GR_Light_Enable(1, false);
    GR_Light_SetAmbient(0);
    GR_D3D_Device()->Release(texture.handle);
}

}  // namespace

}  // namespace gl_pipeline_test
