// Fonts made from sprites: glyphs from the characters in frame order with an added space,
// proportional widths from the frames' page entries (a vector sprite's from its frame
// bounds), the add and replace paths and their built-ins' refusals, and (on the real GL
// device) a line drawn with the frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../graphics/builtin_call.h"
#include "../graphics_api/gl_fixture.h"
#include "../header_test_support.h"
#include "../script_error_support.h"
#include "font/font.h"
#include "font/font_sprite.h"
#include "font/font_table.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace sprite_font_test {

namespace {

using builtintest::Real;
using errortest::ErrorOf;

// A 10 x 12 sprite whose three frames are page entries with the given target x and width.
struct EntrySprite {
    // Owns the page entries. The sprite keeps bare pointers into this vector, so the EntrySprite
    // has to stay alive, and the vector unchanged, while a font is made from the sprite.
    std::vector<TexturePageEntry> entries;
    int32_t index = -1;
    EntrySprite(std::initializer_list<std::pair<int16_t, int16_t>> boxes) {
        for (const auto& [x, w] : boxes) {
            TexturePageEntry e{};
            e.targetX = x;
            e.targetWidth = w;
            e.targetHeight = 12;
            entries.push_back(e);
        }
        // Takes the slot after the last one, so a test can make several of these sprites and each
        // gets its own index.
        index = Sprite_GetCount();
        Sprite_SetTableLength(index + 1);
        auto* s = new CSprite();
        s->width = 10;
        s->height = 12;
        s->frameCount = static_cast<int32_t>(entries.size());
        // A second loop on purpose: growing entries in the first one could move its elements and
        // leave earlier pointers dangling.
        for (const TexturePageEntry& e : entries)
            s->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&e));
        Sprite_Put(index, s, "spr_letters");
    }
};

// One expected glyph. A sprite font keeps the frame index in the glyph's width field, so frame is
// compared with width and not with a size in pixels.
struct GlyphRow {
    uint32_t character;
    int16_t frame, shift, offset;
};

class SpriteFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        Font_InitFreeType();
        Sprite_ResetTable();
    }
    // Function_Clear and Header_Reset undo what the built-ins test sets up, so that its functions
    // and header do not reach the next test.
    void TearDown() override {
        Font_Shutdown();
        Sprite_FreeAll();
        Function_Clear();
        Header_Reset();
    }
    static void ExpectGlyphs(const CFontKW& font, const std::vector<GlyphRow>& rows) {
        // Protects the indexing below. A fatal failure in a helper returns only from the helper,
        // so the calling test carries on with its next check.
        ASSERT_EQ(font.glyphs.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(font.glyphs[i].character, rows[i].character);
            EXPECT_EQ(font.glyphs[i].width, rows[i].frame) << "the frame index";
            EXPECT_EQ(font.glyphs[i].height, 12);
            EXPECT_EQ(font.glyphs[i].shift, rows[i].shift);
            EXPECT_EQ(font.glyphs[i].offset, rows[i].offset);
        }
    }
};

TEST_F(SpriteFontTest, GlyphsFollowTheFramesWithASpaceAsWideAsTheWidest) {
    // The frames are 5, 8 and 3 wide at x 2, 0 and 1. With separation 2, 'A' advances 5 + 2 = 7 at
    // offset -2, and the space takes the widest frame, 8 + 2 = 10. Without proportional widths
    // each glyph advances the sprite's width, 10 + 2 = 12.
    const EntrySprite sprite({{2, 5}, {0, 8}, {1, 3}});
    const struct {
        const char* characters;
        bool proportional;
        std::vector<GlyphRow> glyphs;
    } cases[] = {
        // Proportional: the frame's width plus the separation 2, moved left by its x.
        {"ABC", true, {{' ', 3, 10, 0}, {'A', 0, 7, -2}, {'B', 1, 10, 0}, {'C', 2, 5, -1}}},
        {"ABC", false, {{' ', 3, 12, 0}, {'A', 0, 12, 0}, {'B', 1, 12, 0}, {'C', 2, 12, 0}}},
        // A space among the characters: none added; more characters than frames: cut.
        {"A B", true, {{' ', 1, 10, 0}, {'A', 0, 7, -2}, {'B', 2, 5, -1}}},
        {"ZYXW", true, {{' ', 3, 10, 0}, {'X', 2, 5, -1}, {'Y', 1, 10, 0}, {'Z', 0, 7, -2}}},
        // Characters above 0xFFFF keep their low 16 bits.
        {"\xF0\x9F\x98\x80", false, {{' ', 1, 12, 0}, {0xF600, 0, 12, 0}}},
    };
    // Glyphs end up sorted by character while each keeps the frame of its place in the string: in
    // "ZYXW" the W has no frame and is dropped, and X, Y, Z show frames 2, 1, 0. An added space
    // gets the number of characters used as its frame, such as 3 for "ABC".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.characters) + (c.proportional ? " prop" : ""));
        const std::unique_ptr<CFontKW> font =
            Font_MakeFromSprite(sprite.index, c.characters, c.proportional, 2);
        ASSERT_TRUE(font->valid);
        ExpectGlyphs(*font, c.glyphs);
        EXPECT_EQ(font->sprite, sprite.index);
        EXPECT_EQ(font->name, "spr_letters");
        EXPECT_EQ(font->lineHeight, 12);
        EXPECT_EQ(font->first, 32);
        // last comes from the number of glyphs and not from the highest character: "ABC" with its
        // space has 4 glyphs and gives 36, although 'C' is 67.
        EXPECT_EQ(font->last, 32 + static_cast<int32_t>(c.glyphs.size()));
    }
    // A 5-frame sprite with the characters ABC: A, B, C and the added space.
    const EntrySprite five({{0, 4}, {0, 6}, {0, 5}, {0, 9}, {0, 9}});
    // The space is 6 wide, the widest of the three frames used; the two 9-wide frames have no
    // character and do not count. The temporary font lives until the call ends, so passing it by
    // reference is fine.
    ExpectGlyphs(*Font_MakeFromSprite(five.index, "ABC", true, 0),
                 {{' ', 3, 6, 0}, {'A', 0, 4, 0}, {'B', 1, 6, 0}, {'C', 2, 5, 0}});
}

TEST_F(SpriteFontTest, ProportionalVectorGlyphsTakeTheFramesBoundsNotTheirPageEntries) {
    // Both page entries are 9 wide, which would give an advance of 11, so a font that read them
    // instead of the bounds would fail below.
    const EntrySprite sprite({{0, 9}, {0, 9}});
    CSprite* s = Sprite_Get(sprite.index);
    s->kind = SPRITE_KIND_VECTOR;
    s->vector.reset(new VectorData());
    s->vector->timeline.frames.resize(2);
    // Truncation goes toward zero: the first frame's offset of -1.5 becomes -1, where rounding
    // down would give -2. Its advance is 7.9 - 1.5 + 2 = 8.4, cut to 8, and as the larger of the
    // two it is also the space's.
    const float bounds[2][4] = {{1.5f, 7.9f, 0.0f, 12.0f},
                                {-2.0f, 3.0f, 0.0f, 12.0f}};  // min x, max x, min y, max y
    for (size_t i = 0; i < 2; ++i)
        std::memcpy(s->vector->timeline.frames[i].bounds, bounds[i], sizeof bounds[i]);
    // Widths 6.4 and 5 plus the separation 2, truncated; offsets -1.5 and 2 truncated.
    ExpectGlyphs(*Font_MakeFromSprite(sprite.index, "AB", true, 2),
                 {{' ', 2, 8, 0}, {'A', 0, 8, -1}, {'B', 1, 7, 2}});
}

TEST_F(SpriteFontTest, AddAndReplaceFillSlotsAndRefuseSpritesWithoutFrames) {
    const EntrySprite sprite({{0, 4}, {0, 6}, {0, 5}});
    // Only the first character is given and the frames count up from it: three frames make 'a',
    // 'b' and 'c', so 'd' is not found.
    const int32_t index = Font_AddSprite(sprite.index, 'a', false, 0);
    ASSERT_EQ(index, 0);
    EXPECT_STREQ(Font_GetName(index), "__newfont0");
    ASSERT_NE(Font_ByIndex(index)->GetGlyph('c'), nullptr);
    EXPECT_EQ(Font_ByIndex(index)->GetGlyph('d'), nullptr);

    // A sprite without page entries (or none at all) makes no font.
    Sprite_SetTableLength(Sprite_GetCount() + 1);
    Sprite_Put(Sprite_GetCount() - 1, new CSprite(), "spr_empty");
    EXPECT_EQ(Font_AddSpriteExt(Sprite_GetCount() - 1, "x", false, 0), -1);
    EXPECT_EQ(Font_AddSpriteExt(99, "x", false, 0), -1);
    // The refused calls must not use up a slot either.
    EXPECT_EQ(Font_Count(), 1);

    EXPECT_TRUE(Font_ReplaceSpriteExt(index, sprite.index, "XY", true, 1));
    EXPECT_STREQ(Font_GetName(index), "__newfont0") << "the slot keeps its name";
    EXPECT_EQ(Font_ByIndex(index)->GetGlyph('a'), nullptr);
    // 'Y' is the second character and takes frame 1: 6 wide plus the separation 1.
    EXPECT_EQ(Font_ByIndex(index)->GetShift('Y'), 7);
    const CFontKW* before = Font_ByIndex(index);
    EXPECT_FALSE(Font_ReplaceSpriteExt(index, 99, "Q", true, 1));
    // Here the sprite is good and font 5 is missing; the line before has a good font and a missing
    // sprite.
    EXPECT_FALSE(Font_ReplaceSprite(5, sprite.index, 'a', true, 1));
    EXPECT_EQ(Font_ByIndex(index), before) << "a failed replace keeps the old font";
}

TEST_F(SpriteFontTest, TheBuiltInsCheckTheSpriteAndTheFont) {
    TestHeader_UseRuntime(true);
    // The table is emptied and filled again because the calls below find the built-ins by name.
    Function_Clear();
    Resource_Register();
    const EntrySprite sprite({{0, 4}, {0, 6}});
    // A double, since the built-ins receive their numbers as reals.
    const double s = sprite.index;
    // The result is the new font's index, 0 and then 1. The 65 is the code of 'A', the first
    // character.
    EXPECT_EQ(Real("font_add_sprite", {s, 65.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(Real("font_add_sprite_ext", {s, "AB", 1.0, 0.0}), 1.0);
    EXPECT_EQ(ErrorOf([&] {
                  Real("font_add_sprite", {7.0, 65.0, 0.0, 0.0});
              }),
              "Trying to create font from non-existing sprite.");
    EXPECT_EQ(ErrorOf([&] {
                  Real("font_add_sprite_ext", {-1.0, "A", 0.0, 0.0});
              }),
              "Trying to create font from non-existing sprite.");
    // 97 is 'a', so the sprite's two frames become 'a' and 'b'. A successful replace returns 1,
    // not the font's index.
    EXPECT_EQ(Real("font_replace_sprite", {0.0, s, 97.0, 0.0, 0.0}), 1.0);
    EXPECT_NE(Font_ByIndex(0)->GetGlyph('b'), nullptr);
    EXPECT_EQ(Real("font_replace_sprite_ext", {1.0, s, "xy", 0.0, 0.0}), 1.0);
    EXPECT_NE(Font_ByIndex(1)->GetGlyph('y'), nullptr);
    EXPECT_EQ(ErrorOf([&] {
                  // The sprite is valid here, so the error can only be about font 9. The last case
                  // turns this round, with font 1 present and sprite 9 missing.
                  Real("font_replace_sprite", {9.0, s, 97.0, 0.0, 0.0});
              }),
              "Trying to replace non-existing font.");
    const CFontKW* kept = Font_ByIndex(1);
    EXPECT_EQ(ErrorOf([&] {
                  Real("font_replace_sprite_ext", {1.0, 9.0, "q", 0.0, 0.0});
              }),
              "Trying to replace font from non-existing sprite.");
    EXPECT_EQ(Font_ByIndex(1), kept);
}

// ---- Drawing on the real device -----------------------------------------------------------

class SpriteFontGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Font_InitFreeType();
        Sprite_ResetTable();
        GR_Draw_Set_Colour(0xFFFFFF);
        GR_Draw_Set_Alpha(1.0f);
        // Two 4 x 4 frames, red then green, with the origin (1, 1).
        std::vector<uint32_t> strip(32);
        // Both frames lie side by side in one strip 8 pixels wide, so a row starts at y * 8 and
        // its left half belongs to frame 0.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) strip[size_t(y * 8 + x)] = x < 4 ? kRed : kGreen;
        Sprite_SetTableLength(1);
        auto* sprite = new CSprite();
        sprite->LoadFromPixels(strip.data(), 8, 4, 2, false, false, false, 1, 1, true);
        Sprite_Put(0, sprite, "spr_font");
        font_ = Font_AddSpriteExt(0, "AB", false, 1);  // shift 5, the space too
        ASSERT_EQ(font_, 0);
        Font_SetCurrent(font_);
    }
    void TearDown() override {
        // Fonts go first because they refer to a sprite by index, then the sprites, their textures
        // and the device.
        Font_Shutdown();
        Sprite_FreeAll();
        Texture_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Red is in the lowest byte and alpha in the highest, the layout in which Read returns pixels.
    static constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;
    int32_t font_ = -1;
};

TEST_F(SpriteFontGLTest, ALineDrawsEachCharactersFrameAndASpaceLeavesAGap) {
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    // The pen moves 5 for each character: A covers columns 10 to 13, B 15 to 18, the space leaves
    // 20 to 24 empty and the second A covers 25 to 28. The first column is 10 although the
    // sprite's origin is (1, 1), so the origin does not shift the glyphs.
    GR_Text_Draw(10, 10, "AB A", -1, -1);
    const std::vector<uint32_t> p = Read();
    const struct {
        int32_t x;
        uint32_t colour;
    } columns[] = {{10, kRed},        {13, kRed},        {14, 0xFF000000u}, {15, kGreen}, {18, kGreen},
                   {19, 0xFF000000u}, {24, 0xFF000000u}, {25, kRed},        {28, kRed},   {29, 0xFF000000u}};
    for (const auto& c : columns) {
        EXPECT_EQ(At(p, c.x, 10), c.colour) << c.x;
        EXPECT_EQ(At(p, c.x, 13), c.colour) << c.x;
    }
    EXPECT_EQ(At(p, 10, 14), 0xFF000000u) << "four rows high";
    // Four characters of 5 pixels: the separation after the last one counts too.
    EXPECT_EQ(GR_Text_Width("AB A", -1, -1), 20);

    // Scaled by 2: each frame 8 pixels wide, the pen moving 10.
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    // B covers 10 to 17 and A starts at 20, so columns 18 and 19 are the separation, scaled as
    // well.
    GR_Text_Draw_Transformed(10, 20, "BA", -1, -1, 2, 2, 0);
    const std::vector<uint32_t> scaled = Read();
    EXPECT_EQ(At(scaled, 10, 20), kGreen);
    EXPECT_EQ(At(scaled, 17, 27), kGreen);
    EXPECT_EQ(At(scaled, 18, 20), 0xFF000000u);
    EXPECT_EQ(At(scaled, 20, 20), kRed);
    EXPECT_EQ(At(scaled, 27, 27), kRed);

    // The colour form tints the frames with its corner colours (blue on red gives black;
    // white keeps the frame).
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    // 0xFF0000 is blue here, as red is the lowest byte. Multiplied with a pure red frame it leaves
    // no colour, while alpha stays full.
    GR_Text_Draw_Colour(10, 30, "AA", -1, -1, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 1.0f);
    GR_Text_Draw_Colour(30, 30, "A", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
    const std::vector<uint32_t> tinted = Read();
    EXPECT_EQ(At(tinted, 11, 31), 0xFF000000u);
    EXPECT_EQ(At(tinted, 31, 31), kRed);
}

}  // namespace

}  // namespace sprite_font_test
