// Sprites: the table's lookups and life cycle, the record's defaults, the scaled box
// with and without nine-slice data, where each kind of frame has its pixels, the start-up's
// texture step, and the nine-slice struct's life.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../collector_test_support.h"
#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/weak_ref.h"
#include "host/clock.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace sprite_test {

namespace {

// The sprite table and the integer collision mode are global, so both are put back before and
// after each test. Box results depend on that mode, and a value left over from another test would
// shift right and bottom by a pixel.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
    }
    void TearDown() override {
        Sprite_FreeAll();
        Collision_SetIntegerMode(false);
    }
};

TEST_F(SpriteTest, TheTableAppendsNamesLooksUpAndNeverReusesSlots) {
    EXPECT_EQ(Sprite_Get(0), nullptr);
    EXPECT_EQ(Sprite_AddEmpty(), 0);
    EXPECT_EQ(Sprite_AddEmpty(), 1);
    CSprite* first = Sprite_Get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_STREQ(Sprite_GetName(1), "__newsprite1");
    // Compares addresses, not text: the record and the table must share one string.
    EXPECT_EQ(first->name, Sprite_GetName(0)) << "the record names the table's copy";
    // With two sprites, 2 is the first index past the end. The two extremes catch a bounds check
    // that overflows or looks at one side only.
    for (int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Sprite_Get(bad), nullptr) << bad;
        EXPECT_FALSE(Sprite_Exists(bad)) << bad;
        EXPECT_STREQ(Sprite_GetName(bad), "<undefined>") << bad;
    }

    EXPECT_TRUE(Sprite_Delete(0));
    // The second delete finds the slot already empty and reports false.
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Get(0), nullptr);
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    // Index 0 is free but is not handed out again, so an old index cannot come to mean a different
    // sprite. The count of 3 therefore includes the empty slot, while just 2 sprites are live.
    EXPECT_EQ(Sprite_AddEmpty(), 2) << "a deleted slot stays empty";
    EXPECT_EQ(Sprite_GetCount(), 3);
    EXPECT_EQ(Sprite_CountLive(), 2);
    EXPECT_STREQ(Sprite_GetName(1), "__newsprite1") << "names survive the table growing";

    // Only a reset of the whole table starts the numbering at 0 again.
    Sprite_ResetTable();
    EXPECT_EQ(Sprite_GetCount(), 0);
    EXPECT_EQ(Sprite_AddEmpty(), 0);
}

TEST_F(SpriteTest, ANewSpriteHasTheDefaults) {
    const CSprite* s = Sprite_Get(Sprite_AddEmpty());
    // A sprite without frames still measures 1 x 1, not 0 x 0.
    EXPECT_EQ(s->width, 1);
    EXPECT_EQ(s->height, 1);
    EXPECT_EQ(s->frameCount, 0);
    EXPECT_EQ(s->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(s->bboxMode, BBOX_MODE_AUTOMATIC);
    EXPECT_EQ(s->playbackSpeed, 30.0f);
    EXPECT_EQ(s->playbackSpeedType, 0);
    EXPECT_TRUE(s->precise);
    EXPECT_TRUE(s->transparent);
    EXPECT_TRUE(s->preload);
    EXPECT_FALSE(s->smooth);
    EXPECT_FALSE(s->HasEnabledNineSlice());
}

// One call of ComputeBoundingBox with its expected result. The input box is inclusive, so 0 to 31
// covers 32 pixels. The vertical origin is not part of a case; the test sets it on the sprite
// beforehand.
struct BoxCase {
    const char* what;
    SpriteRect box;
    int32_t xOrigin;
    float xscale, yscale;
    bool integerMode;
    SpriteRect expected;
};

// Overwrites the sprite's box and horizontal origin and the global integer mode for each case, and
// leaves the last case's values behind. Size, vertical origin and nine-slice data stay as the
// caller set them.
void ExpectBoxes(CSprite* s, const BoxCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const BoxCase& c = cases[i];
        s->bbox = c.box;
        s->xOrigin = c.xOrigin;
        Collision_SetIntegerMode(c.integerMode);
        SpriteRect r;
        s->ComputeBoundingBox(&r, c.xscale, c.yscale);
        EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_FLOAT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_FLOAT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
}

TEST_F(SpriteTest, ThePlainBoxIsScaledAroundTheOrigin) {
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    s->width = s->height = 32;
    // Applies to all the cases. With the far side one past the inclusive 31, the scaled case gives
    // top (0 - 16) * 0.5 = -8 and bottom (32 - 16) * 0.5 = 8. Mirroring by -2 turns 0 and 32 into
    // 0 and -64, which must then be swapped so that left stays below right.
    s->yOrigin = 16;
    const BoxCase cases[] = {
        {"centred", {0, 0, 31, 31}, 16, 1, 1, false, {-16, -16, 16, 16}},
        {"integer mode ends a pixel earlier", {0, 0, 31, 31}, 16, 1, 1, true, {-16, -16, 15, 15}},
        {"scaled", {0, 0, 31, 31}, 0, 2, 0.5f, false, {0, -8, 64, 8}},
        {"mirrored and put in order", {0, 0, 31, 31}, 0, -2, 1, false, {-64, -16, 0, 16}},
    };
    ExpectBoxes(s, cases, std::size(cases));
}

TEST_F(SpriteTest, AFramesRectComesFromItsPageEntryBitmapOrVectorBounds) {
    // Page entries: the cropped target rectangle; a null entry has none.
    TexturePageEntry entry{};
    // The expected rectangle is {3, 2, 3 + 5, 2 + 7}: for page entries right and bottom are one
    // past the last pixel, unlike the inclusive bitmap case below.
    entry.targetX = 3, entry.targetY = 2, entry.targetWidth = 5, entry.targetHeight = 7;
    CSprite* paged = Sprite_Get(Sprite_AddEmpty());
    paged->pageEntries = {reinterpret_cast<const uint8_t*>(&entry), nullptr};
    paged->frameCount = 2;
    // Bitmaps: the visible pixels, inclusive.
    CSprite* drawn = Sprite_Get(Sprite_AddEmpty());
    std::vector<uint32_t> pixels(8 * 6, 0);
    // Only pixels (2, 1) and (6, 4) are visible in the 8 x 6 bitmap, and the expected rectangle
    // {2, 1, 6, 4} just spans them.
    pixels[1 * 8 + 2] = pixels[4 * 8 + 6] = 0xFF0000FFu;
    drawn->frameBitmaps.push_back(CBitmap32::FromPixels(pixels.data(), 8, 6, false, false, true));
    drawn->frameCount = 1;
    // Vector frames: their bounds (min x, max x, min y, max y).
    CSprite* vector = Sprite_Get(Sprite_AddEmpty());
    vector->kind = SPRITE_KIND_VECTOR;
    vector->vector.reset(new VectorData());
    vector->vector->timeline.frames.resize(1);
    // The stored order differs from SpriteRect's left, top, right, bottom, so the middle two
    // values have to change places: {-1.5, 2, 9, 4.25}.
    const float bounds[4] = {-1.5f, 9.0f, 2.0f, 4.25f};
    std::memcpy(vector->vector->timeline.frames[0].bounds, bounds, sizeof bounds);
    vector->frameCount = 1;
    // A skeleton's entries are atlas pages, not frames.
    CSprite* skeleton = Sprite_Get(Sprite_AddEmpty());
    skeleton->kind = SPRITE_KIND_SKELETON;
    // The same entry gives a real rectangle for the paged sprite, so an empty result here can only
    // be due to the skeleton kind.
    skeleton->pageEntries = {reinterpret_cast<const uint8_t*>(&entry)};
    skeleton->frameCount = SPRITE_SKELETON_FRAME_COUNT;

    const struct {
        const char* what;
        const CSprite* sprite;
        int32_t frame;
        SpriteRect expected;
    } cases[] = {
        {"page entry", paged, 0, {3, 2, 8, 9}},    {"null entry", paged, 1, {}},
        {"past the frames", paged, 2, {}},         {"negative frame", paged, -1, {}},
        {"bitmap", drawn, 0, {2, 1, 6, 4}},        {"vector", vector, 0, {-1.5f, 2.0f, 9.0f, 4.25f}},
        {"vector past its frames", vector, 1, {}}, {"skeleton", skeleton, 0, {}},
    };
    // An empty rectangle is the answer for frames out of range on either side, for a null entry
    // and for a skeleton; none of these may read past the frame list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SpriteRect r = c.sprite->GetFrameRect(c.frame);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(SpriteTest, TheStartUpTextureStepMakesTexturesAndEntriesForBitmapFramesOnly) {
    CSprite* drawn = Sprite_Get(Sprite_AddEmpty());
    // Both frames are built from the same 3 x 2 pixels, so the checks below tell them apart by
    // texture number and not by content.
    const std::vector<uint32_t> pixels(3 * 2, 0xFF00FF00u);
    for (int i = 0; i < 2; ++i)
        drawn->frameBitmaps.push_back(CBitmap32::FromPixels(pixels.data(), 3, 2, false, false, true));
    drawn->frameCount = 2;
    TexturePageEntry fileEntry{};
    CSprite* fromFile = Sprite_Get(Sprite_AddEmpty());
    fromFile->pageEntries = {reinterpret_cast<const uint8_t*>(&fileEntry)};
    fromFile->frameCount = 1;
    // Deleting at once leaves a null slot at the end of the table, which the texture step has to
    // get past.
    Sprite_Delete(Sprite_AddEmpty());  // an empty slot is passed over

    Sprite_InitTextures();
    ASSERT_EQ(drawn->textures.size(), 2u);
    ASSERT_EQ(drawn->pageEntries.size(), 2u);
    EXPECT_TRUE(drawn->ownsPageEntries);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(Texture_GetRecord(drawn->textures[i]), nullptr);
        TexturePageEntry e;
        std::memcpy(&e, drawn->pageEntries[i], sizeof e);
        // Each entry must point at its own frame's texture. The sizes 3 and 2 come from the
        // bitmap, since no file entry exists to supply them.
        EXPECT_EQ(e.texturePage, drawn->textures[i]);
        EXPECT_EQ(e.boundingWidth, 3);
        EXPECT_EQ(e.targetHeight, 2);
    }
    // Compares the pointer itself: a rebuilt entry with equal contents would fail too.
    EXPECT_EQ(fromFile->pageEntries[0], reinterpret_cast<const uint8_t*>(&fileEntry))
        << "the file's entry stays";
    EXPECT_TRUE(fromFile->textures.empty());
    EXPECT_FALSE(fromFile->ownsPageEntries);
    // This fixture's TearDown has no call that empties the texture table, so the test lets go of
    // the textures it caused to be made.
    drawn->FreeTextures();
}

TEST_F(SpriteTest, TheNineSliceBoxKeepsTheMarginsAndStretchesTheCentre) {
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    s->width = s->height = 32;
    auto* nine = new CNineSliceData();
    // Margins of 8 on a 32 wide frame leave a 16 wide centre. At twice the width 64 is drawn: the
    // margins keep their 8 pixels and the centre grows to 48, three times its size.
    nine->left = nine->top = nine->right = nine->bottom = 8;
    nine->enabled = true;
    s->SetNineSlice(nine);
    // At double width a left of 12 lies 4 into the centre, giving 8 + 4 * 3 = 20. A right of 27
    // ends at 28, 4 from the frame's edge, and stays 4 from the drawn edge: 64 - 4 = 60. An origin
    // of 16 becomes 32 and moves 4 to 60 to -28 to 28. At a quarter of the width only 8 pixels are
    // drawn, less than the two margins, so right is held at 8.
    const BoxCase cases[] = {
        {"scale 1 is the plain box", {0, 0, 31, 31}, 0, 1, 1, false, {0, 0, 32, 32}},
        {"twice as wide", {0, 0, 31, 31}, 0, 2, 1, false, {0, 0, 64, 32}},
        {"sides inside the margins stay put", {4, 0, 27, 31}, 0, 2, 1, false, {4, 0, 60, 32}},
        {"a side inside the centre is stretched", {12, 0, 31, 31}, 0, 2, 1, false, {20, 0, 64, 32}},
        {"narrower than the margins: clamped to the drawn width",
         {0, 0, 31, 31},
         0,
         0.25f,
         1,
         false,
         {0, 0, 8, 32}},
        {"the origin is scaled", {4, 0, 27, 31}, 16, 2, 1, false, {-28, 0, 28, 32}},
        {"mirrored", {4, 0, 27, 31}, 0, -2, 1, false, {-60, 0, -4, 32}},
        {"integer mode", {0, 0, 31, 31}, 0, 2, 1, true, {0, 0, 63, 31}},
    };
    ExpectBoxes(s, cases, std::size(cases));

    // Changed through the test's own pointer after SetNineSlice, so the sprite must refer to this
    // very object. The box is then scaled plainly: 4 * 2 = 8 and 28 * 2 = 56.
    nine->enabled = false;
    const BoxCase off[] = {{"switched off: the plain box", {4, 0, 27, 31}, 0, 2, 1, false, {8, 0, 56, 32}}};
    ExpectBoxes(s, off, std::size(off));
}

TEST_F(SpriteTest, MarginsWiderThanTheFrameNeverDivideByZero) {
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    s->width = s->height = 10;
    auto* nine = new CNineSliceData();
    // 10 - 5 - 5 leaves a centre of 0, so a stretch factor of drawn centre over source centre
    // would be 20 / 0.
    nine->left = nine->right = 5;  // no centre column at all
    nine->top = 8;
    // The rows go further: 10 - 8 - 8 is -6, a negative centre, while 14 rows are still drawn
    // between the margins.
    nine->bottom = 8;  // overlapping rows
    nine->enabled = true;
    s->SetNineSlice(nine);
    s->bbox = {0, 0, 9, 9};
    SpriteRect r;
    s->ComputeBoundingBox(&r, 3, 3);
    // Columns: 30 drawn, a 5-pixel left column and a 20-pixel centre; the right edge (10)
    // lies in the right column. Rows: 30 drawn, 8 + 14 + 8.
    EXPECT_FLOAT_EQ(r.left, 0);
    EXPECT_FLOAT_EQ(r.right, 30);
    EXPECT_FLOAT_EQ(r.top, 0);
    EXPECT_FLOAT_EQ(r.bottom, 30);
}

// Adds a running collector to the sprite fixture with its settings fixed, so that a collection
// happens when a test asks for one and has finished before the test looks at the result.
class SpriteCollectorTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Host_UseSteppedClock(false);
        GC_SetCollectorOn(true);
        GC_SetHeadless(false);
        // Keeps freeing off a separate thread, so it cannot still be under way when a test checks
        // its weak reference.
        GC_SetThreadedFreeingWanted(false);
        GC_SetTargetFrameTime(10'000'000);
        GC_SetCreationGeneration(0);
        GC_Reset();
    }
    void TearDown() override {
        // The sprites are freed before the collector's settings are restored, so their nine-slice
        // data is let go under the same settings it was made with.
        SpriteTest::TearDown();
        TestCollector_Restore();
    }
    static void CollectAll() {
        GC_Collect(4);
        // Without the wait, the check after a collection could run while the collector's thread is
        // still working.
        GC_WaitForThread();
    }
};

TEST_F(SpriteCollectorTest, ASpriteKeepsItsNineSliceAliveUntilItLetsGo) {
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    auto* nine = new CNineSliceData();
    EXPECT_EQ(nine->objectKind, OBJECT_KIND_NINE_SLICE);
    CWeakRef* watch = WeakRef_Create(nine);
    // The weak reference is itself a collected object, so it needs a root to survive CollectAll.
    // It does not keep its target alive, which is what lets it show whether the sprite does.
    GCRoots_Register(watch);
    s->SetNineSlice(nine);

    CollectAll();
    EXPECT_NE(watch->GetTarget(), nullptr) << "the sprite still shows it";
    // The sprite was the last to hold the struct. After the next collection nine points to a freed
    // object and must not be used again.
    s->SetNineSlice(nullptr);
    CollectAll();
    EXPECT_EQ(watch->GetTarget(), nullptr);

    auto* shared = new CNineSliceData();
    CSprite* other = Sprite_Get(Sprite_AddEmpty());
    s->SetNineSlice(shared);
    other->SetNineSlice(shared);
    // The same weak reference now watches the shared struct, so no second root is needed.
    watch->SetTarget(shared);
    // Deleting one of two owners must drop only its own hold; a delete that freed the struct
    // outright would leave the other sprite with a dangling pointer.
    Sprite_Delete(s->index);
    CollectAll();
    EXPECT_NE(watch->GetTarget(), nullptr) << "the other sprite still shows it";
    // Reads through the pointer after the collection, and also shows that a new struct starts
    // switched off.
    EXPECT_FALSE(shared->enabled);
    // Gives up the root, so the weak reference does not stay alive beyond this test.
    GCRoots_Unregister(watch);
}

}  // namespace

}  // namespace sprite_test
