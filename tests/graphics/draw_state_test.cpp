// The drawing state: colour and alpha packing, the circle precision and its table, and
// the corner colours handed to quads.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/draw_state.h"

namespace draw_state_test {

namespace {

// Checks the global drawing state through its setters and getters, without a device. Colours hold
// red in the lowest byte, then green, then blue, and the stored alpha fills the top byte. The
// state outlives a test, so it is reset on both sides; the tests that expect opaque black or a
// precision of 24 at the start depend on that.
class DrawStateTest : public ::testing::Test {
protected:
    void SetUp() override { GR_ResetDrawColourState(); }
    void TearDown() override { GR_ResetDrawColourState(); }
};

TEST_F(DrawStateTest, AlphaIsTruncatedAndClampedAndRidesOnTheColour) {
    EXPECT_EQ(GR_Draw_Get_Colour(), 0xFF000000u) << "opaque black at start";
    const struct {
        // Alpha is scaled by 255 and cut, not rounded: 0.5 gives 127 from 127.5, and 0.999 gives
        // 254 from 254.7. Values outside 0 to 1 are clamped, and NAN is stored as 0.
        float alpha;
        int32_t stored;
    } cases[] = {{0.5f, 127}, {-1.0f, 0}, {2.0f, 255}, {0.999f, 254}, {NAN, 0}, {1.0f, 255}};
    GR_Draw_Set_Colour(0xAB123456);  // the top byte of a script colour is not kept
    for (const auto& c : cases) {
        GR_Draw_Set_Alpha(c.alpha);
        EXPECT_EQ(Draw_State().alpha, c.stored) << c.alpha;
        EXPECT_EQ(GR_Draw_Get_Colour(), (static_cast<uint32_t>(c.stored) << 24) | 0x123456u) << c.alpha;
        // The getter returns the stored byte over 255, so an alpha set to 0.5 reads back as about
        // 0.498.
        EXPECT_FLOAT_EQ(GR_Draw_Get_Alpha(), static_cast<float>(c.stored) / 255.0f);
    }
    GR_Draw_Set_Alpha(0.5f);
    GR_Draw_Set_Colour(0x00FF00);
    EXPECT_EQ(Draw_PackedColour(), 0x7F00FF00u) << "a new colour keeps the alpha";
}

TEST_F(DrawStateTest, CirclePrecisionIsAMultipleOfFourFromFourToSixtyFour) {
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 24);
    // The request is rounded down to a multiple of four, 30 to 28 and 63 to 60, and kept within 4
    // and 64.
    const struct {
        int32_t asked, got;
    } cases[] = {{3, 4}, {30, 28}, {65, 64}, {1000, 64}, {64, 64}, {-5, 4}, {8, 8}, {63, 60}};
    for (const auto& c : cases) {
        GR_Draw_Set_Circle_Precision(c.asked);
        const int32_t p = GR_Draw_Get_Circle_Precision();
        EXPECT_EQ(p, c.got) << c.asked;
        // The table closes the circle: the last entry is the first one again.
        EXPECT_NEAR(GR_Circle_Cos(p), 1.0f, 1e-6f) << c.asked;
        EXPECT_NEAR(GR_Circle_Sin(p), 0.0f, 1e-6f) << c.asked;
        // The index is exact because the precision is a multiple of four.
        EXPECT_NEAR(GR_Circle_Cos(p / 4), 0.0f, 1e-6f) << "a quarter turn";
        EXPECT_NEAR(GR_Circle_Sin(p / 4), 1.0f, 1e-6f);
    }
}

TEST_F(DrawStateTest, CornerColoursCarryTheCornerIdInTheLowBitsOfRedAndBlue) {
    const uint32_t* plain = GR_Get_Vertex_Colours(0xFFFFFF, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plain[i], 0xFFFFFFFFu) << i;
    Draw_State().cornerId = true;
    const uint32_t* white = GR_Get_Vertex_Colours(0xFFFFFF, 1.0f);
    // The low bit of red is set for corners 1 and 3, and that of blue for corners 2 and 3. White
    // already has both bits, so here they are cleared where the corner lacks them.
    const uint32_t expectedWhite[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(white[i], expectedWhite[i]) << i;
    // A changed alpha rebuilds the white block.
    const uint32_t* half = GR_Get_Vertex_Colours(0xFFFFFF, 0.5f);
    EXPECT_EQ(half[0], 0x7FFEFFFEu);
    EXPECT_EQ(half[3], 0x7FFFFFFFu);
    // Any other colour: the fourth corner has both bits set.
    const uint32_t* red = GR_Get_Vertex_Colours(0x0000FF, 1.0f);
    const uint32_t expectedRed[4] = {0xFF0000FEu, 0xFF0000FFu, 0xFF0100FEu, 0xFF0100FFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(red[i], expectedRed[i]) << i;
    Draw_State().cornerId = false;
    const uint32_t* plainRed = GR_Get_Vertex_Colours(0x0000FF, 2.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plainRed[i], 0xFF0000FFu) << i;
}

TEST_F(DrawStateTest, ColourPartsAndMakers) {
    EXPECT_EQ(GR_Colour_Get_Red(0x123456), 0x56);
    EXPECT_EQ(GR_Colour_Get_Green(0x123456), 0x34);
    EXPECT_EQ(GR_Colour_Get_Blue(0x123456), 0x12);
    // The parts are added without masking: 300 + 256 is 556, so the red overflow carries into
    // green. The byte version below cuts 300 to 0x2C first.
    EXPECT_EQ(GR_Make_Colour_RGB(300, 1, 0), 300 + 256) << "not masked";
    EXPECT_EQ(GR_Make_Colour_RGB_Bytes(300, 1, 0), 0x2C | 0x100);
}

}  // namespace

}  // namespace draw_state_test
