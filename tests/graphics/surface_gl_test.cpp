// Surfaces on the real GL device: the id table, the surface stack and its limits, pixels
// read back per format, PNG files read back with libpng, screenshots past the edges,
// copies and drawing a surface onto the screen.
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "buffer/buffer.h"
#include "code/array.h"
#include "code/value.h"
#include "debug/debug_messages.h"
#include "function/function_gif.h"
#include "function/function_registry.h"
#include "function/function_surface.h"
#include "graphics/app_surface.h"
#include "graphics/builtin_call.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/view.h"
#include "header_test_support.h"
#include "png_read_support.h"
#include "image/bitmap32.h"
#include "io/gif_writer.h"
#include "script_error_support.h"
#include "support/load_save.h"

namespace surface_gl_test {

namespace fs = std::filesystem;
using errortest::ErrorOf;

namespace {

using builtintest::Arg;
using builtintest::Call;
using builtintest::Error;
using builtintest::Real;

// Runs the surface built-ins and the engine functions beneath them against a real device, then
// checks ids, stack depth, device level, pixels and saved files. Surfaces live in a shared id
// table, and a target set on the surface stack redirects drawing until the matching reset, so sets
// and resets have to balance. The fixture resets the surfaces before and after each test, which
// lets tests rely on ids starting at 0. Bad requests are checked by the script error they raise,
// or by a null, -1 or absent result where no error is raised.
class SurfaceGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        int32_t unused = -1;
        // The function registry can outlast a test, so the built-ins are added just when
        // surface_create is not found.
        if (!Function_Find("surface_create", &unused)) {
            Surface_Register();
            Surface_RegisterScreenSave();
        }
        GR_Surface_Reset();
        GR_ResetDrawColourState();
    }
    void TearDown() override {
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }

    // Fills the surface with one packed 0xAABBGGRR colour.
    static void Fill(int32_t id, uint32_t colour, float alpha) {
        // The target is pushed and popped within this helper, so the stack depth is the same
        // afterwards. A failed assertion returns from Fill alone; the calling test carries on.
        ASSERT_TRUE(GR_Surface_Set_Target_Main(id));
        GR_Draw_Clear_Alpha(colour & 0xFFFFFF, alpha);
        ASSERT_TRUE(GR_Surface_Reset_Target());
    }
    static void UnwindStack() {
        while (SurfaceStack_Depth() > 0) GR_Surface_Reset_Target();
    }
};

TEST_F(SurfaceGLTest, IdsCountUpAndAFreedIdIsNotTakenAgain) {
    EXPECT_EQ(Real("surface_create", {8.0, 8.0}), 0.0);
    EXPECT_EQ(Real("surface_create", {8.0, 8.0}), 1.0);
    Call("surface_free", {0.0});
    EXPECT_EQ(Real("surface_exists", {0.0}), 0.0);
    // Id 0 is free again but the counter moves on to 2, so a script still holding 0 cannot reach a
    // newer surface by mistake.
    EXPECT_EQ(Real("surface_create", {8.0, 8.0}), 2.0);
    EXPECT_EQ(Real("surface_get_width", {2.0}), 8.0);
    // Asking for the width of an unknown id answers -1 and raises no error.
    EXPECT_EQ(Real("surface_get_width", {7.0}), -1.0);
    // The application surface's size variable answers before it exists.
    EXPECT_EQ(Real("surface_get_width", {static_cast<double>(SURFACE_NONE)}), -1.0);
}

TEST_F(SurfaceGLTest, TheDebuggerHearsOfSurfacesOnlyFromNewerGames) {
    Debug_ResetMessages();
    // This surface takes id 0 without a message, which is why the messages further down speak of
    // id 1.
    Real("surface_create", {8.0, 4.0});
    EXPECT_TRUE(Debug_GetMessages().empty());
    datafile::Gen8Chunk header;
    header.runtimeGeneration = 2;
    header.debuggerOff = 0;
    // The header is shared state, so it is swapped in for these three calls and reset before the
    // messages are compared.
    TestHeader_Use(header);
    const double s = Real("surface_create", {8.0, 4.0});
    Call("surface_resize", {s, 16.0, 2.0});
    Call("surface_free", {s});
    Header_Reset();
    std::vector<std::string> texts;
    for (const DebugMessage& m : Debug_GetMessages()) {
        EXPECT_EQ(m.type, 4);
        texts.push_back(m.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Create 8x4 surface (id 1)", "Resize surface to 16x2 (id 1)",
                                               "Free surface (id 1)"}));
    Debug_ResetMessages();
}

TEST_F(SurfaceGLTest, CreationRefusesBadSizesAndFormatsWithScriptErrors) {
    const struct {
        std::initializer_list<Arg> args;
        const char* message;
    } cases[] = {
        {{0.0, 8.0},
         "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {{8.0, -1.0},
         "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {{8.0, 8.0, 7.0}, "Surface can't be created with format 7\n"},
        {{8.0, 8.0, 16.0}, "Surface can't be created with format 16\n"},
        // Past the device's largest side (and far past 32 bits): a script error, no dialog.
        {{8.0, 1e12}, "Can't create a surface of 8 x 1000000000000: neither side may exceed 16384"},
        {{70000.0, 70000.0}, "Can't create a surface of 70000 x 70000: neither side may exceed 16384"},
    };
    for (const auto& c : cases) EXPECT_EQ(Error("surface_create", c.args), c.message);
    // A refused creation leaves no entry behind in the table.
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(Error("surface_create_ext", {1.0, 2.0, 3.0}), "surface_create_ext() not supported");
}

TEST_F(SurfaceGLTest, FormatsHaveTheirNames) {
    const std::pair<int32_t, const char*> names[] = {
        {6, "surface_rgba8unorm"},   {9, "surface_r16float"},     {10, "surface_r32float"},
        {11, "surface_rgba4unorm"},  {12, "surface_r8unorm"},     {13, "surface_rg8unorm"},
        {14, "surface_rgba16float"}, {15, "surface_rgba32float"}, {7, "surface_unknown"},
    };
    for (auto [format, name] : names) {
        EXPECT_STREQ(GR_Surface_Format_Name(format), name);
        // Format 7 has a printable name for error messages yet is still not a valid format to
        // create with.
        EXPECT_EQ(GR_Surface_IsValidFormat(format), format != 7) << format;
    }
}

TEST_F(SurfaceGLTest, SettingTheSameSurfaceTwicePushesTheDeviceOnce) {
    const int32_t s = GR_Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    const int32_t level = GR_D3D_GetRenderTargetLevel();
    EXPECT_TRUE(GR_Surface_Set_Target_Main(s));
    // The second set adds a stack entry but no device push, because the surface is already the
    // target. Two resets are therefore needed, and just the last one lowers the device level.
    EXPECT_TRUE(GR_Surface_Set_Target_Main(s));
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), level + 1);
    EXPECT_EQ(SurfaceStack_Depth(), 2);
    // Setting a target also switches the viewport to the surface's size; the last reset brings
    // back the window's viewport and view area.
    const ViewportRect inside = GR_Get_Viewport();
    EXPECT_EQ(inside.w, 8);
    EXPECT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), level + 1);
    EXPECT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), level);
    EXPECT_EQ(GR_Get_Viewport().w, kWidth);
    EXPECT_EQ(GR_Get_View_Area().w, static_cast<float>(kWidth));
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
    EXPECT_EQ(Error("surface_reset_target", {}),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceGLTest, TheStackHoldsSeventeenEntriesAndTheDeviceEightPushes) {
    const int32_t s = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    // Repeating one surface fills the engine's own stack while costing the device a single push,
    // so this reaches the first limit without touching the second.
    for (int i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(GR_Surface_Set_Target_Main(s)) << i;
    EXPECT_EQ(
        ErrorOf([&] { GR_Surface_Set_Target_Main(s); }),
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    UnwindStack();

    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM));
    // Different surfaces need a device push apiece, so the device limit is met at the ninth while
    // the engine's stack still has room. The two messages differ just in their first letter.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_Set_Target_Main(ids[i])) << i;
    EXPECT_EQ(
        ErrorOf([&] { GR_Surface_Set_Target_Main(ids[8]); }),
        "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    // The refused set's entry stays; popping everything balances the device stack again.
    EXPECT_EQ(SurfaceStack_Depth(), 9);
    UnwindStack();
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 0);
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
}

// Slot 1 is changed directly, without a stack entry of its own: the depth stays 1, and the single
// reset that pops surface a also clears slot 1 back to -1.
TEST_F(SurfaceGLTest, AnotherSlotChangesWithoutAnEntryAndIsRestoredByTheNextReset) {
    const int32_t a = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    const int32_t b = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(a));
    const int32_t level = GR_D3D_GetRenderTargetLevel();
    EXPECT_EQ(Real("surface_set_target_ext", {1.0, static_cast<double>(b)}), 1.0);
    EXPECT_EQ(SurfaceStack_Depth(), 1);
    EXPECT_EQ(GR_Surface_Get_Target_Ext(1), b);
    // Slot 4 is out of range: the getter answers -1 and the setter 0, with no script error.
    EXPECT_EQ(Real("surface_get_target_ext", {4.0}), -1.0);
    EXPECT_EQ(Real("surface_set_target_ext", {4.0, static_cast<double>(b)}), 0.0);
    EXPECT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), level - 1);
    EXPECT_EQ(GR_Surface_Get_Target_Ext(1), -1);
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
}

TEST_F(SurfaceGLTest, TargetsOnTheStackCannotBeFreedOrResized) {
    const int32_t lower = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    const int32_t upper = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(lower));
    ASSERT_TRUE(GR_Surface_Set_Target_Main(upper));
    const char* freeing =
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface "
        "stack.";
    const char* resizing =
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
        "surface "
        "stack.";
    // Both the current target and the one waiting beneath it are refused, so popping the stack
    // cannot return to a surface that is gone.
    for (double id : {static_cast<double>(lower), static_cast<double>(upper)}) {
        EXPECT_EQ(Error("surface_free", {id}), freeing);
        EXPECT_EQ(Error("surface_resize", {id, 8.0, 8.0}), resizing);
    }
    EXPECT_EQ(GR_Surface_Count(), 2);
    // The engine's own free of the current target pops it first.
    GR_Surface_Free(upper, false);
    EXPECT_EQ(SurfaceStack_Depth(), 1);
    EXPECT_EQ(GR_Surface_Get_Target(), lower);
    EXPECT_FALSE(GR_Surface_Exists(upper));
    UnwindStack();
}

TEST_F(SurfaceGLTest, ResizingKeepsTheIdAndMakesRgba8) {
    // Format 14 is rgba16float. The resize below changes it to 6, rgba8unorm, so a float surface
    // loses its format when it is resized.
    const int32_t s = static_cast<int32_t>(Real("surface_create", {4.0, 4.0, 14.0}));
    ASSERT_GE(s, 0);
    EXPECT_EQ(Real("surface_get_format", {static_cast<double>(s)}), 14.0);
    EXPECT_EQ(Real("surface_resize", {static_cast<double>(s), 16.0, 10.0}), 1.0);
    EXPECT_EQ(Real("surface_get_format", {static_cast<double>(s)}), 6.0);
    EXPECT_EQ(GR_Surface_Get_Width(s), 16);
    EXPECT_EQ(GR_Surface_Get_Height(s), 10);
    // Resizing has its own limit: 8193 is refused here, while surface_create names 16384 as the
    // largest side.
    EXPECT_EQ(Error("surface_resize", {static_cast<double>(s), 8193.0, 10.0}), "Invalid surface dimensions");
    EXPECT_EQ(Error("surface_resize", {42.0, 8.0, 8.0}), "Surface does not exist");
    // The application surface only records the size for the next draw pass.
    AppSurface_SetId(s);
    EXPECT_EQ(Real("surface_resize", {static_cast<double>(s), 800.0, 600.0}), 1.0);
    // The texture keeps its old width of 16 until the recorded size is taken and applied.
    EXPECT_EQ(GR_Surface_Get(s)->width, 16);
    int32_t w = 0, h = 0;
    // Taking the pending size also clears it, so the second call returns false and a resize is not
    // applied twice.
    ASSERT_TRUE(AppSurface_TakePendingResize(&w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(AppSurface_TakePendingResize(&w, &h));
    // Without force the application surface stays.
    GR_Surface_Free(s, false);
    EXPECT_TRUE(GR_Surface_Exists(s));
    // A forced free also sets the application surface's id back to SURFACE_NONE, so nothing keeps
    // pointing at the freed surface.
    GR_Surface_Free(s, true);
    EXPECT_EQ(AppSurface_GetId(), SURFACE_NONE);
}

TEST_F(SurfaceGLTest, GetpixelReadsEachFormat) {
    const int32_t rgba = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    Fill(rgba, 0x336699, 0.5f);  // red 0x99, green 0x66, blue 0x33, alpha 0x7F
    const double ext = Real("surface_getpixel_ext", {static_cast<double>(rgba), 1.0, 2.0});
    // Alpha 0.5 x 255 is 127.5, which is stored as 0x7F. The packed value has alpha on top and red
    // lowest.
    EXPECT_EQ(static_cast<uint32_t>(ext), 0x7F336699u);
    // The plain call gives the same pixel without its alpha byte.
    EXPECT_EQ(Real("surface_getpixel", {static_cast<double>(rgba), 1.0, 2.0}), double(0x336699));

    const int32_t f = static_cast<int32_t>(Real("surface_create", {4.0, 4.0, 10.0}));
    Fill(f, 0x0000FF, 1.0f);  // red 1.0
    // For a float format both calls return an array of four reals, so alpha is not dropped by
    // either. A surface with just a red channel reports the other three, alpha included, as 0.
    for (const char* name : {"surface_getpixel", "surface_getpixel_ext"}) {
        RValue r = Call(name, {static_cast<double>(f), 0.0, 0.0});
        ASSERT_EQ(Value_Kind(&r), VALUE_ARRAY) << name;
        ASSERT_EQ(Array_GetLength(r.arr), 4);
        double values[4] = {};
        for (int i = 0; i < 4; ++i) values[i] = Array_GetElementPtr(r.arr, i)->real;
        EXPECT_EQ(values[0], 1.0) << name;
        EXPECT_EQ(values[1] + values[2] + values[3], 0.0) << name;
        // The array in the result belongs to the caller and has to be released on each pass.
        Value_Destroy(&r);
    }
    EXPECT_EQ(Error("surface_getpixel", {99.0, 0.0, 0.0}), "Trying to use non-existing surface.");
}

// Adds a save directory to the surface fixture, so files written by the built-ins can be read back
// from disk. Its name holds the process id, which keeps parallel runs apart, and it is emptied
// before each test so that a leftover file cannot satisfy a check.
class SurfaceSaveTest : public SurfaceGLTest {
protected:
    void SetUp() override {
        SurfaceGLTest::SetUp();
        save_ = fs::temp_directory_path() / ("runner_surface_save_" + std::to_string(::getpid()));
        fs::remove_all(save_);
        fs::create_directories(save_);
        LoadSave_SetSaveDirectory((save_.string() + "/").c_str());
    }
    void TearDown() override {
        fs::remove_all(save_);
        SurfaceGLTest::TearDown();
    }
    fs::path save_;
};

TEST_F(SurfaceSaveTest, ScreenSavePartClipsToTheWindowAndIsOpaque) {
    GR_Draw_Clear_Alpha(0x00FF00, 0.0f);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(0, 0, 4, 4, false);  // pixels 0..4 red
    // The request covers -10 to 10 on both axes. The part left of and above the window is cut off,
    // which leaves a 10 x 10 image starting at window pixel 0,0.
    Call("screen_save_part", {"corner.png", -10.0, -10.0, 20.0, 20.0});
    const PngImage png = ReadPng(save_ / "corner.png");
    ASSERT_EQ(png.width, 10u);
    ASSERT_EQ(png.height, 10u);
    EXPECT_EQ(png.pixels[0], 0xFF0000FFu);
    // Row 4, column 4 is the last red pixel, since the rectangle includes its far corner.
    EXPECT_EQ(png.pixels[4 * 10 + 4], 0xFF0000FFu);
    EXPECT_EQ(png.pixels[9 * 10 + 9], 0xFF00FF00u);  // alpha forced to 255
    // screen_save takes the window rectangle the application surface was drawn into.
    const int32_t app = GR_Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    AppSurface_DrawToWindow(app, 0, 0, 16, 8, true, true);  // letterboxed: x 4 to 12
    // The file is 8 x 8 because the 16 x 8 target area keeps the surface's square shape; the bars
    // beside it are not saved.
    Call("screen_save", {"app.png"});
    const PngImage shown = ReadPng(save_ / "app.png");
    EXPECT_EQ(shown.width, 8u);
    EXPECT_EQ(shown.height, 8u);
    // Wholly outside: nothing is written.
    Call("screen_save_part", {"none.png", 100.0, 0.0, 5.0, 5.0});
    EXPECT_FALSE(fs::exists(save_ / "none.png"));
}

TEST_F(SurfaceSaveTest, SurfaceSaveKeepsAlphaAndRefusesOtherFormats) {
    const int32_t s = GR_Surface_Create(6, 3, -1, SURFACE_RGBA8UNORM);
    Fill(s, 0xFF0000, 0.25f);
    Call("surface_save", {static_cast<double>(s), "whole.png"});
    const PngImage whole = ReadPng(save_ / "whole.png");
    ASSERT_EQ(whole.width, 6u);
    ASSERT_EQ(whole.height, 3u);
    // Index 17 is the last of 6 x 3 pixels. Alpha 0.25 x 255 is 63.75, stored as 0x3F, and unlike
    // a screen save it is kept in the file.
    EXPECT_EQ(whole.pixels[17], 0x3FFF0000u);
    // The part starts at column 4 of 6, so two columns come from the surface and two lie beyond
    // it. The image keeps the requested width of 4 instead of being clipped.
    Call("surface_save_part", {static_cast<double>(s), "part.png", 4.0, 1.0, 4.0, 4.0});
    const PngImage part = ReadPng(save_ / "part.png");
    ASSERT_EQ(part.width, 4u);
    EXPECT_EQ(part.pixels[0], 0x3FFF0000u);
    EXPECT_EQ(part.pixels[3], 0u);  // outside the surface
    // A part past the device maximum is refused before anything is allocated.
    Call("surface_save_part", {static_cast<double>(s), "huge.png", 0.0, 0.0, 100000.0, 100000.0});
    EXPECT_FALSE(fs::exists(save_ / "huge.png"));

    const int32_t f = GR_Surface_Create(4, 4, -1, SURFACE_R32FLOAT);
    // The message names the built-in that was called and the surface's actual format, so the two
    // save functions have different texts.
    EXPECT_EQ(Error("surface_save", {static_cast<double>(f), "f.png"}),
              "F_SurfaceSave: surface format is surface_r32float but must be surface_rgba8unorm");
    EXPECT_EQ(Error("surface_save_part", {static_cast<double>(f), "f.png", 0.0, 0.0, 1.0, 1.0}),
              "F_SurfaceSavePart: surface format is surface_r32float but must be surface_rgba8unorm");
    EXPECT_EQ(Error("surface_save", {55.0, "f.png"}), "Trying to use non-existing surface.");
}

TEST_F(SurfaceGLTest, AScreenshotPastTheLeftEdgeHasTransparentColumns) {
    const int32_t s = GR_Surface_Create(4, 2, -1, SURFACE_RGBA8UNORM);
    Fill(s, 0x0000FF, 1.0f);
    // Starting at -2 puts surface column 0 in image column 2. Columns 0 and 1 have no source and
    // stay fully transparent.
    const std::unique_ptr<CBitmap32> shot = GR_Surface_Screenshot_Part(s, -2, 0, 4, 2);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->GetWidth(), 4);
    for (int32_t y = 0; y < 2; ++y) {
        const uint32_t* row = shot->GetPixels() + y * 4;
        EXPECT_EQ(row[0], 0u);
        EXPECT_EQ(row[1], 0u);
        EXPECT_EQ(row[2], 0xFF0000FFu);
        EXPECT_EQ(row[3], 0xFF0000FFu);
    }
    // An empty area, an oversized one and a float surface each give a null image, so callers have
    // to check the result before using it.
    EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, 0, 2), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, 1 << 20, 1 << 20), nullptr);
    const int32_t f = GR_Surface_Create(4, 4, -1, SURFACE_R32FLOAT);
    EXPECT_EQ(GR_Surface_Screenshot_Part(f, 0, 0, 4, 4), nullptr);
}

TEST_F(SurfaceGLTest, DrawingIntoASurfaceAndThatSurfaceOntoTheScreen) {
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    const int32_t s = GR_Surface_Create(16, 16, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(s));
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(0, 0, 7, 15, false);  // left half red, in the surface's own coordinates
    ASSERT_TRUE(GR_Surface_Reset_Target());
    // The 16-wide surface lands on columns 20 to 35, with red up to 27 and green from 28. The
    // checks sit on both sides of the colour change and just past the right edge.
    Call("draw_surface", {static_cast<double>(s), 20.0, 10.0});
    // At half size the surface covers columns 40 to 47, so 48 is background again.
    Call("draw_surface_stretched", {static_cast<double>(s), 40.0, 0.0, 8.0, 8.0});
    const auto p = Read();
    EXPECT_EQ(At(p, 20, 10), 0xFF0000FFu);
    EXPECT_EQ(At(p, 27, 25), 0xFF0000FFu);
    EXPECT_EQ(At(p, 28, 10), 0xFF00FF00u);
    EXPECT_EQ(At(p, 35, 25), 0xFF00FF00u);
    EXPECT_EQ(At(p, 36, 10), 0xFF000000u);
    EXPECT_EQ(At(p, 40, 0), 0xFF0000FFu);  // stretched to half size
    EXPECT_EQ(At(p, 47, 7), 0xFF00FF00u);
    EXPECT_EQ(At(p, 48, 0), 0xFF000000u);
    EXPECT_EQ(Error("draw_surface", {9.0, 0.0, 0.0}), "Trying to use non-existing surface.");
    EXPECT_EQ(Error("draw_surface_part", {9.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0}),
              "Trying to use non-existing surface.");
}

TEST_F(SurfaceGLTest, CopyPartPlacesTheSourceRectangle) {
    const int32_t src = GR_Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    const int32_t dst = GR_Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    Fill(src, 0x0000FF, 1.0f);
    Fill(dst, 0x000000, 1.0f);
    Call("surface_copy_part",
         {static_cast<double>(dst), 4.0, 4.0, static_cast<double>(src), 0.0, 0.0, 2.0, 2.0});
    // The copy leaves no target on the stack, so drawing afterwards goes to the window as before.
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    // The 2 x 2 rectangle fills pixels 4 and 5 on both axes; 6,6 and 3,3 are its diagonal
    // neighbours and keep the black fill.
    EXPECT_EQ(static_cast<uint32_t>(Real("surface_getpixel_ext", {static_cast<double>(dst), 4.0, 4.0})),
              0xFF0000FFu);
    EXPECT_EQ(static_cast<uint32_t>(Real("surface_getpixel_ext", {static_cast<double>(dst), 6.0, 6.0})),
              0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(Real("surface_getpixel_ext", {static_cast<double>(dst), 3.0, 3.0})),
              0xFF000000u);
    EXPECT_EQ(Error("surface_copy", {static_cast<double>(dst), 0.0, 0.0, 77.0}),
              "Trying to use non-existing surface.");
}

TEST_F(SurfaceGLTest, BuffersSendPixelsIntoASurfaceAndReadThemBack) {
    const int32_t s = GR_Surface_Create(2, 2, -1, SURFACE_RGBA8UNORM);
    std::unique_ptr<IBuffer> in = Buffer_Make(4 + 16, BUFFER_FIXED, 1);
    // The pixel bytes run 0x01, 0x11, up to 0xF1 after a 4-byte lead. Pixel 1,1 takes the last
    // four, C1 D1 E1 F1, which read as 0xF1E1D1C1 with the first byte lowest.
    for (int i = 0; i < 16; ++i) in->data[4 + i] = static_cast<uint8_t>(i * 16 + 1);
    in->SetSurface(s, 4);
    EXPECT_EQ(static_cast<uint32_t>(Real("surface_getpixel_ext", {static_cast<double>(s), 1.0, 1.0})),
              0xF1E1D1C1u);
    // Too few bytes past the offset: nothing is written.
    in->data[4] = 0x55;
    // From offset 5 there are 20 - 5 = 15 bytes, one short of the 16 that 2 x 2 pixels need. A
    // partial write would have turned pixel 0,0 into 0x41312111.
    in->SetSurface(s, 5);
    EXPECT_EQ(static_cast<uint32_t>(Real("surface_getpixel_ext", {static_cast<double>(s), 0.0, 0.0})),
              0x31211101u);

    std::unique_ptr<IBuffer> out = Buffer_Make(0, BUFFER_GROW, 1);
    // The buffer starts empty and grows to fit the pixels, and its position ends just after them,
    // ready for the next write.
    out->GetSurface(s);
    ASSERT_GE(out->size, 16);
    EXPECT_EQ(out->position, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out->data[i], static_cast<uint8_t>(i * 16 + 1)) << i;
}

TEST_F(SurfaceGLTest, AGifTakesASurfaceAsItsNextFrame) {
    // Large enough for the quantiser.
    const int32_t s = GR_Surface_Create(32, 32, -1, SURFACE_RGBA8UNORM);
    Fill(s, 0x0000FF, 1.0f);
    std::string error;
    const int32_t gif = GifWriter_Open(32, 32, 0, &error);
    ASSERT_GE(gif, 0) << error;
    // The handler is called directly with its three arguments and reports through result.real: 0
    // for success and -1 for failure.
    const auto add = [gif](int32_t surface) {
        RValue args[3]{};
        Value_SetReal(&args[0], gif);
        Value_SetReal(&args[1], surface);
        Value_SetReal(&args[2], 5.0);
        RValue result{};
        F_GifAddSurface(&result, nullptr, nullptr, 3, args);
        return result.real;
    };
    EXPECT_EQ(add(s), 0.0);
    EXPECT_EQ(GifWriter_FrameCount(gif), 1);
    const int32_t f = GR_Surface_Create(32, 32, -1, SURFACE_R32FLOAT);
    // A float surface is turned down with -1 and no script error, and the frame count shows that
    // nothing was added.
    EXPECT_EQ(add(f), -1.0);
    EXPECT_EQ(GifWriter_FrameCount(gif), 1);
    // The GIF is still open here, so the writer is reset to keep it from carrying over into
    // another test.
    GifWriter_Reset();
}

}  // namespace

}  // namespace surface_gl_test
