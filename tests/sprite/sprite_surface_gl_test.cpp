// Sprites cut from surfaces and saved as PNG files, on the real GL device through the
// built-ins: the surface's pixels become the frame (and are drawn), a part added to a sprite
// is stretched to its size, frames and strips read back with libpng, and the refusals of
// sprites whose frames are the data file's.
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code/console.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "function/function_surface.h"
#include "graphics/builtin_call.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "header_test_support.h"
#include "png_read_support.h"
#include "script_error_support.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/load_save.h"

namespace sprite_surface_gl_test {

namespace fs = std::filesystem;

namespace {

using builtintest::Call;
using builtintest::Real;
using errortest::ErrorOf;

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;  // 0xAABBGGRR


// Builds one small surface per test and points saved files at a private directory. The built-ins,
// the surface and sprite tables and the save directory are process-wide, so SetUp resets them
// before use and TearDown clears them again.
class SpriteSurfaceGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        // The base class comes first because the surface work below needs its GL device.
        GLDeviceTest::SetUp();
        TestHeader_UseRuntime(true);
        // Emptied first, so the registry holds just what the two register calls below add.
        Function_Clear();
        Surface_Register();
        Resource_Register();
        GR_Surface_Reset();
        GR_ResetDrawColourState();
        Sprite_ResetTable();
        // The process number keeps test processes running side by side out of each other's files.
        // The remove_all that follows clears what an earlier process with the same number may have
        // left.
        save_ = fs::temp_directory_path() / ("sprite_surface_" + std::to_string(::getpid()));
        fs::remove_all(save_);
        fs::create_directories(save_);
        LoadSave_SetSaveDirectory((save_.string() + "/").c_str());
        // An 8 x 8 red surface whose top-left 2 x 2 pixels are green.
        surface_ = static_cast<int32_t>(Real("surface_create", {8.0, 8.0}));
        // Everything drawn until the reset goes to the surface. Without the reset, the tests' own
        // drawing would land there too instead of on the screen. A failed ASSERT here skips the
        // test body, but TearDown still runs.
        ASSERT_TRUE(GR_Surface_Set_Target_Main(surface_));
        // The clear takes colour and alpha apart: 0x0000FF with alpha 1 is stored as kRed,
        // 0xFF0000FF.
        GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
        Rect(0, 0, 2, 2, kGreen);
        ASSERT_TRUE(GR_Surface_Reset_Target());
    }
    void TearDown() override {
        // Sprites and surfaces are released while the GL device still exists; the base class's
        // TearDown has to stay last.
        Sprite_FreeAll();
        GR_Surface_Reset();
        Function_Clear();
        Header_Reset();
        LoadSave_Reset();
        fs::remove_all(save_);
        GLDeviceTest::TearDown();
    }
    // A sprite like one of the data file's: its frame is a page entry, no bitmaps.
    static int32_t FileSprite() {
        // Static, because the sprite stores only its address and is freed in TearDown, long after
        // this function has returned. Every sprite made here shares the one zeroed entry.
        static TexturePageEntry entry{};
        const int32_t index = Sprite_GetCount();
        // Grows the table by one and uses the new last slot, so the sprites a test has already
        // made keep their indices.
        Sprite_SetTableLength(index + 1);
        auto* s = new CSprite();
        s->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&entry));
        s->frameCount = 1;
        Sprite_Put(index, s, "spr_file");
        return index;
    }

    fs::path save_;
    int32_t surface_ = -1;
};

TEST_F(SpriteSurfaceGLTest, ASurfaceRectangleBecomesAFrameThatDrawsItsPixels) {
    const double s = static_cast<double>(surface_);
    const int32_t index =
        static_cast<int32_t>(Real("sprite_create_from_surface", {s, 1.0, 1.0, 4.0, 4.0, 0.0, 0.0, 1.0, 2.0}));
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->frameCount, 1);
    EXPECT_EQ(sprite->width, 4);
    EXPECT_EQ(sprite->height, 4);
    EXPECT_EQ(sprite->xOrigin, 1);
    EXPECT_EQ(sprite->yOrigin, 2);
    const uint32_t* px = sprite->frameBitmaps[0].GetPixels();
    EXPECT_EQ(px[0], kGreen) << "(1, 1) of the surface";
    EXPECT_EQ(px[1], kRed);
    // Index 15 is column 3 of row 3, the rectangle's far corner, which is surface pixel (4, 4).
    EXPECT_EQ(px[15], kRed);

    // Drawn at (20, 20) with its origin (1, 2): the green pixel lands at (19, 18).
    sprite->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> screen = Read();
    EXPECT_EQ(At(screen, 19, 18), kGreen);
    // The far corner (3, 3) of the frame, less the origin (1, 2), lands at (22, 21).
    EXPECT_EQ(At(screen, 22, 21), kRed);

    // A surface that does not exist, or a rectangle past the largest texture, leaves the
    // new sprite empty.
    for (const double w : {4.0, 1e9}) {
        // Pairs each width with its own fault: 4 goes with surface 99, which does not exist, and
        // 1e9 with the real surface.
        const double id = w == 4.0 ? 99.0 : s;
        const int32_t empty = static_cast<int32_t>(
            Real("sprite_create_from_surface", {id, 0.0, 0.0, w, w, 0.0, 0.0, 0.0, 0.0}));
        // The built-in still returns the index of a sprite in both cases, so callers have to look
        // at frameCount to see that nothing was cut.
        ASSERT_NE(Sprite_Get(empty), nullptr);
        EXPECT_EQ(Sprite_Get(empty)->frameCount, 0);
    }
}

TEST_F(SpriteSurfaceGLTest, APartAddedToASpriteIsStretchedToItsSize) {
    const double s = static_cast<double>(surface_);
    const double index = Real("sprite_create_from_surface", {s, 0.0, 0.0, 8.0, 4.0, 0.0, 0.0, 0.0, 0.0});
    // The 2 x 2 part is exactly the green corner. Stretched to the sprite's 8 x 4 it must give 32
    // green pixels, with no red drawn in from outside the rectangle.
    Call("sprite_add_from_surface", {index, s, 0.0, 0.0, 2.0, 2.0, 0.0, 0.0});
    const CSprite& sprite = *Sprite_Get(static_cast<int32_t>(index));
    ASSERT_EQ(sprite.frameCount, 2);
    const CBitmap32& added = sprite.frameBitmaps[1];
    ASSERT_EQ(added.GetWidth(), 8);
    ASSERT_EQ(added.GetHeight(), 4);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(added.GetPixels()[i], kGreen) << i;
    EXPECT_EQ(sprite.textures.size(), 2u);
    EXPECT_EQ(sprite.pageEntries.size(), 2u);

    // Background removal keys out the bottom-left colour (red here).
    Call("sprite_add_from_surface", {index, s, 0.0, 0.0, 4.0, 4.0, 1.0, 0.0});
    // The 4 x 4 part is red at its bottom left and bottom right. Pixel 31 is the last of the
    // stretched 8 x 4 frame, so it has the keyed colour and its alpha must be 0.
    EXPECT_EQ(Sprite_Get(static_cast<int32_t>(index))->frameBitmaps[2].GetPixels()[31] >> 24, 0u);

    const double file = FileSprite();
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_add_from_surface", {file, s, 0.0, 0.0, 2.0, 2.0, 0.0, 0.0});
              }),
              "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    // The same sprite still has no bitmaps, yet the message changes: the check for the vector kind
    // comes before the check for a duplicated sprite.
    Sprite_Get(static_cast<int32_t>(file))->kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_add_from_surface", {file, s, 0.0, 0.0, 2.0, 2.0, 0.0, 0.0});
              }),
              "sprite_add_from_surface: not supported with vector sprites");
}

TEST_F(SpriteSurfaceGLTest, FramesAndStripsAreSavedAsPngFiles) {
    const double s = static_cast<double>(surface_);
    const double index = Real("sprite_create_from_surface", {s, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0, 0.0, 0.0});
    // This part starts at (4, 4), clear of the green corner, so frame 1 is red throughout and can
    // be told from frame 0 in the strip.
    Call("sprite_add_from_surface", {index, s, 4.0, 4.0, 4.0, 4.0, 0.0, 0.0});
    Call("sprite_save", {index, 0.0, "frame0.png"});
    Call("sprite_save_strip", {index, "strip.png"});

    const PngImage frame = ReadPng(save_ / "frame0.png");
    ASSERT_EQ(frame.width, 4u);
    ASSERT_EQ(frame.height, 4u);
    EXPECT_EQ(frame.pixels[0], kGreen);
    EXPECT_EQ(frame.pixels[2], kRed);
    // Frames stand side by side: two of 4 x 4 make 8 x 4, with frame 0 in columns 0 to 3 and frame
    // 1 in columns 4 to 7.
    const PngImage strip = ReadPng(save_ / "strip.png");
    ASSERT_EQ(strip.width, 8u);
    ASSERT_EQ(strip.height, 4u);
    EXPECT_EQ(strip.pixels[0], kGreen);
    EXPECT_EQ(strip.pixels[2], kRed);
    for (int32_t x = 4; x < 8; ++x) EXPECT_EQ(strip.pixels[size_t(x)], kRed) << "frame 1 at x = 4.." << x;

    // Without bitmaps nothing is written, with the lines that say why.
    const double file = FileSprite();
    Console_BeginCapture();
    // The sprite has two frames, so frame 5 has no bitmap. Like the strip call after it, this
    // writes a line to the console and raises no script error, which is why the output is captured
    // instead of using ErrorOf.
    Call("sprite_save", {index, 5.0, "none.png"});
    Call("sprite_save_strip", {file, "none_strip.png"});
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
    EXPECT_NE(log.find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(save_ / "none.png"));
    EXPECT_FALSE(fs::exists(save_ / "none_strip.png"));
    // For the vector kind the same calls do raise an error, so a script stops there instead of
    // going on without its file.
    Sprite_Get(static_cast<int32_t>(file))->kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_save", {file, 0.0, "v.png"});
              }),
              "sprite_save: not supported for vector sprites");
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_save_strip", {file, "v.png"});
              }),
              "sprite_save_strip: not supported for vector sprites");
}

TEST_F(SpriteSurfaceGLTest, CollisionMaskKindsSetThePreciseFlagAndTheBox) {
    const double s = static_cast<double>(surface_);
    const double index = Real("sprite_create_from_surface", {s, 0.0, 0.0, 8.0, 8.0, 0.0, 0.0, 0.0, 0.0});
    // The reference is held across the calls below: the built-in changes this sprite in place.
    CSprite& sprite = *Sprite_Get(static_cast<int32_t>(index));
    // Rectangle in manual mode: not precise, the box as given, no masks.
    Call("sprite_collision_mask", {index, 0.0, 2.0, 1.0, 2.0, 5.0, 6.0, 1.0, 0.0});
    EXPECT_FALSE(sprite.precise);
    EXPECT_EQ(sprite.bboxMode, BBOX_MODE_MANUAL);
    EXPECT_EQ(sprite.bbox.left, 1.0f);
    EXPECT_EQ(sprite.bbox.bottom, 6.0f);
    EXPECT_FALSE(sprite.masksAllocated);
    // An ellipse over the full frame: precise again, a mask whose corner is empty.
    Call("sprite_collision_mask", {index, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0});
    EXPECT_TRUE(sprite.precise);
    // Has to stop the test on failure, because GetMask(0) below needs an allocated mask.
    ASSERT_TRUE(sprite.masksAllocated);
    EXPECT_FALSE(sprite.MaskPixel(0, 0, sprite.GetMask(0)));
    EXPECT_TRUE(sprite.MaskPixel(4, 4, sprite.GetMask(0)));

    const double file = FileSprite();
    Sprite_Get(static_cast<int32_t>(file))->kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_collision_mask", {file, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0});
              }),
              "sprite_collision_mask: not supported for vector sprites");
}

}  // namespace

}  // namespace sprite_surface_gl_test
