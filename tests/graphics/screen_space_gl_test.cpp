// Screen-space drawing: whatever the room's view, a rectangle drawn between the two calls
// lands on the window pixels it names, the debug font's page is bound meanwhile, and the
// view, the depth test and the empty texture stage come back after.
#include "debug/debug_overlay.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/screen_space.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/view.h"

namespace screen_space_gl_test {

namespace {

TEST_F(GLDeviceTest, ScreenSpaceDrawsInWindowPixelsWhateverTheView) {
    GR_ResetDrawColourState();
    GR_Set_View_Area(100, 100, 32, 24, 30);  // a zoomed, turned room view
    Set(RS_ztestenable, 1);
    float view[16], projection[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, projection);

    GR_Draw_Clear(0xFF000000u);
    ScreenSpace_Begin();
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_ztestenable), 0);
    // The debug font's page is bound for screen-space text.
    ASSERT_NE(Debug_FontTexture(), nullptr);
    EXPECT_EQ(GR_D3D_GetStageTexture(Shader_BaseTextureStage()), Debug_FontTexture());
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(10, 20, 19, 29, false);  // pixels 10..19 by 20..29
    ScreenSpace_End();
    EXPECT_EQ(GR_D3D_GetStageTexture(Shader_BaseTextureStage()), nullptr);
    const auto p = Read();
    for (auto [x, y, want] : {std::tuple{10, 20, 0xFF0000FFu},
                              {19, 29, 0xFF0000FFu},
                              {9, 20, 0xFF000000u},
                              {20, 29, 0xFF000000u},
                              {10, 30, 0xFF000000u}})
        EXPECT_EQ(At(p, x, y), want) << x << "," << y;

    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_ztestenable), 1);
    float after[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], view[i]) << i;
    GR_D3D_GetMatrix(MATRIX_PROJECTION, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << i;
}

}  // namespace

}  // namespace screen_space_gl_test
