// The circle picture of a sprite on the real GL device: one 64 x 64 frame, a filled circle
// of radius 32 in the drawing colour with transparent corners, the surface it was drawn on
// freed and the render target given back; refusals for a missing sprite and for no device.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "sprite/sprite.h"
#include "sprite/sprite_circle_image.h"

namespace sprite_circle_image_gl_test {

namespace {

class SpriteCircleImageGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_Surface_Reset();
        GR_ResetDrawColourState();
        Sprite_ResetTable();
    }
    void TearDown() override {
        Sprite_ResetTable();
        GR_ResetDrawColourState();
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
};

TEST_F(SpriteCircleImageGLTest, OneFrameOfAFilledCircleInTheDrawingColour) {
    const int32_t index = Sprite_AddEmpty();
    GR_Draw_Set_Colour(0x3020C0);  // 0xBBGGRR
    const int32_t surfacesBefore = GR_Surface_Count();
    ASSERT_EQ(Sprite_MakeCircleImage(index), index);
    EXPECT_EQ(GR_Surface_Count(), surfacesBefore) << "the drawing surface is freed";
    EXPECT_EQ(GR_Surface_Get_Target(), -1) << "the frame's own target again";

    const CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frameCount, 1);
    EXPECT_EQ(sprite->width, 64);
    EXPECT_EQ(sprite->height, 64);
    ASSERT_EQ(sprite->frameBitmaps.size(), 1u);
    const CBitmap32& frame = sprite->frameBitmaps[0];
    ASSERT_EQ(frame.GetWidth(), 64);
    const uint32_t* pixels = frame.GetPixels();
    const auto at = [pixels](int32_t x, int32_t y) { return pixels[y * 64 + x]; };
    constexpr uint32_t kOpaque = 0xFF3020C0u;  // 0xAABBGGRR
    struct Point {
        int32_t x, y;
        bool inside;
    };
    // Well inside or well outside the circle (its edge pixels depend on rasterising).
    const Point points[] = {{32, 32, true},  {4, 32, true},  {59, 32, true}, {32, 4, true},
                            {32, 59, true},  {12, 12, true}, {0, 0, false},  {63, 0, false},
                            {0, 63, false},  {63, 63, false}, {5, 5, false}, {58, 58, false}};
    for (const Point& p : points) {
        if (p.inside) {
            EXPECT_EQ(at(p.x, p.y), kOpaque) << p.x << "," << p.y;
        } else {
            EXPECT_EQ(at(p.x, p.y) >> 24, 0u) << p.x << "," << p.y << " is transparent";
        }
    }
    // The covered area is about pi x 32 x 32 pixels.
    int32_t covered = 0;
    for (int32_t i = 0; i < 64 * 64; ++i) covered += (pixels[i] >> 24) != 0;
    EXPECT_NEAR(covered, 3.14159 * 32 * 32, 200);
}

TEST_F(SpriteCircleImageGLTest, AMissingSpriteIsRefusedAndNothingIsLeftBehind) {
    const int32_t surfacesBefore = GR_Surface_Count();
    EXPECT_EQ(Sprite_MakeCircleImage(42), -1);
    EXPECT_EQ(Sprite_MakeCircleImage(-1), -1);
    EXPECT_EQ(GR_Surface_Count(), surfacesBefore);
}

}  // namespace

TEST(SpriteCircleImageTest, WithoutADeviceTheSpriteStaysAsItWas) {
    Sprite_ResetTable();
    const int32_t index = Sprite_AddEmpty();
    EXPECT_EQ(Sprite_MakeCircleImage(index), -1);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    Sprite_ResetTable();
}

}  // namespace sprite_circle_image_gl_test
