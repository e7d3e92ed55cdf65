// Sprites edited at run time: strips split into frames, merges, alpha taken from another
// sprite, copies, and a file sprite read back from a page stored at half size; each edit
// leaves one texture and one own page entry per frame bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "../script_error_support.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace sprite_frames_test {

namespace {

// A w x h strip whose column x has red = x (opaque).
std::vector<uint32_t> Strip(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    // The red value fills only the low byte, so the column number stays readable with & 0xFF as
    // long as the strip is at most 256 wide. The widest strip used here is 96.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(x);
    return px;
}

// Copies the entry out with memcpy, so the read does not depend on the address being aligned for
// TexturePageEntry. The result is a snapshot: it does not follow later edits of the sprite. The
// frame must have an entry, as nothing here checks for null.
TexturePageEntry Entry(const CSprite& s, int32_t frame) {
    TexturePageEntry e;
    std::memcpy(&e, s.GetPageEntry(frame), sizeof e);
    return e;
}

// gpu_ is a member, so the fake GPU is in place before the test body and is destroyed only after
// TearDown has run. Textures are therefore both made and freed while the fake is active.
class SpriteFramesTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Sprites refer to textures by their number in the texture table, so they go first, while
        // those numbers still name records.
        Sprite_FreeAll();
        Texture_FreeAll();
    }
    // A run-time sprite from a strip of n frames (kept alpha, no background removal).
    static CSprite* FromStrip(int32_t index, int32_t w, int32_t h, int32_t frames, uint32_t fill = 0) {
        // The table grows only when the index lies past its end. A repeated call with the same
        // index puts a new sprite into the existing slot, which the strip test does for each of
        // its cases.
        if (Sprite_GetCount() <= index) Sprite_SetTableLength(index + 1);
        auto* s = new CSprite();
        std::vector<uint32_t> px = Strip(w, h);
        // A fill of 0 means "keep the column pattern", so a fully transparent black strip cannot
        // be asked for through this parameter.
        if (fill != 0) std::fill(px.begin(), px.end(), fill);
        // px ends with this function while the tests go on reading frameBitmaps, so they depend on
        // the frames holding their own pixels.
        s->LoadFromPixels(px.data(), w, h, frames, true, false, false, 0, 0, true);
        Sprite_Put(index, s, ("spr_" + std::to_string(index)).c_str());
        return s;
    }
    // Every frame has its own texture and an own page entry covering it whole.
    static void ExpectOwnFrames(const CSprite& s) {
        // An ASSERT in this helper leaves only the helper, not the calling test. The two size
        // checks must come before the loop, which indexes textures and page entries by bitmap
        // number.
        ASSERT_TRUE(s.ownsPageEntries);
        ASSERT_EQ(s.textures.size(), s.frameBitmaps.size());
        ASSERT_EQ(s.pageEntries.size(), s.frameBitmaps.size());
        for (int32_t f = 0; f < static_cast<int32_t>(s.frameBitmaps.size()); ++f) {
            const TexturePageEntry e = Entry(s, f);
            EXPECT_EQ(e.texturePage, s.textures[size_t(f)]) << f;
            EXPECT_NE(Texture_GetRecord(e.texturePage), nullptr) << f;
            // One field of the source rectangle and one of the bounding size are compared with the
            // bitmap. They agree only while a frame is stored and drawn at the same size, so the
            // half-size test below checks its entry by hand instead.
            EXPECT_EQ(e.sourceWidth, s.frameBitmaps[size_t(f)].GetWidth()) << f;
            EXPECT_EQ(e.boundingHeight, s.frameBitmaps[size_t(f)].GetHeight()) << f;
        }
    }

    FakeGpuScope gpu_;
};

TEST_F(SpriteFramesTest, AStripSplitsIntoFramesOfTheWholeWidthDividedByTheCount) {
    const struct {
        int32_t frames, count, width;
        std::vector<int32_t> firstColumns;
    } cases[] = {
        {3, 3, 32, {0, 32, 64}},
        {5, 5, 19, {0, 19, 38, 57, 76}},  // column 95 is in no frame
        {0, 1, 96, {0}},
        {-2, 1, 96, {0}},
    };
    // Width per frame is the integer quotient: 96 / 3 = 32, and 96 / 5 = 19 with one column left
    // over. Counts of 0 and -2 both give one frame of the full 96 columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const CSprite& s = *FromStrip(0, 96, 32, c.frames);
        ASSERT_EQ(s.frameCount, c.count);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, 32);
        ASSERT_EQ(s.frameBitmaps.size(), size_t(c.count));
        for (int32_t f = 0; f < c.count; ++f) {
            const CBitmap32& b = s.frameBitmaps[size_t(f)];
            EXPECT_EQ(b.GetWidth(), c.width);
            EXPECT_EQ(b.GetPixels()[0] & 0xFF, uint32_t(c.firstColumns[size_t(f)]));
            // The last pixel of the first row proves where a frame stops, as the first pixel
            // proves where it starts. For frame 4 of 5 that is 76 + 19 - 1 = 94.
            EXPECT_EQ(b.GetPixels()[b.GetWidth() - 1] & 0xFF, uint32_t(c.firstColumns[size_t(f)] + c.width - 1));
        }
        ExpectOwnFrames(s);
        // The box's right side names the last column inside it, so a 32 wide frame ends at 31.
        EXPECT_EQ(s.bbox.right, float(c.width - 1)) << "automatic box from opaque bitmaps";
    }
}

TEST_F(SpriteFramesTest, MergeAppendsTheSourceFramesAtTheDestinationsSize) {
    CSprite& target = *FromStrip(0, 96, 32, 3);
    const CSprite& source = *FromStrip(1, 32, 16, 2);
    // The target has three 32 x 32 frames and the source two of 16 x 16, so the merge must scale
    // both axes by two and give 3 + 2 = 5 frames.
    target.Merge(source);
    ASSERT_EQ(target.frameCount, 5);
    for (const CBitmap32& b : target.frameBitmaps) {
        EXPECT_EQ(b.GetWidth(), 32);
        EXPECT_EQ(b.GetHeight(), 32);
    }
    // Frame 4 is source frame 1, cut from columns 16 to 31 of its strip. Its last column, red 31,
    // must still be at the right edge after the stretch.
    EXPECT_EQ(target.frameBitmaps[4].GetPixels()[31] & 0xFF, 31u) << "source frame 1 stretched from 16 wide";
    ExpectOwnFrames(target);

    // A file sprite has no bitmaps of its own: both directions are refused.
    Sprite_SetTableLength(3);
    auto* file = new CSprite();
    // The sprite keeps just the address of this local and does not own it, so the entry has to
    // outlive the calls below that may look at the frame.
    TexturePageEntry entry{};
    file->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&entry));
    file->frameCount = 1;
    Sprite_Put(2, file, "spr_file");
    EXPECT_EQ(errortest::ErrorOf([&] { file->Merge(source); }),
              "sprite_merge() requires the destination sprite to have been duplicated");
    EXPECT_EQ(errortest::ErrorOf([&] { target.Merge(*file); }),
              "sprite_merge() requires the source sprite to have been duplicated");
    // The refusal must come before any frame is appended: the count is still the 5 of the first
    // merge.
    EXPECT_EQ(target.frameCount, 5);
    EXPECT_EQ(errortest::ErrorOf([&] { file->SetAlphaFromSprite(source); }),
              "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
}

TEST_F(SpriteFramesTest, AlphaComesFromTheSourceFramesInTurn) {
    CSprite& target = *FromStrip(0, 24, 8, 3, 0xFFFFFFFFu);
    CSprite& source = *FromStrip(1, 16, 8, 2, 0xFF404040u);
    // The frame is 8 x 8, hence 64 pixels. The bitmap is changed directly, without touching its
    // texture, so the alpha 0x80 expected below can only come from the bitmap.
    std::fill(source.frameBitmaps[1].GetPixels(), source.frameBitmaps[1].GetPixels() + 64, 0xFF808080u);
    const std::vector<int32_t> before = target.textures;
    target.SetAlphaFromSprite(source);
    // Three target frames take from two source frames, so the third wraps round to source frame 0.
    // The source pixels are opaque greys, and the expected alpha is the grey level, not their own
    // alpha of 0xFF.
    const uint32_t expected[] = {0x40, 0x80, 0x40};
    for (int f = 0; f < 3; ++f) EXPECT_EQ(target.frameBitmaps[size_t(f)].GetPixels()[0] >> 24, expected[f]) << f;
    EXPECT_NE(target.textures, before) << "new textures for the changed pixels";
    ExpectOwnFrames(target);
}

TEST_F(SpriteFramesTest, ADuplicateOfAHalfSizePageHasHalfSizeBitmapsDrawnAtFullSize) {
    // A 16 x 16 frame whose page holds it at 8 x 8.
    const std::vector<uint32_t> page(64, 0xFF0000FFu);
    const int32_t texture = Texture_CreateFromPixels(8, 8, reinterpret_cast<const uint8_t*>(page.data()), 256);
    TexturePageEntry entry{};
    // Stored at 8 and drawn at 16: the source size describes the page's pixels, the target and
    // bounding sizes the frame as it is drawn.
    entry.sourceWidth = entry.sourceHeight = 8;
    entry.targetWidth = entry.targetHeight = entry.boundingWidth = entry.boundingHeight = 16;
    entry.texturePage = static_cast<int16_t>(texture);
    Sprite_SetTableLength(1);
    auto* file = new CSprite();
    file->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&entry));
    file->frameCount = 1;
    file->width = file->height = 16;
    auto* nine = new CNineSliceData();
    nine->left = 3;
    file->SetNineSlice(nine);
    Sprite_Put(0, file, "spr_file");

    // The table has one slot, so the copy is appended as index 1, and its generated name carries
    // that number.
    const int32_t copy = Sprite_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CSprite& dup = *Sprite_Get(copy);
    EXPECT_STREQ(dup.name, "__newsprite1");
    ASSERT_EQ(dup.frameBitmaps.size(), 1u);
    // The bitmap keeps the 8 pixels that were stored, while the sprite's width stays 16. The
    // copy's own entry has to carry both sizes, or it would be drawn at half size.
    EXPECT_EQ(dup.frameBitmaps[0].GetWidth(), 8);
    EXPECT_EQ(dup.width, 16);
    const TexturePageEntry own = Entry(dup, 0);
    EXPECT_EQ(own.sourceWidth, 8);
    EXPECT_EQ(own.targetWidth, 16);
    EXPECT_EQ(own.boundingHeight, 16);
    EXPECT_NE(own.texturePage, texture) << "a texture of its own";
    EXPECT_TRUE(dup.ownsPageEntries);
    ASSERT_NE(dup.nineSlice, nullptr);
    // Different pointers with equal margins show that later changes to one sprite's nine-slice do
    // not reach the other.
    EXPECT_NE(dup.nineSlice, nine) << "a copy of the settings";
    EXPECT_EQ(dup.nineSlice->left, 3);
    EXPECT_EQ(Sprite_Duplicate(9), -1);

    // The destination comes first, then the source. The slot is looked up again by index
    // afterwards instead of through the file pointer, whose sprite the assignment may have
    // replaced.
    EXPECT_TRUE(Sprite_Assign(0, copy)) << "into a file sprite's slot";
    EXPECT_STREQ(Sprite_Get(0)->name, "spr_file") << "the destination keeps its name";
    EXPECT_EQ(Sprite_Get(0)->frameBitmaps.size(), 1u);
    // Here the source is missing; in the next call the source is good and the destination index
    // lies past the two slots.
    EXPECT_FALSE(Sprite_Assign(0, 9));
    EXPECT_FALSE(Sprite_Assign(5, copy)) << "outside the table";
}

}  // namespace

}  // namespace sprite_frames_test
