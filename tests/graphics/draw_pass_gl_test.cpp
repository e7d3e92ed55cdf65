// The whole draw pass on the real GL device: the room drawn into the application surface,
// which lands in the window stretched or letterboxed; the surface follows the room's size
// and goes away when switched off; a view with its own surface draws there instead.
#include "../header_test_support.h"
#include "builtin_call.h"
#include "code/array.h"
#include "function/function_graphics.h"
#include "function/function_gui_size.h"
#include "function/function_value_array.h"
#include "graphics/app_surface.h"
#include "graphics/draw_gui.h"
#include "graphics/draw_pass.h"
#include "graphics/draw_room.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "io/input_state.h"
#include "room/camera.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "variable/global_variables.h"

namespace draw_pass_gl_test {

namespace {

constexpr uint32_t kBlue = 0xFFFF0000u;   // the room's colour 0xFF0000 (blue in bits 16-23)
constexpr uint32_t kBlack = 0xFF000000u;  // the window colour
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed = 0xFF0000FFu;

class DrawPassGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_Surface_Reset();
        AppSurface_ResetSwitches();
        AppSurface_ResetFrameState();
        GUI_ResetSettings();
        LayerPool_ResetAll();
        room_.width = 32;
        room_.height = 32;
        room_.colour = 0xFF0000;
        room_.showColour = true;
        room_.clearDisplayBuffer = true;
        g_CurrentRoom = &room_;
    }
    void TearDown() override {
        Layer_ClearRoom(&room_);
        g_CurrentRoom = nullptr;
        GR_Surface_Reset();
        AppSurface_ResetSwitches();
        AppSurface_ResetFrameState();
        LayerPool_ResetAll();
        CameraManager().DestroyAll();
        Window_ResetState();
        Header_Reset();
        GLDeviceTest::TearDown();
    }
    static void UseKeepAspect(bool keep) {
        datafile::Gen8Chunk header;
        header.windowFlags = keep ? 0x12 : 0x2;
        TestHeader_Use(header);
    }
    static void Expect(const std::vector<uint32_t>& p, std::initializer_list<std::tuple<int, int, uint32_t>> want) {
        for (auto [x, y, colour] : want) EXPECT_EQ(At(p, x, y), colour) << x << "," << y;
    }

    CRoom room_;
};

TEST_F(DrawPassGLTest, TheRoomIsLetterboxedIntoTheWindowWhenTheAspectIsKept) {
    UseKeepAspect(true);
    Room_UpdateScreenSize(&room_, 0, 0);
    Run_Draw();
    ASSERT_TRUE(AppSurface_IsOn());
    EXPECT_EQ(GR_Surface_Get_Width(AppSurface_GetId()), 32);
    // A 32 x 32 picture in a 64 x 48 window: 48 x 48 centred, black bars of 8 each side.
    Expect(Read(), {{7, 24, kBlack}, {8, 0, kBlue}, {55, 47, kBlue}, {56, 24, kBlack}});
    const AppSurfaceRect r = AppSurface_GetDrawRect();
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.right, 56);
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    Function_Clear();
    GuiSize_Register();
    RValue position = builtintest::Call("application_get_position");
    Function_Clear();
    ASSERT_EQ(Value_ArrayLength(&position), 4);
    const double want[4] = {8, 0, 56, 48};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Value_AsReal(Array_GetElementPtr(position.arr, i)), want[i]) << i;
    Value_Destroy(&position);

    // Without keeping the aspect the picture covers the window.
    UseKeepAspect(false);
    GR_Draw_Clear(0xFF00FF00u);
    Run_Draw();
    Expect(Read(), {{0, 0, kBlue}, {63, 47, kBlue}});
}

TEST_F(DrawPassGLTest, TheWindowColourFromScriptsFillsTheBarsAndWhatTheRoomLeavesUndrawn) {
    Function_Clear();
    Graphics_Register();
    builtintest::Call("window_set_colour", {double(0x7F123456)});  // the top byte is not kept
    RValue back = builtintest::Call("window_get_colour");
    EXPECT_EQ(Value_AsReal(&back), double(0x123456));
    Function_Clear();
    constexpr uint32_t kWindow = 0xFF123456u;

    UseKeepAspect(true);
    Room_UpdateScreenSize(&room_, 0, 0);
    Run_Draw();
    Expect(Read(), {{0, 0, kWindow}, {7, 47, kWindow}, {8, 0, kBlue}, {55, 47, kBlue}, {56, 24, kWindow}});

    // Straight into the window: a room that shows no colour of its own leaves the window's.
    GuiSize_Register();
    builtintest::Call("application_surface_enable", {0.0});
    Function_Clear();
    room_.showColour = false;
    GR_Draw_Clear(0xFF00FF00u);
    Run_Draw();
    Expect(Read(), {{0, 0, kWindow}, {40, 10, kWindow}, {63, 47, kWindow}});
}

TEST_F(DrawPassGLTest, TheCursorSpriteIsDrawnAtTheMouseInWindowPixelsWithItsFrameFromTheCounter) {
    // Two 4 x 4 frames on an 8 x 4 page: red, then green.
    std::vector<uint32_t> page(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) page[y * 8 + x] = x < 4 ? 0xFF0000FFu : 0xFF00FF00u;
    TextureInfo info;
    DeviceTexture* device =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4, 8, 4, &info);
    const int32_t texture = Texture_CreateFromDevice(device, 8, 4);
    int16_t entries[2][11] = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(texture)},
                              {4, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(texture)}};
    auto* cursor = new CSprite();
    for (auto& e : entries) cursor->pageEntries.push_back(reinterpret_cast<uint8_t*>(e));
    cursor->frameCount = 2;
    cursor->width = cursor->height = 4;
    cursor->UpdateCullRadius();
    Sprite_ResetTable();
    Sprite_SetTableLength(1);
    Sprite_Put(0, cursor, "spr_cursor");

    // A GUI half the window's size does not move the cursor, which follows the window.
    Function_Clear();
    GuiSize_Register();
    builtintest::Call("display_set_gui_size", {32.0, 24.0});
    Function_Clear();
    UseKeepAspect(false);
    const int64_t frames = g_FrameCount;
    const InputState input = IO_State();
    g_CursorSprite = 0;
    g_FrameCount = 3;  // frame 3 of 2 wraps to frame 1
    IO_State().mouseX = 50;
    IO_State().mouseY = 30;
    Run_Draw();
    g_CursorSprite = -1;
    g_FrameCount = frames;
    IO_State() = input;
    const auto p = Read();
    Expect(p, {{50, 30, kGreen}, {53, 33, kGreen}, {49, 30, kBlue}, {54, 34, kBlue}});
    EXPECT_FALSE(Sprite_IsCullingOff()) << "culling is on again after the cursor";
    VertexBuilder_Flush();
    Sprite_FreeAll();
    Texture_Free(texture);
}

TEST_F(DrawPassGLTest, TheSurfaceFollowsTheRoomSizeAndIsFreedWhenSwitchedOff) {
    UseKeepAspect(true);
    Room_UpdateScreenSize(&room_, 0, 0);
    Run_Draw();
    const int32_t id = AppSurface_GetId();
    // A wider room asks for a resize, taken at the next pass with the same surface.
    room_.width = 64;
    room_.height = 16;
    Room_UpdateScreenSize(&room_, 0, 0);
    EXPECT_EQ(GR_Surface_Get_Width(id), 32);
    Run_Draw();
    EXPECT_EQ(AppSurface_GetId(), id);
    EXPECT_EQ(GR_Surface_Get_Width(id), 64);
    EXPECT_EQ(GR_Surface_Get_Height(id), 16);
    // 64 x 16 in 64 x 48: bars above and below, 16 rows each.
    Expect(Read(), {{10, 15, kBlack}, {10, 16, kBlue}, {10, 31, kBlue}, {10, 32, kBlack}});

    // The maximum caps the asked size.
    room_.width = 5000;
    Room_UpdateScreenSize(&room_, 100, 100);
    Run_Draw();
    EXPECT_EQ(GR_Surface_Get_Width(id), 100);

    // Switched off: the surface is freed and the room draws straight into the window.
    ASSERT_TRUE(GR_Surface_Exists(id));
    Function_Clear();
    GuiSize_Register();
    builtintest::Call("application_surface_enable", {0.0});
    Function_Clear();
    Run_Draw();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(AppSurface_GetId(), SURFACE_NONE);
    Expect(Read(), {{0, 0, kBlue}, {63, 47, kBlue}});
}

TEST_F(DrawPassGLTest, AViewWithASurfaceDrawsIntoItAndTheOthersIntoTheApplicationSurface) {
    UseKeepAspect(false);
    const int32_t own = GR_Surface_Create(16, 16, -1, SURFACE_RGBA8UNORM);
    ASSERT_GE(own, 0);
    room_.viewsEnabled = true;
    for (int32_t v : {0, 1}) {
        RoomView& view = room_.views[v];
        view.enabled = true;
        view.viewWidth = view.viewHeight = 32;
        view.portX = 32 * v;
        view.portWidth = view.portHeight = 32;
    }
    room_.views[0].surfaceId = own;
    Room_UpdateScreenSize(&room_, 0, 0);  // the farthest port: 64 x 32
    Run_Draw();
    EXPECT_EQ(GR_Surface_Get_Width(AppSurface_GetId()), 64);
    EXPECT_EQ(GR_Surface_Get_Height(AppSurface_GetId()), 32);
    auto p = Read();
    EXPECT_NE(At(p, 10, 20), kBlue);  // view 0 went into its own surface
    EXPECT_EQ(At(p, 40, 20), kBlue);  // view 1 through its port
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    GR_Draw_Surface_Stretched(own, 0, 0, float(kWidth), float(kHeight), 0xFFFFFF, 1.0f);
    p = Read();
    EXPECT_EQ(At(p, 10, 20), kBlue);

    // A view surface freed since falls back to the port.
    GR_Surface_Free(own, false);
    Run_Draw();
    EXPECT_EQ(At(Read(), 10, 20), kBlue);
}

// A pass drawn over the window after the draw pass may go through a surface of its own. The
// surface is seen through the default camera; its reset must give back the window's view
// with no camera current (the reset used to put the default camera's empty matrices in
// place, so nothing drawn after it showed).
TEST_F(DrawPassGLTest, APassAfterTheDrawPassGoesThroughASurfaceAndBackToWindowPixels) {
    TestHeader_UseRuntime(true);
    Draw_CreateDefaultCamera();
    Run_Draw();
    EXPECT_EQ(CameraManager().GetActiveCamera(), nullptr);
    // Half the window's size, drawn stretched over it.
    const int32_t band = GR_Surface_Create(kWidth / 2, kHeight / 2, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(band));
    GR_Draw_Clear_Alpha(0, 0.0f);
    GR_Draw_Set_Colour(0x00FF00);
    GR_Draw_Rectangle(0, 20, float(kWidth / 2 - 1), float(kHeight / 2 - 1), false);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(CameraManager().GetActiveCamera(), nullptr);
    GR_Draw_Surface_Stretched(band, 0, 0, float(kWidth), float(kHeight), 0xFFFFFF, 1.0f);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(30, 10, 33, 13, false);
    Expect(Read(), {{5, 44, kGreen}, {5, 39, kBlue}, {31, 11, kRed}, {29, 11, kBlue}, {34, 14, kBlue}});
}

}  // namespace

}  // namespace draw_pass_gl_test
