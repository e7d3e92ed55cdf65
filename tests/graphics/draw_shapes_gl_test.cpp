// Shapes and clears on the real GL device, read back pixel by pixel: which pixels the
// one-pixel offsets and the nudged edges cover, and the cleared colour.
#include <vector>

#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"

namespace draw_shapes_gl_test {

namespace {

class DrawShapesGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
    }
    void TearDown() override {
        GR_ResetDrawColourState();
        GLDeviceTest::TearDown();
    }
};

TEST_F(DrawShapesGLTest, ClearsPackTheScriptColourWithItsAlpha) {
    GR_Draw_Clear(0xFF000000u | 255u);
    EXPECT_EQ(At(Read(), 10, 10), 0xFF0000FFu);
    GR_Draw_Clear_Alpha(255, 0.0f);
    EXPECT_EQ(At(Read(), 63, 47), 0x000000FFu);
}

TEST_F(DrawShapesGLTest, AFilledRectangleCoversItsCornersPixelsInclusive) {
    GR_Draw_Clear(0xFF000000u);
    GR_Draw_Set_Colour(0x00FF00);
    GR_Draw_Rectangle(2, 3, 6, 8, false);  // pixels 2..6 by 3..8
    const auto p = Read();
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 8;
            EXPECT_EQ(At(p, x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(DrawShapesGLTest, AnOutlinedRectangleDrawsItsFourCornerPixelsAndNotItsInside) {
    GR_Draw_Clear(0xFF000000u);
    GR_Draw_Set_Colour(0xFFFFFF);
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    const auto p = Read();
    for (auto [x, y] : {std::pair{10, 10}, {21, 10}, {21, 21}, {10, 21}})
        EXPECT_EQ(At(p, x, y), 0xFFFFFFFFu) << x << "," << y;
    EXPECT_EQ(At(p, 15, 15), 0xFF000000u);
}

TEST_F(DrawShapesGLTest, AFilledCircleCoversItsCentreAndStaysInsideItsRadius) {
    GR_Draw_Clear(0xFF000000u);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Circle(31, 23, 10, false);  // centre (32, 24) after the offset
    const auto p = Read();
    int32_t covered = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 24.0f);
            if (At(p, x, y) == 0xFF0000FFu) {
                ++covered;
                EXPECT_LE(d, 10.01f) << x << "," << y;
            } else if (d < 9.5f) {
                ADD_FAILURE() << "hole at " << x << "," << y;
            }
        }
    }
    // A 24-gon of radius 10 has about 98.9% of the circle's area (314).
    EXPECT_NEAR(covered, 311, 8);
}

// A wide line of width 1 at y is the band one pixel high from y down: it lights row y, and a
// fractional y the row most of the band lies in (the later one at a half); drawn in two
// colours or one, across or down (a column likewise).
TEST_F(DrawShapesGLTest, AOnePixelWideLineLightsTheRowOrColumnItIsDrawnOn) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool twoColours;
        bool across;    // a row is lit (else a column)
        int32_t line;   // the row or column
        int32_t along;  // a pixel well inside the line's length
    };
    const Case cases[] = {
        {"across, two colours", 4, 10, 40, 10, true, true, 10, 20},
        {"across, two colours, at 20.25", 4, 20.25f, 40, 20.25f, true, true, 20, 20},
        {"across, at 30.75", 4, 30.75f, 40, 30.75f, false, true, 31, 20},
        {"down, two colours", 10, 4, 10, 40, true, false, 10, 20},
        {"down, at 30.25", 30.25f, 4, 30.25f, 40, false, false, 30, 20},
        // Half-way between two rows or columns: always the later one, whatever the target.
        {"across, at 12.5", 4, 12.5f, 40, 12.5f, true, true, 13, 20},
        {"down, at 12.5", 12.5f, 4, 12.5f, 40, false, false, 13, 20},
    };
    for (const Case& c : cases) {
        GR_Draw_Clear(0xFF000000u);
        GR_Draw_Set_Colour(0xFFFFFF);
        if (c.twoColours)
            GR_Draw_Line_Width_Colour(c.x1, c.y1, c.x2, c.y2, 1, 0xFFFFFF, 0xFFFFFF);
        else
            GR_Draw_Line_Width(c.x1, c.y1, c.x2, c.y2, 1);
        const auto p = Read();
        std::vector<int32_t> lit;
        for (int32_t i = 0; i < 48; ++i) {
            const uint32_t pixel = c.across ? At(p, c.along, i) : At(p, i, c.along);
            if (pixel != 0xFF000000u) lit.push_back(i);
        }
        EXPECT_EQ(lit, std::vector<int32_t>{c.line}) << c.what;
    }
}

}  // namespace

}  // namespace draw_shapes_gl_test
