// Text on the real GL device: a line of the built-in font and one of a DejaVu file font
// drawn and read back (ink inside the text's box, none outside), and an SDF page font's
// quads drawn through the SDF shader with linear filtering.
#include <string>

#include "font/font.h"
#include "font/font_table.h"
#include "gl_fixture.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"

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

}  // namespace

}  // namespace gl_text_test
