// The real GL device on llvmpipe: clears, the matrix convention, the view mapping and
// the viewport, read back from the screen texture.
#include <cmath>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/matrix.h"
#include "graphics_api/view.h"

namespace gl_device_test {

namespace {

TEST_F(GLDeviceTest, ClearFillsTheTargetWithTheColourBytesRedFirst) {
    GR_D3D_Clear(0xFF336699u, 1.0f, 7);
    const auto p = Read();
    EXPECT_EQ(At(p, 0, 0), 0xFF336699u);
    EXPECT_EQ(At(p, kWidth - 1, kHeight - 1), 0xFF336699u);
}

TEST_F(GLDeviceTest, TheDefaultViewMapsRoomOriginToTheTopLeftPixel) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    Rect(0, 0, 4, 4, 0xFF0000FFu);  // opaque red in the top-left corner only
    const auto p = Read();
    EXPECT_EQ(At(p, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(p, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(At(p, 4, 4), 0xFF000000u);
    EXPECT_EQ(At(p, 0, kHeight - 1), 0xFF000000u) << "row 0 of the read-back is the top";
}

TEST_F(GLDeviceTest, AWorldTranslationInRowThreeMovesTheQuad) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    float world[16];
    Matrix_Identity(world);
    world[12] = 20.0f;  // row vectors: translation is row 3
    world[13] = 10.0f;
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    Rect(0, 0, 4, 4, 0xFF00FF00u);
    const auto p = Read();
    EXPECT_EQ(At(p, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(p, 21, 11), 0xFF00FF00u);
    EXPECT_EQ(At(p, 23, 13), 0xFF00FF00u);
    EXPECT_EQ(At(p, 24, 14), 0xFF000000u);
}

TEST_F(GLDeviceTest, AViewTurnedNinetyDegreesRotatesAboutItsCentre) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    GR_Set_View_Area(0, 0, kWidth, kHeight, 90);
    // The room's top-left corner region, seen through a view turned 90 degrees about the
    // centre (32, 24), appears on a different side than unturned.
    Rect(28, 0, 36, 4, 0xFFFFFFFFu);  // a strip at the top centre of the room
    const auto p = Read();
    EXPECT_EQ(At(p, 32, 1), 0xFF000000u) << "no longer at the top";
    const bool left = At(p, 9, 24) == 0xFFFFFFFFu, right = At(p, 54, 24) == 0xFFFFFFFFu;
    EXPECT_NE(left, right) << "the strip is on exactly one side";
}

TEST_F(GLDeviceTest, NothingIsDrawnOutsideTheViewport) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    GR_Set_Viewport(8, 8, 16, 16);
    GR_Set_View_Area(0, 0, 16, 16, 0);
    Rect(-100, -100, 100, 100, 0xFFFFFFFFu);
    const auto p = Read();
    EXPECT_EQ(At(p, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 23, 23), 0xFFFFFFFFu);
    for (auto [x, y] : {std::pair{7, 8}, {8, 7}, {24, 23}, {23, 24}, {0, 0}, {63, 47}}) {
        EXPECT_EQ(At(p, x, y), 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GLDeviceTest, AClearWithAPartialViewportOnlyClearsTheViewport) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    GR_Set_Viewport(0, 0, 10, 10);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 1);
    const auto p = Read();
    EXPECT_EQ(At(p, 9, 9), 0xFF0000FFu) << "the same colour a device clear gives";
    EXPECT_EQ(At(p, 10, 10), 0xFF000000u);
}

// A render target made in the middle of a frame (a surface created while drawing) leaves the
// drawing in the target it was going to.
TEST_F(GLDeviceTest, MakingARenderTargetMidFrameKeepsTheCurrentTarget) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    Rect(0, 0, 10, 10, 0xFF00FF00u);
    Read();
    DeviceTexture* made = GR_Texture_Create(8, 8, 0, TEXTURE_CREATE_TARGET, 6);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(GR_Texture_Prepare(made, true, MIP_MODE_ANY));  // made on the device now
    Rect(20, 20, 30, 30, 0xFF00FF00u);
    const auto p = Read();
    EXPECT_EQ(At(p, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(At(p, 25, 25), 0xFF00FF00u);
    GR_Texture_Delete(made);
}

}  // namespace

}  // namespace gl_device_test
