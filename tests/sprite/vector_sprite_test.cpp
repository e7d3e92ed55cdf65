// Vector sprites from the SPRT chunk: the kind block's page entries and artwork, the size,
// box, origin and masks a data-file sprite takes (precise or not), and a damaged block
// refusing the chunk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "../largest_block_support.h"
#include "datafile/chunk_sprite.h"
#include "datafile/chunk_texture.h"
#include "datafile/vector_writer.h"
#include "image/image_fixtures.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace vector_sprite_test {

namespace {

using datafile::SpriteEntry;
using datafile::Target;

// One vector sprite entry (extended layout, newer format) over one TPAG item.
ChunkImage Build(SpriteEntry e) {
    // This switch outlives the call; the fixture's TearDown turns it off again.
    TestHeader_UseRuntime(true);
    datafile::ImageBuilder builder;
    std::vector<datafile::TexturePageItem> items(1);
    items[0].sourceX = 33;
    // The label is made before either chunk is encoded, because the sprite's frames and the TPAG
    // item must both refer to the same place.
    items[0].at = builder.NewLabel();
    // Replaces the placeholder targets that Vector() put in the entry.
    for (auto& f : e.frames) f = Target::At(items[0].at);
    datafile::Tpag_Encode(builder, items);
    datafile::Sprite_Encode(builder, datafile::SpriteChunk{{e}});
    return ChunkImage_Build(builder, "SPRT");
}

// The size, box and origin given here differ from those of the artwork and its masks, so each test
// can tell which source a loaded value came from. A collisionKind of 1 makes the sprite precise, 0
// does not.
SpriteEntry Vector(const datafile::VectorDataDef& art, int32_t collisionKind) {
    SpriteEntry e;
    e.name = "spr_shape";
    e.version = 3;
    e.kind = 1;
    e.newer = true;
    e.width = 50, e.height = 60;
    e.bboxLeft = 1, e.bboxRight = 2, e.bboxTop = 3, e.bboxBottom = 4;
    e.xOrigin = 7, e.yOrigin = 8;
    e.collisionKind = collisionKind;
    // One page entry is enough whatever the number of artwork frames; its target is a placeholder
    // until Build sets it.
    e.frames.push_back(Target::Absolute(1));
    e.vectorData = datafile::Vector_Encode(art);
    return e;
}

class VectorSpriteTest : public ::testing::Test {
protected:
    void SetUp() override { Sprite_ResetTable(); }
    // Sprites go before the texture table because vector sprites own textures, which they release
    // when cleared.
    void TearDown() override {
        Sprite_FreeAll();
        Texture_FreeAll();
        TestHeader_UseRuntime(false);
    }
    static bool Load(const ChunkImage& image, std::string* error) {
        return Sprite_Load(image.Span(), image.payload, image.payloadSize, error);
    }
    // As a member, the fake GPU is constructed before SetUp and destroyed after TearDown, so it is
    // still there when the textures are freed.
    FakeGpuScope gpu_;
};

TEST_F(VectorSpriteTest, APreciseSpriteTakesTheMaskSizeTheTimelineBoxAndItsEntrysOrigin) {
    datafile::VectorDataDef art = datafile::Vector_Square(10, 0xFF00FF00u);
    // With these copies there are three frames, one for each mask below.
    art.frames.push_back(art.frames[0]);
    art.frames.push_back(art.frames[0]);
    art.maskWidth = 3, art.maskHeight = 2;
    // The high bit of a run byte means solid and the low seven bits hold the length minus one.
    // 0x80, 0x04 is thus one solid pixel and five clear ones; the runs of each mask add up to 3 x
    // 2 = 6 pixels.
    art.maskRuns = {{0x80, 0x04}, {0x85}, {0x00, 0x84}};
    const ChunkImage image = Build(Vector(art, 1));
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    const CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->vector, nullptr);
    EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
    EXPECT_TRUE(s->vectorFromFile);
    EXPECT_EQ(s->frameCount, 3);
    // The size is that of the masks, neither the entry's 50 x 60 nor the artwork's 10 x 10.
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    // The box follows the 10-pixel artwork, although the sprite's size is only 3 x 2.
    EXPECT_FLOAT_EQ(s->bbox.left, 0.0f);
    EXPECT_FLOAT_EQ(s->bbox.right, 10.0f);
    EXPECT_FLOAT_EQ(s->bbox.bottom, 10.0f);
    EXPECT_EQ(s->xOrigin, 7);
    EXPECT_EQ(s->yOrigin, 8);
    // The radius reaches from the origin to the farthest corner of the box: the square root of 49
    // + 64 is 10.63, cut down to a whole number, not rounded.
    EXPECT_EQ(s->cullRadius, 10) << "(7, 8) to (0, 0) is 10.6";
    ASSERT_EQ(s->pageEntries.size(), 1u) << "the page entries the artwork names";
    EXPECT_EQ(s->GetPageEntry(0), nullptr) << "never a frame of its own";
    // Mask 0: pixel 0 solid, the rest clear; mask 1 all solid; mask 2 all but pixel 0.
    const bool expected[3][6] = {{1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}};
    for (int f = 0; f < 3; ++f)
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(s->MaskPixel(p % 3, p / 3, s->GetMask(f)), expected[f][p]) << f << p;
    // Another bbox mode recomputes the box from the artwork, not from the mask's size.
    Sprite_Get(0)->SetBoundingBoxMode(BBOX_MODE_FULL);
    EXPECT_FLOAT_EQ(s->bbox.right, 10.0f);
    EXPECT_FLOAT_EQ(s->bbox.bottom, 10.0f);
}

TEST_F(VectorSpriteTest, ASpriteThatIsNotPreciseKeepsItsEntrysBoxAndTakesTheTimelineSize) {
    // The fractional size shows the rounding: without masks, 12.5 becomes a width of 12.
    datafile::VectorDataDef art = datafile::Vector_Square(12.5f, 0xFF00FF00u);
    art.maskWidth = 3, art.maskHeight = 2;
    art.maskRuns = {{0x85}};
    for (const bool masks : {true, false}) {
        SCOPED_TRACE(masks ? "with masks" : "without masks");
        // Only the runs are removed and the mask size stays 3 x 2 in the definition, so it is the
        // lack of masks that makes the artwork decide the width.
        if (!masks) art.maskRuns.clear();
        std::string error;
        ASSERT_TRUE(Load(Build(Vector(art, 0)), &error)) << error;
        const CSprite* s = Sprite_Get(0);
        EXPECT_FALSE(s->precise);
        EXPECT_FALSE(s->masksAllocated) << "masks are only decoded for precise sprites";
        EXPECT_EQ(s->width, masks ? 3 : 12);
        // The box stays as the entry gave it, 1 to 2 across and 3 to 4 down, with or without
        // masks.
        EXPECT_FLOAT_EQ(s->bbox.left, 1.0f);
        EXPECT_FLOAT_EQ(s->bbox.bottom, 4.0f);
        EXPECT_EQ(s->xOrigin, 7);
    }
}

TEST_F(VectorSpriteTest, DamagedArtworkRefusesTheChunk) {
    datafile::VectorDataDef art = datafile::Vector_Square(4, 0xFF00FF00u);
    // The square has vertices 0 to 3, so index 9 points past them and must be caught while
    // loading.
    art.items[0].subshapes[0].meshes[0].fillTriangles[2] = 9;
    std::string error;
    EXPECT_FALSE(Load(Build(Vector(art, 1)), &error));
    EXPECT_NE(error.find("damaged data file: SPRT"), std::string::npos) << error;
    EXPECT_NE(error.find("names vertex 9 of 4"), std::string::npos) << error;
    // A refused chunk leaves no half-loaded sprite in the table.
    EXPECT_EQ(Sprite_GetCount(), 0);
    // A block cut before its artwork.
    SpriteEntry cut = Vector(datafile::Vector_Square(4, 0), 1);
    cut.vectorData.resize(8);
    // Cleared so that text from the first failure can't satisfy the search below.
    error.clear();
    EXPECT_FALSE(Load(Build(cut), &error));
    EXPECT_NE(error.find("vector"), std::string::npos) << error;
}

TEST_F(VectorSpriteTest, GradientsGetTheirOwnTexturesFreedWithTheSprite) {
    datafile::VectorDataDef art = datafile::Vector_Square(4, 0);
    datafile::VectorFillDef linear;
    linear.type = 2;
    linear.gradientKind = 0;
    linear.stops = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    datafile::VectorFillDef radial = linear;
    radial.gradientKind = 1;
    datafile::VectorFillDef other = linear;
    other.gradientKind = 5;  // no texture
    art.items[0].subshapes[0].fills = {linear, radial, other};
    std::string error;
    // Ids at or above this count belong to textures made during the load.
    const int32_t before = Texture_GetCount();
    ASSERT_TRUE(Load(Build(Vector(art, 1)), &error)) << error;
    const auto& fills = Sprite_Get(0)->vector->items[0].subshapes[0].fillStyles;
    ASSERT_EQ(fills.size(), 3u);
    ASSERT_GE(fills[0].textureId, before);
    ASSERT_GE(fills[1].textureId, before);
    EXPECT_EQ(fills[2].textureId, -1);
    // A linear gradient varies along one axis only, so a strip one pixel high is enough.
    EXPECT_EQ(Texture_GetRecord(fills[0].textureId)->width, 256);
    EXPECT_EQ(Texture_GetRecord(fills[0].textureId)->height, 1);
    EXPECT_EQ(Texture_GetRecord(fills[1].textureId)->width, 64);
    // The ids are copied first because fills refers into the sprite's vector data and must not be
    // used after Clear.
    const int32_t linearId = fills[0].textureId, radialId = fills[1].textureId;
    Sprite_Get(0)->Clear();
    EXPECT_EQ(Texture_GetRecord(linearId), nullptr);
    EXPECT_EQ(Texture_GetRecord(radialId), nullptr);
}

// A bitmap item over an embedded baseline JPEG of 16 x 16 pixels whose frame header is
// made to claim width x height, said by the item to be itemWidth x itemHeight.
datafile::VectorItemDef JpegItem(int32_t id, int width, int height, int32_t itemWidth, int32_t itemHeight) {
    std::vector<uint8_t> samples(16 * 16 * 3, 90);
    std::vector<uint8_t> jpeg = Fixture_Jpeg(16, 16, 3, samples, 90);
    // Finds the baseline frame header by its marker FF C0. Two length bytes and one precision byte
    // follow, so the height is at i + 5 and the width at i + 7, both high byte first: 8192 is
    // stored as 0x20, 0x00. The loop bound keeps i + 8 inside the data.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = static_cast<uint8_t>(width);
            // Only the first match is patched; later bytes are left as encoded.
            break;
        }
    }
    datafile::VectorItemDef item;
    item.type = 2;
    item.id = id;
    item.bitmapKind = 1;
    item.width = itemWidth;
    item.height = itemHeight;
    item.data = jpeg;
    return item;
}

TEST_F(VectorSpriteTest, EmbeddedImagesAreChargedTheSizeTheirHeadersGiveAndRefusedBeforeDecoding) {
    // Item 1 says 1 x 1 over an image of 8192 x 8192 (256 MiB of pixels): refused on its
    // header, not decoded. Item 2 is what it says and gets its texture.
    datafile::VectorDataDef art = datafile::Vector_Square(4, 0);
    art.items.push_back(JpegItem(1, 8192, 8192, 1, 1));
    art.items.push_back(JpegItem(2, 16, 16, 16, 16));
    std::string error;
    // The image is built before the watch and the clock start, so the cost of encoding it isn't
    // counted against the loader.
    const ChunkImage image = Build(Vector(art, 1));
    testsupport::LargestBlockWatch watch;
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = Load(image, &error);
    // Time is taken straight after the load, before the watch is stopped, so only the load is
    // measured.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    watch.Stop();
    const size_t largest = watch.LargestBlock();
    ASSERT_TRUE(loaded) << error;
    EXPECT_LT(seconds, 0.5) << "the lying image was decoded";
    // The allocation check counts only where the watch could hook the allocator; elsewhere the
    // time limit stands alone. The limit is 16 MiB, while 8192 x 8192 pixels of four bytes would
    // need 256 MiB.
    if (watch.Hooked()) {
        EXPECT_LT(largest, size_t{16} << 20) << "a block for the lying image's pixels was made";
    }
    const auto& items = Sprite_Get(0)->vector->items;
    ASSERT_EQ(items.size(), 3u);
    // Refusing one image costs that item its texture but doesn't fail the sprite, and the item
    // after it still loads.
    EXPECT_EQ(items[1].textureId, -1);
    ASSERT_GE(items[2].textureId, 0);
    EXPECT_EQ(Texture_GetRecord(items[2].textureId)->width, 16);
}

}  // namespace

}  // namespace vector_sprite_test
