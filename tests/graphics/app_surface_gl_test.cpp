// The application surface drawn into the window: stretched, or letterboxed with its own
// aspect ratio (bars left as the window was cleared), and the rectangle it was drawn into.
#include "graphics/app_surface.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"

namespace app_surface_gl_test {

namespace {

TEST(AppSurfaceFit, KeepingTheAspectCentresTheSurfaceInTheTarget) {
    const struct {
        int32_t sw, sh, x, y, w, h;
        bool keep;
        AppSurfaceRect want;
    } cases[] = {
        {32, 32, 0, 0, 64, 48, true, {8, 0, 56, 48}},         // wider target: bars left and right
        {64, 32, 0, 0, 64, 48, true, {0, 8, 64, 40}},         // taller target: bars above and below
        {64, 48, 10, 20, 128, 96, true, {10, 20, 138, 116}},  // same aspect: the whole target
        {32, 32, 0, 0, 64, 48, false, {0, 0, 64, 48}},        // stretched
        {0, 32, 0, 0, 64, 48, true, {0, 0, 64, 48}},          // no size to keep
    };
    for (const auto& c : cases) {
        const AppSurfaceRect r = AppSurface_FitRect(c.sw, c.sh, c.x, c.y, c.w, c.h, c.keep);
        EXPECT_EQ(r.left, c.want.left) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.top, c.want.top) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.right, c.want.right) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.sw << "x" << c.sh;
    }
}

class AppSurfaceGLTest : public GLDeviceTest {
protected:
    void TearDown() override {
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
};

TEST_F(AppSurfaceGLTest, ASquareSurfaceIsLetterboxedIntoTheWideWindow) {
    const int32_t s = GR_Surface_Create(32, 32, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(s));
    GR_Draw_Clear(0xFF0000FFu);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    GR_Draw_Clear(0xFF000000u);
    AppSurface_DrawToWindow(s, 0, 0, kWidth, kHeight, true, true);
    const auto p = Read();
    for (auto [x, y, want] : {std::tuple{7, 20, 0xFF000000u},
                              {8, 0, 0xFF0000FFu},
                              {55, 47, 0xFF0000FFu},
                              {56, 20, 0xFF000000u},
                              {32, 24, 0xFF0000FFu}})
        EXPECT_EQ(At(p, x, y), want) << x << "," << y;
    const AppSurfaceRect r = AppSurface_GetDrawRect();
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.right, 56);
    // Stretched, it covers the window.
    AppSurface_DrawToWindow(s, 0, 0, kWidth, kHeight, false, true);
    EXPECT_EQ(At(Read(), 2, 20), 0xFF0000FFu);
}

}  // namespace

}  // namespace app_surface_gl_test
