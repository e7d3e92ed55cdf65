// Where the picture lands in the window (letterboxing) and the GUI view: sizes, scales,
// offsets, the GUI rectangle and window-to-GUI mapping.
#include <gtest/gtest.h>

#include "graphics/app_surface_rect.h"
#include "graphics/draw_gui.h"

namespace draw_gui_test {

namespace {

// Fitting 1280 x 720 into a 1280 x 1024 window keeps the full width and leaves (1024 - 720) / 2 =
// 152 pixels above and below; a 1920 x 720 window leaves (1920 - 1280) / 2 = 320 on each side.
// With either flag off, or a surface size of zero, the rectangle is the whole window and both
// offsets are 0.
TEST(AppSurfaceRectTest, ThePictureKeepsItsAspectBetweenBarsOnlyWhenAskedAndOn) {
    const struct {
        AppSurfaceLayout layout;
        AppSurfaceRect rect;
        float ox, oy;
    } cases[] = {
        {{1280, 720, 1280, 1024, true, true}, {0, 152, 1280, 872}, 0, 152},
        {{1280, 720, 1920, 720, true, true}, {320, 0, 1600, 720}, 320, 0},
        {{1280, 720, 1280, 720, true, true}, {0, 0, 1280, 720}, 0, 0},
        {{1280, 720, 1280, 1024, false, true}, {0, 0, 1280, 1024}, 0, 0},
        {{1280, 720, 1280, 1024, true, false}, {0, 0, 1280, 1024}, 0, 0},
        {{0, 0, 800, 600, true, true}, {0, 0, 800, 600}, 0, 0},  // no surface size yet
    };
    for (const auto& c : cases) {
        const AppSurfaceRect r = AppSurface_GetDrawRect(c.layout);
        EXPECT_EQ(r.left, c.rect.left) << c.layout.windowWidth << "x" << c.layout.windowHeight;
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        // Starting from -1 shows that an expected 0 was really written by the call.
        float ox = -1, oy = -1;
        AppSurface_LetterboxOffset(c.layout, &ox, &oy);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
    }
}

// The GUI settings are shared between tests, so each test puts them back; the default-size case
// depends on finding them unset.
class GuiViewTest : public ::testing::Test {
protected:
    void TearDown() override { GUI_ResetSettings(); }
};

// The scale is window over GUI size, 1280 / 320 = 4, and the offset is minus half the window,
// because the view's origin lies at the window's centre. The rectangle undoes both: (640 + 640) /
// 4 = 320.
TEST_F(GuiViewTest, ASetGuiSizeIsStretchedOverTheWindow) {
    GUI_Settings().width = 320;
    GUI_Settings().height = 180;
    const GuiView g = GUI_BuildViewMatrix(1280, 720);
    EXPECT_EQ(g.scaleX, 4);
    EXPECT_EQ(g.scaleY, 4);
    EXPECT_EQ(g.offsetX, -640);
    EXPECT_EQ(g.offsetY, -360);
    EXPECT_EQ(g.rect.left, 0);
    EXPECT_EQ(g.rect.top, 0);
    EXPECT_EQ(g.rect.right, 320);
    EXPECT_EQ(g.rect.bottom, 180);
    EXPECT_EQ(g.view[0], 4);
    EXPECT_EQ(g.view[12], -640);
    EXPECT_EQ(g.view[14], 16000);
    // GUI (320, 180) lands on the window's far corner: x 4 - 640 = 640 = W / 2.
    EXPECT_EQ(320 * g.view[0] + g.view[12], 640);
}

TEST_F(GuiViewTest, TheDefaultIsOneUnitPerPixelAndMaximisedUsesTheGivenScalesAndOffsets) {
    GuiView g = GUI_BuildViewMatrix(640, 480);
    EXPECT_EQ(g.scaleX, 1);
    EXPECT_EQ(g.rect.right, 640);
    EXPECT_EQ(g.rect.bottom, 480);

    // This is a reference to the shared settings, so the next build sees the changes without a
    // further call.
    GuiSettings& s = GUI_Settings();
    s.maximise = true;
    s.scaleX = s.scaleY = 2;
    s.offsetX = 10;  // y offset not given: 0
    g = GUI_BuildViewMatrix(640, 480);
    // The given offset is added to the usual minus half the window: 10 - 640 / 2 = -310.
    EXPECT_EQ(g.offsetX, 10 - 320);
    EXPECT_EQ(g.offsetY, -240);
    EXPECT_EQ(g.rect.left, -5);  // floor((-320 + 310) / 2)
    // The right edge is (320 + 310) / 2 = 315, so the rectangle is still 640 / 2 = 320 units wide,
    // only moved 5 to the left.
    EXPECT_EQ(g.rect.right, 315);
}

TEST_F(GuiViewTest, WindowPositionsMapThroughTheInverse) {
    GUI_Settings().width = 320;
    GUI_Settings().height = 180;
    // This has to come before the mapping calls, which use the inverse it stores. Window x 640 is
    // 0 from the centre, and (0 + 640) / 4 gives 160.
    GUI_ResetView(1280, 720);  // no device: only the inverse is kept
    float x = 0, y = 0;
    GUI_WindowToGui(1280, 720, &x, &y);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, 180);
    GUI_WindowToGui(640, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 160);
    EXPECT_FLOAT_EQ(y, 0);
}

}  // namespace

}  // namespace draw_gui_test
