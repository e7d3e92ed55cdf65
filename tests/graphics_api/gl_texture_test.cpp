// Device textures on the real GL device (llvmpipe): pages of every container drawn as
// textured quads, and read-backs; a texture made or written between draws leaves the one
// bound for drawing in place.
#include <vector>

#include "datafile/page_encoder.h"
#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/view.h"
#include "image/image_fixtures.h"

namespace gl_texture_test {

namespace {

class GLTextureTest : public GLDeviceTest {};

TEST_F(GLTextureTest, PagesOfEveryContainerDrawTheirCornerColours) {
    // 2 x 2 pages: red, green / blue, white; each texel drawn 8 x 8 pixels.
    const std::vector<uint32_t> px = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    // The same colours in the 16-bit layout (blue in the low nibble, alpha in the high one).
    const std::vector<uint16_t> px16 = {0xFF00, 0xF0F0, 0xF00F, 0xFFFF};
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
    } cases[] = {
        {"RAW 32", PageEncoder_Raw32(px.data(), 2, 2)},
        {"RAW 16", PageEncoder_Raw16(px16.data(), 2, 2)},
        {"PNG", Fixture_PngRgba(2, 2, px)},
        {"fioq", PageEncoder_Qoif(px.data(), 2, 2)},
        {"2zoq", PageEncoder_PackedQoif(px.data(), 2, 2)},
    };
    Set(RS_blendenable, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureInfo info;
        DeviceTexture* t = TexturePage_CreateDecoder(c.page.data(), c.page.size(), &info, false);
        ASSERT_NE(t, nullptr);
        GR_D3D_Clear(0xFF000000u, 1.0f, 1);
        Quad(t, 0, 0, 16, 16);
        const std::vector<uint32_t> p = Read();
        EXPECT_EQ(At(p, 3, 3), px[0]);
        EXPECT_EQ(At(p, 12, 3), px[1]);
        EXPECT_EQ(At(p, 3, 12), px[2]);
        EXPECT_EQ(At(p, 12, 12), px[3]);
        EXPECT_EQ(At(p, 20, 3), 0xFF000000u) << "nothing outside the quad";
        GR_Texture_Delete(t);
    }
}

TEST_F(GLTextureTest, BlockCompressedTexturesAreDecodedForTheDevice) {
    // Two 4 x 4 blocks side by side: BC1 red/blue halves with a transparent-black column in
    // the three-colour form; BC3 the same colours under alpha 0x33 and 0xFF.
    const std::vector<uint8_t> bc1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0,  // all red
                                      0x1F, 0x00, 0x00, 0xF8, 0xC0, 0xC0, 0xC0, 0xC0};  // blue, column 3 clear
    std::vector<uint8_t> bc3 = {0, 255, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    const std::vector<uint8_t> opaqueBlue = {255, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0};
    bc3.insert(bc3.end(), opaqueBlue.begin(), opaqueBlue.end());
    struct Case {
        const char* name;
        int32_t format;
        const std::vector<uint8_t>& data;
        uint32_t left, right, rightLastColumn;
    } cases[] = {
        {"BC1", 1, bc1, 0xFF0000FFu, 0xFFFF0000u, 0x00000000u},
        {"BC3", 5, bc3, 0x330000FFu, 0xFFFF0000u, 0xFFFF0000u},
    };
    Set(RS_blendenable, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTexture* t = GR_Texture_Create(8, 4, 0, 0, c.format);
        EXPECT_FALSE(Graphics_CopySurface(t, 4, 4, c.data.data(), c.data.size(), c.format))
            << "blocks are copied whole";
        ASSERT_TRUE(Graphics_CopySurface(t, 8, 4, c.data.data(), c.data.size(), c.format));
        GR_D3D_Clear(0xFF00FF00u, 1.0f, 1);
        Quad(t, 0, 0, 32, 16);  // each texel 4 x 4 pixels
        const std::vector<uint32_t> p = Read();
        EXPECT_EQ(At(p, 2, 2), c.left);
        EXPECT_EQ(At(p, 18, 14), c.right);
        EXPECT_EQ(At(p, 30, 2), c.rightLastColumn);
        EXPECT_EQ(At(p, 40, 2), 0xFF00FF00u) << "nothing outside the quad";
        EXPECT_EQ(GR_Texture_ReadRect(t, 0, 0, 4, 4), nullptr) << "no pixels of its own format to give back";
        GR_Texture_Delete(t);
    }
}

TEST_F(GLTextureTest, ReadBackOffTheTopLeftHasZeroRowsAndColumns) {
    std::vector<uint32_t> px(16);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i + 1);
    TextureInfo info;
    DeviceTexture* t =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, 4, 4, &info);
    auto block = GR_Texture_ReadRect(t, -2, -2, 4, 4);
    ASSERT_NE(block, nullptr);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(block.get());
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, px[0], px[1], 0, 0, px[4], px[5]};
    EXPECT_EQ(std::vector<uint32_t>(out, out + 16), expected);
    EXPECT_EQ(GR_Texture_ReadRect(t, 4, 0, 2, 2), nullptr) << "wholly off the texture";
    GR_Texture_Delete(t);
}

TEST_F(GLTextureTest, RectanglesAreWrittenAndUploadedClippedToTheTexture) {
    std::vector<uint32_t> px(16, 0xFF000000u);
    TextureInfo info;
    DeviceTexture* t =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, 4, 4, &info);
    ASSERT_TRUE(SetupD3DTexture(t));
    // A 3 x 2 block at (2, -1): only its bottom row's first two pixels land, at (2, 0) and (3, 0).
    const std::vector<uint32_t> block = {1, 2, 3, 0xFF0000FFu, 0xFF00FF00u, 6};
    GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(block.data()), t, 2, -1, 3, 2);
    // The CPU copy changes, then one rectangle of it goes to the device.
    auto* cpu = reinterpret_cast<uint32_t*>(t->pixels.get());
    cpu[1 * 4 + 1] = 0xFFFF0000u;
    cpu[3 * 4 + 3] = 0xFFFFFFFFu;  // outside the uploaded rectangle: stays black on the device
    EXPECT_TRUE(GR_Texture_UploadRect(t, 0, 1, 2, 2));
    auto back = GR_Texture_ReadRect(t, 0, 0, 4, 4);
    ASSERT_NE(back, nullptr);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(back.get());
    EXPECT_EQ(out[2], 0xFF0000FFu);
    EXPECT_EQ(out[3], 0xFF00FF00u);
    EXPECT_EQ(out[1 * 4 + 1], 0xFFFF0000u);
    EXPECT_EQ(out[3 * 4 + 3], 0xFF000000u);
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_FALSE(GR_Texture_UploadRect(nullptr, 0, 0, 1, 1));
    GR_Texture_Delete(t);
}

// Making a texture, or writing into one, binds it on the active unit; the drawing state still
// holds the texture it bound there last, so a draw of that texture right after must sample it
// and not the one just made or written.
TEST_F(GLTextureTest, ATextureMadeOrWrittenBetweenDrawsLeavesTheBoundTextureInPlace) {
    const std::vector<uint32_t> red(4, 0xFF0000FFu), green(4, 0xFF00FF00u);
    TextureInfo info;
    DeviceTexture* drawn =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(red.data()), red.size() * 4, 2, 2, &info);
    ASSERT_TRUE(SetupD3DTexture(drawn));
    Set(RS_blendenable, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    Quad(drawn, 0, 0, 8, 8);
    VertexBuilder_Flush();
    DeviceTexture* made =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(green.data()), green.size() * 4, 2, 2, &info);
    ASSERT_TRUE(SetupD3DTexture(made));
    Quad(drawn, 16, 0, 24, 8);
    VertexBuilder_Flush();
    GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(green.data()), made, 0, 0, 2, 2);
    Quad(drawn, 32, 0, 40, 8);
    const std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(At(p, 20, 4), 0xFF0000FFu) << "drawn after a texture was made";
    EXPECT_EQ(At(p, 36, 4), 0xFF0000FFu) << "drawn after a texture was written";
    GR_Texture_Delete(made);
    GR_Texture_Delete(drawn);
}

TEST_F(GLTextureTest, DrawCopyPutsASourceRectangleIntoTheTargetAndRestoresTheView) {
    std::vector<uint32_t> px(16);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i + 1) * 0x10;
    TextureInfo info;
    DeviceTexture* source =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, 4, 4, &info);
    DeviceTexture* target = GR_Texture_Create(8, 8, 0, TEXTURE_CREATE_TARGET, 6);
    Set(RS_blendenable, 0);
    float view[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, view);
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    // As a surface made current does: the viewport covers the target.
    GR_Set_Viewport(0, 0, 8, 8);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    GR_Texture_DrawCopy(target, 5, 6, source, 1, 2, 2, 2);
    ASSERT_TRUE(GR_D3D_PopRenderTargets());
    GR_Set_Viewport(0, 0, kWidth, kHeight);
    float after[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, after);
    EXPECT_EQ(std::vector<float>(view, view + 16), std::vector<float>(after, after + 16));
    auto back = GR_Texture_ReadRect(target, 5, 6, 3, 2);
    ASSERT_NE(back, nullptr);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(back.get());
    EXPECT_EQ(out[0], px[2 * 4 + 1]);
    EXPECT_EQ(out[1], px[2 * 4 + 2]);
    EXPECT_EQ(out[3], px[3 * 4 + 1]);
    EXPECT_EQ(out[2], 0xFF000000u) << "nothing past the copied width";
    GR_Texture_Delete(target);
    GR_Texture_Delete(source);
}

TEST_F(GLTextureTest, TheSizeLimitIsTheDevicesOwn) {
    const int32_t limit = GR_D3D_MaxTextureSize();
    EXPECT_EQ(limit, std::min(GR_D3D_Device()->MaxTextureSize(), kDeviceMaxTextureSize));
    EXPECT_GE(limit, 2048);
}

TEST_F(GLTextureTest, ATextureThatAllowsMipmapsIsDrawnSmallFromItsChain) {
    // 4 x 4: white in the middle 2 x 2, clear black around. Drawn into one pixel, the
    // chain's last level (the average, a quarter white) shows; without a chain the middle
    // of the first level does.
    std::vector<uint32_t> px(16, 0xFF000000u);
    for (int i : {5, 6, 9, 10}) px[size_t(i)] = 0xFFFFFFFFu;
    Set(RS_blendenable, 0);
    struct Case {
        uint32_t flags;
        bool mips;
        int grey;
    } cases[] = {{TEXTURE_CREATE_MIPMAPS, true, 63}, {0, false, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        DeviceTexture* t = GR_Texture_Create(4, 4, 0, c.flags, 6);
        ASSERT_TRUE(
            Graphics_CopySurface(t, 4, 4, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, 6));
        GR_D3D_Clear(0xFF0000FFu, 1.0f, 1);
        Quad(t, 10, 10, 11, 11);
        const uint32_t pixel = At(Read(), 10, 10);
        EXPECT_EQ(t->deviceHasMips, c.mips);
        EXPECT_NEAR(Channel(pixel, 0), c.grey, 1);
        EXPECT_NEAR(Channel(pixel, 2), c.grey, 1);
        // Asked for no chain, the texture is made again without one.
        ASSERT_TRUE(GR_Texture_Prepare(t, false, MIP_MODE_OFF));
        EXPECT_FALSE(t->deviceHasMips);
        ASSERT_TRUE(GR_Texture_Prepare(t, false, MIP_MODE_ON));
        EXPECT_TRUE(t->deviceHasMips) << "mode on makes a chain whatever the texture allows";
        GR_Texture_Delete(t);
    }
}

TEST_F(GLTextureTest, AMultisampledTargetIsResolvedWhenReadWithSmoothEdges) {
    ASSERT_GT(GR_D3D_MultisampleSupport() & 4, 0) << "the device offers 4 samples";
    GR_D3D_SetMultisample(4);
    DeviceTexture* target = GR_Texture_Create(8, 8, 0, TEXTURE_CREATE_TARGET, 6);
    Set(RS_blendenable, 0);
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    GR_Set_Viewport(0, 0, 8, 8);
    GR_Set_View_Area(0, 0, 8, 8, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    // A white triangle below the diagonal from (0, 0) to (8, 8).
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0, 0xFFFFFFFFu};
    v[1] = {8, 8, 0, 0xFFFFFFFFu};
    v[2] = {0, 8, 0, 0xFFFFFFFFu};
    ASSERT_TRUE(GR_D3D_PopRenderTargets());
    GR_Set_Viewport(0, 0, kWidth, kHeight);
    GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
    EXPECT_TRUE(target->multisampled);
    EXPECT_TRUE(target->needsResolve);
    auto back = GR_Texture_ReadRect(target, 0, 0, 8, 8);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(target->needsResolve);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(back.get());
    EXPECT_EQ(out[7 * 8 + 0], 0xFFFFFFFFu) << "inside";
    EXPECT_EQ(out[0 * 8 + 7], 0xFF000000u) << "outside";
    // A pixel the diagonal cuts through is partly covered: neither colour.
    const int edge = Channel(out[3 * 8 + 3], 0);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    GR_Texture_Delete(target);
    GR_D3D_SetMultisample(0);
}

TEST_F(GLTextureTest, TexturesOfEveryDeviceFormatKeepTheirTexels) {
    // 3 x 2 texels (an odd row length) of each format, read back byte for byte.
    auto floats = [](std::vector<float> v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    auto halves = [](std::vector<uint16_t> v) {
        std::vector<uint8_t> b(v.size() * 2);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    auto bytes = [](size_t n) {
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 37 + 11);
        return b;
    };
    const std::vector<uint16_t> h = {0x3C00, 0xC000, 0x3800,
                                     0x0000, 0x7BFF, 0x3555};  // 1, -2, 0.5, 0, max, 1/3
    std::vector<uint16_t> h4;
    for (int i = 0; i < 4; ++i) h4.insert(h4.end(), h.begin(), h.end());
    std::vector<float> f4;
    for (int i = 0; i < 24; ++i) f4.push_back(float(i) * 0.25f - 3.0f);
    struct Case {
        int32_t format;
        std::vector<uint8_t> texels;
    } cases[] = {
        {11, bytes(12)},
        {12, bytes(6)},
        {13, bytes(12)},
        {9, halves(h)},
        {10, floats({1.5f, -2.0f, 0.0f, 1e6f, 0.125f, -0.5f})},
        {14, halves(h4)},
        {15, floats(f4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_TRUE(GR_Texture_FormatSupported(c.format));
        DeviceTexture* t = GR_Texture_Create(3, 2, 0, 0, c.format);
        ASSERT_TRUE(Graphics_CopySurface(t, 3, 2, c.texels.data(), c.texels.size(), c.format));
        ASSERT_TRUE(SetupD3DTexture(t));
        auto back = GR_Texture_ReadRect(t, 0, 0, 3, 2);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(back.get(), back.get() + c.texels.size()), c.texels);
        GR_Texture_Delete(t);
    }
    for (int32_t format : {1, 5, 7, 8, 16}) EXPECT_FALSE(GR_Texture_FormatSupported(format)) << format;

    // A single-float render target holds the red channel of what is drawn into it.
    DeviceTexture* target = GR_Texture_Create(4, 4, 0, TEXTURE_CREATE_TARGET, 10);
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, target));
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 1);
    ASSERT_TRUE(GR_D3D_PopRenderTargets());
    auto red = GR_Texture_ReadRect(target, 1, 1, 1, 1);
    ASSERT_NE(red, nullptr);
    float value = 0;
    std::memcpy(&value, red.get(), 4);
    EXPECT_EQ(value, 1.0f);
    GR_Texture_Delete(target);
}

}  // namespace

}  // namespace gl_texture_test
