// Text on the real GL device: a line of the built-in font and one of a DejaVu file font
// drawn and read back (ink inside the text's box, none outside), a file font's new glyphs
// reaching its one cache texture as cell updates, and an SDF page font's quads drawn
// through the SDF shader with linear filtering.
#include <cstring>
#include <string>

#include "font/font.h"
#include "font/font_table.h"
#include "font/glyph_cache.h"
#include "gl_fixture.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"

namespace gl_text_test {

namespace {

class GLTextTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Font_InitFreeType();
        // Text in white at full alpha on the black frame (the draw colour starts black).
        GR_Draw_Set_Colour(0xFFFFFF);
        GR_Draw_Set_Alpha(1.0f);
    }
    void TearDown() override {
        Font_Shutdown();
        GLDeviceTest::TearDown();
    }
    // Pixels whose red channel is above 128 inside and outside a rectangle.
    static std::pair<int, int> Ink(const std::vector<uint32_t>& p, int x0, int y0, int x1, int y1) {
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (Channel(At(p, x, y), 0) <= 128) continue;
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside) += 1;
            }
        }
        return {inside, outside};
    }
    // DejaVu Sans at 14 made current, and the cache texture of its glyphs; null when the
    // font did not load or has no cache texture.
    static DeviceTexture* CurrentFileFontCache() {
        const int32_t id = Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127);
        if (id < 0) return nullptr;
        Font_SetCurrent(id);
        const CFontKW* font = GR_Text_SelectFont();
        return font != nullptr && font->HasGlyphCache() ? font->cache->texture : nullptr;
    }
};

TEST_F(GLTextTest, TheBuiltInFontDrawsInkOnlyInsideItsLine) {
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    Font_SetCurrent(-1);
    CFontKW* font = GR_Text_SelectFont();
    ASSERT_NE(font, nullptr);
    GR_Draw_Set_Colour(0xFFFFFF);
    GR_Text_Draw(4, 10, "Hi#", -1, -1);
    const int32_t w = GR_Text_Width("Hi#", -1, -1), h = GR_Text_Height("Hi#", -1, -1);
    const auto [inside, outside] = Ink(Read(), 3, 9, 4 + w + 1, 10 + h + 1);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // Text leaves the draw state as it was; the glyph colour follows the draw colour.
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    GR_Draw_Set_Colour(0x0000FF);  // red
    GR_Text_Draw(4, 10, "H", -1, -1);
    int red = 0, green = 0;
    for (uint32_t p : Read()) red += Channel(p, 0) > 128, green += Channel(p, 1) > 128;
    GR_Draw_Set_Colour(0xFFFFFF);
    EXPECT_GT(red, 10);
    EXPECT_EQ(green, 0);
}

TEST_F(GLTextTest, AFileFontDrawsItsCachedGlyphs) {
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    const int32_t id = Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127);
    ASSERT_GE(id, 0);
    Font_SetCurrent(id);
    GR_Text_Draw(2, 20, "Ag", -1, -1);
    const int32_t w = GR_Text_Width("Ag", -1, -1), h = GR_Text_Height("Ag", -1, -1);
    const auto [inside, outside] = Ink(Read(), 1, 19, 2 + w + 2, 20 + h + 2);
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

// Glyphs rendered between draws, also while text of the font is still batched, go into the
// cache texture the device already holds: the device texture stays the same one and ends up
// holding exactly the CPU copy (its blank rows given their fill), and the frame is the one a
// texture made afresh from the CPU copy draws.
TEST_F(GLTextTest, NewGlyphsReachTheFontsOneCacheTextureAsCellUpdates) {
    const DeviceTexture* texture = CurrentFileFontCache();
    ASSERT_NE(texture, nullptr);
    auto draw = [] {
        Rect(0, 0, kWidth, kHeight, 0xFF000000u);
        GR_Text_Draw(2, 4, "Ab", -1, -1);
        GR_Text_Draw(2, 24, "cD", -1, -1);  // new glyphs while "Ab" is batched
        return Read();
    };
    GR_Text_Draw(2, 4, "A", -1, -1);
    VertexBuilder_Flush();
    const GpuHandle handle = texture->handle;
    ASSERT_NE(handle, 0u);
    const std::vector<uint32_t> frame = draw();
    EXPECT_EQ(texture->handle, handle) << "no new device texture for new glyphs";
    const int32_t side = texture->width;
    std::vector<uint32_t> device(size_t(side) * size_t(side));
    ASSERT_EQ(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, side, side, device.data()), HR_S_OK);
    // Rows no cell reached hold the cache's fill in value only: given it, the copy is whole.
    EXPECT_FALSE(texture->blankRows.empty()) << "rows without cells take no memory";
    GR_Texture_FillRows(texture, 0, side);
    EXPECT_EQ(std::memcmp(device.data(), texture->pixels.get(), device.size() * 4), 0)
        << "the device texture holds the CPU copy";
    GR_Texture_Flush(texture);
    EXPECT_EQ(draw(), frame);
}

// A file font's cache texture holds white texels only, so the device keeps their alpha alone
// (a quarter of the memory): text drawn from it, point-sampled and filtered, upright and
// scaled and turned, in a colour over a coloured ground, is pixel for pixel the text drawn
// from the same cache held as 8-bit RGBA, and the device texture reads back as RGBA.
TEST_F(GLTextTest, AFileFontsCacheKeptAsAlphaDrawsAsOneKeptAsRgba) {
    DeviceTexture* texture = CurrentFileFontCache();
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->flags & DEVICE_TEXTURE_WHITE, 0u);
    auto draw = [] {
        std::vector<uint32_t> frames;
        for (const bool filtered : {false, true}) {
            GR_Set_Texture_Interpolation(filtered);
            Rect(0, 0, kWidth, kHeight, 0xFF306090u);
            GR_Draw_Set_Colour(0x40C0FF);
            GR_Text_Draw(2, 2, "Ag%", -1, -1);
            GR_Text_Draw_Transformed(6, 18, "Wy", -1, -1, 1.7f, 1.3f, 23.0f);
            GR_Text_Draw_Transformed(40, 30, "q", -1, -1, 0.6f, 0.8f, -8.0f);
            const std::vector<uint32_t> frame = Read();
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
        GR_Set_Texture_Interpolation(false);
        GR_Draw_Set_Colour(0xFFFFFF);
        return frames;
    };
    const std::vector<uint32_t> alphaOnly = draw();
    const int32_t side = texture->width;
    std::vector<uint32_t> device(size_t(side) * size_t(side));
    ASSERT_EQ(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, side, side, device.data()), HR_S_OK);
    GR_Texture_FillRows(texture, 0, side);
    EXPECT_EQ(std::memcmp(device.data(), texture->pixels.get(), device.size() * 4), 0)
        << "read back as the RGBA CPU copy";
    // The same cache made again as an ordinary RGBA texture.
    texture->flags &= ~DEVICE_TEXTURE_WHITE;
    GR_Texture_Flush(texture);
    const std::vector<uint32_t> rgba = draw();
    ASSERT_EQ(alphaOnly.size(), rgba.size());
    EXPECT_EQ(alphaOnly, rgba);
    int inked = 0;
    for (uint32_t p : rgba) inked += p != 0xFF306090u;
    EXPECT_GT(inked, 100) << "the text reached the frames";
}

}  // namespace

}  // namespace gl_text_test
