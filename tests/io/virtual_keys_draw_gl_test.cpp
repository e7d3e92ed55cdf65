// The shown virtual keys drawn over the frame on the real GL device: white rectangles at
// their GUI places, mapped into the window rectangle the application surface went to.
#include "graphics/app_surface.h"
#include "graphics/draw_gui.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "io/input_save.h"
#include "io/virtual_keys_draw.h"

namespace virtual_keys_draw_gl_test {

namespace {

// Draws virtual keys on the real GL device and reads pixels back to see where white landed. The
// tests fill slots through Key, call VirtualKeys_Draw and check chosen pixels with Expect against
// a black background. Keys, GUI settings and surfaces are global state, so the fixture resets them
// before and after each test.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

class VirtualKeysDrawGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        IO_ResetVirtualKeys();
        GUI_ResetSettings();
        GR_Surface_Reset();
        GR_Draw_Clear(kBlack);
    }
    void TearDown() override {
        IO_ResetVirtualKeys();
        GUI_ResetSettings();
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
    // Writes the slot directly, so a test can choose its index and flags. Right and bottom are
    // exclusive: x 10 with right 20 gives width 10 and covers pixels 10 to 19.
    static void Key(int32_t slot, int16_t flags, int32_t x, int32_t y, int32_t right, int32_t bottom) {
        VirtualKeySlot& k = IO_VirtualKeys()[static_cast<size_t>(slot)];
        k.flags = flags;
        k.x = x, k.y = y, k.right = right, k.bottom = bottom;
        k.width = right - x, k.height = bottom - y;
    }
    static void Expect(const std::vector<uint32_t>& p, std::initializer_list<std::tuple<int, int, uint32_t>> want) {
        for (auto [x, y, colour] : want) EXPECT_EQ(At(p, x, y), colour) << x << "," << y;
    }
};

TEST_F(VirtualKeysDrawGLTest, ShownKeysAreWhiteAtTheirGuiPlacesAndHiddenOnesAreNotDrawn) {
    Key(0, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN, 10, 10, 20, 30);
    Key(5, VIRTUAL_KEY_IN_USE, 40, 10, 50, 30);  // in use, not shown
    Key(40, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN, 40, 40, 44, 44);  // past the 32 that register
    // Drawing must hand the view matrix back exactly as it was, so all 16 values are compared
    // afterwards.
    float viewBefore[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, viewBefore);
    VirtualKeys_Draw();
    // (19, 29) is the last pixel inside slot 0's key, while (20, 10) and (10, 30) lie just past
    // its edges.
    Expect(Read(), {{10, 10, kWhite}, {19, 29, kWhite}, {9, 10, kBlack}, {20, 10, kBlack},
                    {10, 30, kBlack}, {45, 20, kBlack}, {41, 41, kWhite}});
    float viewAfter[16];
    GR_D3D_GetMatrix(MATRIX_VIEW, viewAfter);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewAfter[i], viewBefore[i]) << i;
}

TEST_F(VirtualKeysDrawGLTest, KeysFollowTheLetterboxedPictureAndTheGuiSize) {
    // A square picture letterboxed into the 64 x 48 window: (8, 0) to (56, 48).
    const int32_t s = GR_Surface_Create(32, 32, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(s));
    GR_Draw_Clear(0xFF0000FFu);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    AppSurface_DrawToWindow(s, 0, 0, kWidth, kHeight, true, true);
    // Wipes the picture but keeps the window rectangle it was mapped to, so white can only come
    // from a key.
    GR_Draw_Clear(kBlack);
    GUI_Settings().width = 32;
    GUI_Settings().height = 32;
    // GUI (0, 0, 16, 16): x from 8 to 8 + 16/32 * 48 = 32, y from 0 to 24.
    Key(1, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN, 0, 0, 16, 16);
    VirtualKeys_Draw();
    Expect(Read(), {{8, 0, kWhite}, {31, 23, kWhite}, {7, 0, kBlack}, {32, 10, kBlack}, {10, 24, kBlack}});
}

TEST_F(VirtualKeysDrawGLTest, NoShownKeyDrawsNothing) {
    // The key spans the whole 64 x 48 window, so drawing it by mistake would whiten both probes.
    Key(2, VIRTUAL_KEY_IN_USE, 0, 0, 64, 48);
    VirtualKeys_Draw();
    Expect(Read(), {{0, 0, kBlack}, {32, 24, kBlack}});
}

}  // namespace

}  // namespace virtual_keys_draw_gl_test
