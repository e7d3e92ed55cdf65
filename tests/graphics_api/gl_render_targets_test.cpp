// Several render targets at once on the real GL device (llvmpipe): a shader's second output
// lands in slot 1, both targets share the depth source's depth buffer, clears reach every
// target, and the screen texture's read-back.
#include <string>
#include <vector>

#include "code/value.h"
#include "gl_fixture.h"
#include "graphics_api/gr_screen_read.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/view.h"
#include "shader_test_support.h"

namespace gl_render_targets_test {

namespace {

using namespace shadertest;

// Output 0 is the vertex colour, output 1 its inverse (alpha kept).
const char* kTwoOutputsPixel = R"(#version 330 core
in vec4 v_colour;
layout(location = 0) out vec4 o_first;
layout(location = 1) out vec4 o_second;
void main() {
    o_first = v_colour;
    o_second = vec4(1.0 - v_colour.rgb, v_colour.a);
}
)";

// Each test starts one render target level above the screen, with the two-output shader loaded as
// shader 0 and blending off. Tests draw into the pair, pop the level, then read the textures back.
class GLRenderTargetsTest : public GLDeviceTest {
protected:
    // Tests split the targets at x = 8, so columns 4 and 12 sample the middle of each half.
    static constexpr int32_t kSize = 16;

    void SetUp() override {
        GLDeviceTest::SetUp();
        datafile::ShaderEntry entry = InvertEntry("sh_two_outputs");
        // The replacement pixel code declares no uniforms or constant buffers, so the invert
        // pair's descriptions of them must go too.
        entry.pixel->cbuffers.clear();
        entry.pixel->uniforms.clear();
        entry.pixel->code = kTwoOutputsPixel;
        image_ = Image({{entry}});
        std::string error;
        ASSERT_TRUE(Load(image_, &error)) << error;
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
        for (DeviceTexture*& t : targets_)
            t = GR_Texture_Create(kSize, kSize, 0, TEXTURE_CREATE_TARGET | TEXTURE_CREATE_DEPTH, 6);
        // Grey marks the screen texture before the push, so a draw that leaks through to it shows
        // up as a changed pixel.
        GR_D3D_Clear(0xFF404040u, 1.0f, 1);
        ASSERT_TRUE(GR_D3D_PushRenderTargets());
        // Without blending the targets hold the shader's outputs as written, alpha included.
        Set(RS_blendenable, 0);
    }
    void TearDown() override {
        // The levels are unwound before the textures are deleted, since a test that stops early
        // can leave them bound.
        Shader_SetCurrent(-1);
        while (GR_D3D_GetRenderTargetLevel() > 0) GR_D3D_PopRenderTargets();
        for (DeviceTexture* t : targets_) GR_Texture_Delete(t);
        Shader_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Both targets in slots 0 and 1, the view covering them.
    void BindBoth() {
        ASSERT_TRUE(GR_D3D_SetRenderTarget(0, targets_[0]));
        ASSERT_TRUE(GR_D3D_SetRenderTarget(1, targets_[1]));
        GR_Set_View_Area(0, 0, kSize, kSize, 0);
        GR_Set_Viewport(0, 0, kSize, kSize);
    }
    // Reads one texel. A failed read is reported and gives a marker value, so the test carries on
    // without dereferencing null.
    static uint32_t TargetPixel(const DeviceTexture* t, int32_t x, int32_t y) {
        auto block = GR_Texture_ReadRect(t, x, y, 1, 1);
        EXPECT_NE(block, nullptr);
        return block == nullptr ? 0xDEADBEEFu : *reinterpret_cast<const uint32_t*>(block.get());
    }
    ChunkImage image_;
    // Index equals the slot BindBoth uses; entry 0 is also the depth source.
    DeviceTexture* targets_[2] = {};
};

TEST_F(GLRenderTargetsTest, EachShaderOutputLandsInItsSlot) {
    BindBoth();
    GR_D3D_Clear(0xFF000000u, 1.0f, 3);
    Shader_SetCurrent(0);
    Rect(0, 0, 8, kSize, 0xFF3080C0u);
    Shader_SetCurrent(-1);
    // Anything still batched is submitted while both targets are bound.
    VertexBuilder_Flush();
    GR_D3D_PopRenderTargets();
    EXPECT_TRUE(Near(TargetPixel(targets_[0], 4, 8), 0xFF3080C0u)) << std::hex << TargetPixel(targets_[0], 4, 8);
    // Each colour channel is subtracted from FF: 30, 80, C0 become CF, 7F, 3F.
    EXPECT_TRUE(Near(TargetPixel(targets_[1], 4, 8), 0xFFCF7F3Fu)) << std::hex << TargetPixel(targets_[1], 4, 8);
    // The clear reached both targets; nothing was drawn on the right.
    EXPECT_EQ(TargetPixel(targets_[0], 12, 8), 0xFF000000u);
    EXPECT_EQ(TargetPixel(targets_[1], 12, 8), 0xFF000000u);
    EXPECT_EQ(At(Read(), 4, 8), 0xFF404040u) << "the screen texture below was not drawn into";
}

TEST_F(GLRenderTargetsTest, EveryTargetIsClearedAlsoWhenTheViewportCoversPartOfThem) {
    BindBoth();
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 1);
    GR_Set_Viewport(0, 0, 8, 8);  // a clear drawn as quads, one target at a time
    // Only the 8 x 8 corner may change: (4, 4) turns green while (12, 12) keeps the first clear's
    // red.
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 1);
    EXPECT_EQ(GR_D3D_GetRenderTarget(1), targets_[1]) << "the level is as it was";
    GR_D3D_PopRenderTargets();
    for (const DeviceTexture* t : targets_) {
        EXPECT_EQ(TargetPixel(t, 4, 4), 0xFF00FF00u);
        EXPECT_EQ(TargetPixel(t, 12, 12), 0xFF0000FFu);
    }
}

TEST_F(GLRenderTargetsTest, AllTargetsShareTheDepthSourcesDepthBuffer) {
    BindBoth();
    ASSERT_EQ(GR_D3D_GetDepthSource(), targets_[0]);
    GR_D3D_Clear(0xFF000000u, 1.0f, 3);
    Set(RS_ztestenable, 1);
    Set(RS_zwriteenable, 1);
    Set(RS_zfunc, 2);  // less
    Shader_SetCurrent(0);
    // The near quad goes first, so on the left only the depth test can stop the later far quad
    // from overwriting it.
    Rect(0, 0, 8, kSize, 0xFF0000FFu, -100.0f);        // near, left half
    Rect(0, 0, kSize, kSize, 0xFFFF0000u, 100.0f);     // far, everywhere
    Shader_SetCurrent(-1);
    VertexBuilder_Flush();
    Set(RS_ztestenable, 0);
    GR_D3D_PopRenderTargets();
    // The far quad lost to the near one's depth in both targets, and won on the right.
    const struct {
        // Column 4 lies under both quads, column 12 under the far one alone. Target 1 expects the
        // inverse, so 0xFF0000FF becomes 0xFFFFFF00.
        int32_t target, x;
        uint32_t expected;
    } cases[] = {{0, 4, 0xFF0000FFu}, {1, 4, 0xFFFFFF00u}, {0, 12, 0xFFFF0000u}, {1, 12, 0xFF00FFFFu}};
    for (const auto& c : cases) {
        const uint32_t got = TargetPixel(targets_[c.target], c.x, 4);
        EXPECT_TRUE(Near(got, c.expected)) << c.target << " at " << c.x << ": " << std::hex << got;
    }
}

TEST_F(GLRenderTargetsTest, ScreenPixelsAndRectanglesAreReadBack) {
    // Leaves the level pushed in SetUp, so the drawing and reads below use the screen texture.
    GR_D3D_PopRenderTargets();
    GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
    GR_Set_Viewport(0, 0, kWidth, kHeight);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    Rect(0, 0, 2, 2, 0x80336699u);
    RValue v;
    Value_InitReal(&v, -1.0);
    EXPECT_TRUE(GR_D3D_GetScreenPixel(1, 1, &v)) << "the read flushes the batch first";
    // The pixel comes back as an unsigned value, 2150852249; taken as a signed 32-bit number it
    // would be negative.
    EXPECT_EQ(v.real, double(0x80336699u));
    // Each pair lies just past one edge of the screen. The 5.0 set beforehand proves that a
    // refused read also writes zero.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {kWidth, 0}, {0, kHeight}}) {
        Value_SetReal(&v, 5.0);
        EXPECT_FALSE(GR_D3D_GetScreenPixel(x, y, &v)) << x << "," << y;
        EXPECT_EQ(v.real, 0.0);
    }
    int32_t format = 0;
    // The rectangle covers -1 to 1 on both axes, so its first row and first column are off the
    // screen and read as 0, leaving the 2 x 2 square in the other four places.
    auto block = GR_D3D_ReadScreenRect(-1, -1, 3, 3, &format);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(format, 6);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(block.get());
    EXPECT_EQ(std::vector<uint32_t>(px, px + 9),
              (std::vector<uint32_t>{0, 0, 0, 0, 0x80336699u, 0x80336699u, 0, 0x80336699u, 0x80336699u}));
    // A rectangle wholly off the screen yields no block, unlike the partly covered one above.
    EXPECT_EQ(GR_D3D_ReadScreenRect(kWidth, 0, 2, 2, &format), nullptr);
}

}  // namespace

}  // namespace gl_render_targets_test
