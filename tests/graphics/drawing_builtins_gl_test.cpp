// The drawing built-ins on the real GL device, called by name as scripts call them and read
// back pixel by pixel: shapes and user primitives, sprites with their sub-image rules
// (plain, extended, part, stretched, general and four-corner),
// text and the high-score table, blend modes, and a user primitive textured through a page
// entry.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../function/builtin_call_support.h"
#include "../header_test_support.h"
#include "font/font_table.h"
#include "function/function_gpu.h"
#include "function/function_graphics.h"
#include "function/function_shader.h"
#include "function/function_interaction.h"
#include "graphics/draw_state.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/view.h"
#include "io/high_score.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace drawing_builtins_gl_test {

using builtintest::Args;
using builtintest::Result;

namespace {

// Drawing tests queue draws by calling handlers found by name in the function table, then check
// single pixels, either through Read and At or through the draw_getpixel built-ins. The fixture
// registers the built-ins, clears the target to black and owns the one page texture that the
// sprite's frames refer to. The constants are pixels as At returns them: alpha in the top byte,
// then blue, green, and red lowest. The built-ins take colours in the same order without alpha, so
// drawing with 0x00FF00 reads back as kGreen, 0xFF00FF00.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u,
                   kWhite = 0xFFFFFFFFu, kMagenta = 0xFFFF00FFu;

class DrawingBuiltinsGLTest : public GLDeviceTest {
protected:
    // The base SetUp comes first because the clear at the end needs a device. That clear also
    // needs draw_clear registered, and it gives the tests the kBlack background they compare
    // against.
    void SetUp() override {
        GLDeviceTest::SetUp();
        Function_Clear();
        TestHeader_UseRuntime(true);
        Graphics_Register();
        GPU_Register();
        GR_ResetDrawColourState();
        Sprite_ResetTable();
        Font_InitFreeType();
        Run("draw_clear", {0});
    }
    // Queued vertices are flushed while the sprite's page texture still exists, and the base
    // TearDown comes last because the steps before it still use the device.
    void TearDown() override {
        VertexBuilder_Flush();
        Sprite_FreeAll();
        if (textureId_ >= 0) Texture_Free(textureId_);
        Font_Shutdown();
        RenderStateCache::Reset(RenderState_Cache());
        GR_ResetDrawColourState();
        Function_Clear();
        Header_Reset();
        GLDeviceTest::TearDown();
    }

    static void Run(const char* name, std::initializer_list<double> reals, QBObjectBase* self = nullptr) {
        Args args(reals);
        RunArgs(name, args, self);
    }
    // An ASSERT returns only from this helper, so after an unknown name the test records a failure
    // and carries on. The built-in's result is dropped; tests that need it call the handler
    // themselves.
    static void RunArgs(const char* name, Args& args, QBObjectBase* self = nullptr) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        Result r;
        Function_GetEntry(id)->handler(&r.value, self, nullptr, args.Count(), args.Slots());
    }

    // A sprite of four 4 x 4 frames on one 16 x 4 page: red, green, blue, white.
    int32_t FourFrameSprite() {
        std::vector<uint32_t> page(16 * 4);
        const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
        // Column x belongs to frame x / 4, so columns 8 to 11 are frame 2, blue, on each of the
        // four rows.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) page[y * 16 + x] = colours[x / 4];
        TextureInfo info;
        // The size is passed in bytes: 64 pixels of 4 bytes make 256.
        DeviceTexture* device =
            GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4, 16, 4, &info);
        textureId_ = Texture_CreateFromDevice(device, 16, 4);
        auto* s = new CSprite();
        for (int i = 0; i < 4; ++i) {
            // An entry is eleven 16-bit numbers, 22 bytes in all. The first is the frame's left
            // edge on the page, 8 for frame 2, and the last is the id of the page's texture.
            const int16_t f[11] = {int16_t(4 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(textureId_)};
            std::memcpy(entries_[i], f, sizeof f);
            s->pageEntries.push_back(entries_[i]);
        }
        s->frameCount = 4;
        s->width = 4, s->height = 4;
        s->UpdateCullRadius();
        // The table needs room for index 0 before the sprite is put there; that index is what the
        // function returns.
        Sprite_SetTableLength(1);
        Sprite_Put(0, s, "spr_four");
        return 0;
    }

    // texture := sprite_get_texture(spr, frame), a page-entry reference.
    static void FrameTexture(int32_t spr, int32_t frame, Result& texture) {
        // This helper contains ASSERTs, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // before using a texture that was not filled in.
        Args which{double(spr), double(frame)};
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("sprite_get_texture", &id));
        Function_GetEntry(id)->handler(&texture.value, nullptr, nullptr, which.Count(), which.Slots());
        ASSERT_EQ(texture.Kind(), static_cast<uint32_t>(VALUE_PTR));
    }

    // Stays -1 in tests that make no sprite, and TearDown then frees no texture.
    int32_t textureId_ = -1;
    // Kept in the fixture, not in FourFrameSprite, because the sprite is given these rows by
    // address and is used after that function returns.
    uint8_t entries_[4][22] = {};
};

// The draw colour is green throughout, but only the rectangle uses it: the vertices and the circle
// bring their own colours. The slanted edge of the triangle is x + y = 40, so (22, 2) with sum 24
// is inside and (38, 18) with sum 56 is outside.
TEST_F(DrawingBuiltinsGLTest, ShapesAndUserPrimitivesDrawInTheDrawColour) {
    Run("draw_set_colour", {0x00FF00});
    Run("draw_rectangle", {2, 3, 6, 8, 0});
    Run("draw_primitive_begin", {PRIMITIVE_TRIANGLE_LIST});
    Run("draw_vertex_colour", {20, 0, 0x0000FF, 1});
    Run("draw_vertex_colour", {40, 0, 0x0000FF, 1});
    Run("draw_vertex_colour", {20, 20, 0x0000FF, 1});
    Run("draw_primitive_end", {});
    Run("draw_circle_colour", {50, 30, 6, 0xFF0000, 0xFF0000, 0});
    const auto p = Read();
    EXPECT_EQ(At(p, 4, 5), kGreen);
    EXPECT_EQ(At(p, 7, 5), kBlack);
    EXPECT_EQ(At(p, 22, 2), kRed);
    EXPECT_EQ(At(p, 38, 18), kBlack) << "outside the triangle";
    EXPECT_EQ(At(p, 50, 30), kBlue);
}

TEST_F(DrawingBuiltinsGLTest, SpriteSubImageMinusOneIsTheCallingInstancesFrame) {
    const int32_t spr = FourFrameSprite();
    auto* instance = new CInstance(0, 0, 100950, -1, false);
    Instance_Register(instance);
    instance->spriteIndex = spr;
    // The fraction tells truncation from rounding: 2.7 cut down is frame 2, blue, while rounded up
    // it would be frame 3, white.
    instance->imageIndex = 2.7f;
    Run("draw_sprite", {double(spr), -1, 0, 0}, instance);         // the instance's frame 2.7: blue
    Run("draw_sprite", {double(spr), -1.000001, 8, 0}, instance);  // within the epsilon of -1
    Run("draw_sprite", {double(spr), -1, 16, 0});                  // no instance: -1 wraps to frame 3
    Run("draw_sprite_part", {double(spr), -1, 0, 0, 4, 4, 24, 0}, instance);  // floor(2.7)
    // Scaled by 2 from x 32, the 4-pixel frame covers 32 to 39, so the green pixel checked at (39,
    // 7) is its far corner.
    Run("draw_sprite_ext", {double(spr), 1, 32, 0, 2, 2, 0, 0xFFFFFF, 1}, instance);
    // Frame 3 is white, so the blend colour alone decides what shows: red.
    Run("draw_sprite_stretched_ext", {double(spr), 3, 0, 20, 8, 8, 0x0000FF, 1});
    // draw_sprite_general rounds -1 down to the instance's frame; draw_sprite_pos passes it on
    // unchanged, so it wraps to the last frame.
    Run("draw_sprite_general",
        {double(spr), -1, 0, 0, 4, 4, 40, 20, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}, instance);
    Run("draw_sprite_pos", {double(spr), -1, 50, 30, 62, 30, 62, 42, 50, 42, 1}, instance);
    const auto p = Read();
    // The general sprite covers 40 to 47 after scaling, so 47 is its last column and 48 is still
    // background.
    EXPECT_EQ(At(p, 41, 21), kBlue);
    EXPECT_EQ(At(p, 47, 27), kBlue);
    EXPECT_EQ(At(p, 48, 27), kBlack);
    EXPECT_EQ(At(p, 56, 36), kWhite);
    // The sprites in the top row start 8 pixels apart, so each of these pixels belongs to exactly
    // one call.
    EXPECT_EQ(At(p, 1, 1), kBlue);
    EXPECT_EQ(At(p, 9, 1), kBlue);
    EXPECT_EQ(At(p, 17, 1), kWhite);
    EXPECT_EQ(At(p, 25, 1), kBlue);
    EXPECT_EQ(At(p, 39, 7), kGreen) << "scaled by 2";
    EXPECT_EQ(At(p, 7, 27), kRed) << "white stretched to 8 x 8 and blended red";
    Instance_Unregister(instance);
}

TEST_F(DrawingBuiltinsGLTest, TextDrawsInTheDrawColourAndTheCornerColours) {
    Run("draw_set_colour", {0xFFFFFF});
    Args text;
    text.Real(2).Real(2).Text("HH");
    RunArgs("draw_text", text);
    Args coloured;
    coloured.Real(2).Real(26).Text("HH").Real(0x0000FF).Real(0x0000FF).Real(0x0000FF).Real(0x0000FF).Real(1);
    RunArgs("draw_text_colour", coloured);
    const auto p = Read();
    int white = 0, red = 0, other = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = At(p, x, y);
            if (c == kBlack) continue;
            // The second line is drawn from y 26, so y 24 separates the two lines.
            const bool top = y < 24;
            // Glyph edges blend with the black background, so pixels are sorted by hue and not by
            // exact value: equal channels count as white text, red alone as coloured text, and a
            // mix lands in other.
            if (top && Channel(c, 0) == Channel(c, 1) && Channel(c, 1) == Channel(c, 2)) ++white;
            else if (!top && Channel(c, 1) == 0 && Channel(c, 2) == 0 && Channel(c, 0) > 0) ++red;
            else ++other;
        }
    }
    EXPECT_GT(white, 10) << "the first line's glyphs are grey levels of white";
    EXPECT_GT(red, 10) << "the second line's glyphs are red";
    EXPECT_EQ(other, 0);
}

TEST_F(DrawingBuiltinsGLTest, HighScoresDrawNamesFromTheLeftAndValuesEndingAtTheRight) {
    Interaction_RegisterFunctions();
    Score_Clear();
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i) Score_Add("AB", 7);  // every row alike
    Run("draw_set_colour", {0xFFFFFF});
    // Rows 409 / 10 = 40 pixels apart (whole numbers): the first and the top of the second.
    Run("draw_highscore", {2, 0, 60, 409});
    // Cleared before the checks, so a failing ASSERT leaves no scores behind for later tests.
    Score_Clear();
    const auto p = Read();
    // The extremes start beyond the opposite edges, so the first lit pixel replaces both.
    int left = kWidth, right = -1, top[2] = {-1, -1}, between = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (At(p, x, y) == kBlack) continue;
            int& rowTop = top[y < 40 ? 0 : 1];
            // Scanning goes down the target, so the first lit pixel of a row gives its top, stored
            // relative to the row's start: y 45 in the second row is stored as 5.
            if (rowTop < 0) rowTop = y - (y < 40 ? 0 : 40);
            if (y >= 40) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            if (x >= 28 && x < 44) ++between;  // past "AB", before "7"
        }
    }
    // A few pixels of slack allow for the blank space a font may leave beside a glyph.
    EXPECT_GE(left, 2);
    EXPECT_LE(left, 4) << "the name starts at x1";
    EXPECT_LE(right, 59);
    EXPECT_GE(right, 55) << "the value ends at x2";
    EXPECT_EQ(between, 0);
    ASSERT_GE(top[0], 0);
    EXPECT_EQ(top[1], top[0]) << "the second row starts 40 pixels below the first";
}

TEST_F(DrawingBuiltinsGLTest, BlendModesSetThroughTheGpuBuiltinsReachThePixels) {
    // A red background lets each mode show itself: adding blue gives magenta, subtracting red
    // leaves no red.
    Run("draw_clear", {0x0000FF});
    Run("gpu_set_blendmode", {1});  // additive
    Run("draw_set_colour", {0xFF0000});
    Run("draw_rectangle", {0, 0, 9, 9, 0});
    Run("gpu_set_blendmode", {3});  // subtractive: destination minus source
    Run("draw_set_colour", {0x0000FF});
    Run("draw_rectangle", {20, 0, 29, 9, 0});
    Run("gpu_set_blendmode", {0});
    Run("gpu_set_colourwriteenable", {1, 0, 0, 1});  // red only
    Run("draw_set_colour", {0xFFFFFF});
    Run("draw_rectangle", {40, 0, 49, 9, 0});
    Run("gpu_set_colourwriteenable", {1, 1, 1, 1});
    const auto p = Read();
    EXPECT_EQ(At(p, 5, 5), kMagenta);
    EXPECT_EQ(Channel(At(p, 25, 5), 0), 0) << "red minus red";
    // With every channel written this would be white; the mask keeps the background's zero green
    // and blue.
    EXPECT_EQ(At(p, 45, 5), kRed) << "only red was written over red";
    EXPECT_EQ(At(p, 55, 5), kRed);
}

TEST_F(DrawingBuiltinsGLTest, APrimitiveOnAPageEntryShowsOnlyThatFrame) {
    Result texture;
    ASSERT_NO_FATAL_FAILURE(FrameTexture(FourFrameSprite(), 1, texture));
    int32_t id = -1;
    Args begin;
    begin.Real(PRIMITIVE_TRIANGLE_STRIP);
    // The second argument is already a value, so it is placed in its slot by hand and the call
    // passes a count of 2 instead of begin.Count().
    RValue* slot = &begin.Slots()[1];
    *slot = texture.value;  // a pointer value holds no counted reference
    ASSERT_TRUE(Function_Find("draw_primitive_begin_texture", &id));
    Result ignored;
    Function_GetEntry(id)->handler(&ignored.value, nullptr, nullptr, 2, begin.Slots());
    Value_InitUndefined(slot);
    Run("draw_set_colour", {0xFFFFFF});
    // Coordinates 0 to 1 span the frame, not the page. Were they to span the page, x 11 would show
    // red and x 29 white; instead all nine samples are green.
    Run("draw_vertex_texture", {10, 10, 0, 0});
    Run("draw_vertex_texture", {30, 10, 1, 0});
    Run("draw_vertex_texture", {10, 30, 0, 1});
    Run("draw_vertex_texture", {30, 30, 1, 1});
    Run("draw_primitive_end", {});
    const auto p = Read();
    for (int32_t y : {11, 20, 29})
        for (int32_t x : {11, 20, 29}) EXPECT_EQ(At(p, x, y), kGreen) << x << "," << y;
    EXPECT_EQ(At(p, 32, 20), kBlack);
}

// A sprite's frame handed to a sampler stage (the palette and colour-map shaders' way of
// reading a sprite) binds the page the frame lies on, not nothing.
TEST_F(DrawingBuiltinsGLTest, ASamplerStageTakesThePageOfASpritesFrame) {
    Result texture;
    ASSERT_NO_FATAL_FAILURE(FrameTexture(FourFrameSprite(), 2, texture));
    int32_t id = -1;
    if (!Function_Find("texture_set_stage", &id)) Shader_Register();
    ASSERT_TRUE(Function_Find("texture_set_stage", &id));
    Args stage{1.0};
    RValue* slot = &stage.Slots()[1];
    *slot = texture.value;  // a pointer value holds no counted reference
    Result ignored;
    Function_GetEntry(id)->handler(&ignored.value, nullptr, nullptr, 2, stage.Slots());
    EXPECT_EQ(GR_D3D_GetStageTexture(1), Texture_GetDeviceTexture(textureId_));
    // Two null pointers would also compare equal, so this check is what proves a page was bound.
    ASSERT_NE(GR_D3D_GetStageTexture(1), nullptr);
    Value_SetReal(slot, 123456789.0);  // a made-up number names no texture
    Function_GetEntry(id)->handler(&ignored.value, nullptr, nullptr, 2, stage.Slots());
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
    Value_InitUndefined(slot);
}

TEST_F(DrawingBuiltinsGLTest, GetPixelReadsWhatTheFrameDrewThroughTheView) {
    Run("draw_set_colour", {0x336699});
    Run("draw_rectangle", {4, 4, 9, 9, 0});
    // The lambda uses EXPECT because an ASSERT can only return from a void function, and this one
    // returns a number.
    auto number = [](const char* name, std::initializer_list<double> reals) {
        Args args(reals);
        Result r;
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id));
        Function_GetEntry(id)->handler(&r.value, nullptr, nullptr, args.Count(), args.Slots());
        return r.Real();
    };
    EXPECT_EQ(number("draw_getpixel", {5, 5}), 0x336699) << "not flushed yet: the read flushes first";
    EXPECT_EQ(number("draw_getpixel_ext", {5.4, 4.6}), 0xFF336699u) << "rounded; the alpha byte kept";
    EXPECT_EQ(number("draw_getpixel", {20, 20}), 0);
    // A black pixel on the target would still carry its alpha byte in the extended read, so 0
    // marks a position outside. 1e30 also exceeds the range of a 32-bit integer.
    for (double outside : {-3.0, 64.0, 1e30})
        EXPECT_EQ(number("draw_getpixel_ext", {outside, 5}), 0) << outside;
    // A view starting at room x 100 puts room x 105 on pixel 5.
    GR_Set_View_Area(100, 0, kWidth, kHeight, 0);
    EXPECT_EQ(number("draw_getpixel", {105, 5}), 0x336699);
    // With the view at 100, room x 5 would be pixel -95, so the read finds nothing.
    EXPECT_EQ(number("draw_getpixel", {5, 5}), 0);
}

}  // namespace

}  // namespace drawing_builtins_gl_test
