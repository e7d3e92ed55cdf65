// The SPRT reader over images written by the data-file writer: every layout and version
// under both header formats, frames and masks, the sequence and nine-slice blocks, the
// name lookup, and damaged entries refused without reading outside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "../header_test_support.h"
#include "code/str_hash_map.h"
#include "datafile/chunk_sprite.h"
#include "datafile/chunk_texture.h"
#include "sprite/sprite.h"
#include "timeline/sequence.h"

namespace sprite_chunk_test {

namespace {

using datafile::SpriteChunk;
using datafile::SpriteEntry;
using datafile::Target;

// An image with two TPAG items and the SPRT chunk; items are told apart by source x.
struct Built : ChunkImage {
    uint32_t items[2] = {};
    // The page entries lie in the TPAG chunk, outside the SPRT payload, so the reader is given the
    // whole image along with the payload's place and size in it.
    bool Load(std::string* error) { return Sprite_Load(Span(), payload, payloadSize, error); }
    // The source x of a page entry read from the image.
    static int16_t SourceX(const uint8_t* entry) {
        int16_t x = 0;
        // The source x is the first field of an entry. It is copied out because a byte pointer
        // into the image promises no alignment for a 16-bit read.
        std::memcpy(&x, entry, 2);
        return x;
    }
};

// Takes the sprites by value, so that pointing their frames at the items leaves the caller's
// entries alone. The header format is a global setting that stays in force after the return, so a
// later Load runs under the format the image was written for.
Built Build(std::vector<std::optional<SpriteEntry>> sprites, bool newer) {
    TestHeader_UseRuntime(newer);
    datafile::ImageBuilder builder;
    std::vector<datafile::TexturePageItem> items(2);
    items[0].sourceX = 11;
    items[1].sourceX = 22;
    // Each item gets its label before anything is encoded, so a frame can refer to an item whose
    // position in the image is not known yet.
    for (auto& item : items) item.at = builder.NewLabel();
    for (auto& s : sprites) {
        if (!s) continue;
        // Items alternate by frame number: three frames get source x 11, 22 and 11. Only Absolute
        // targets are replaced, so a frame set to None beforehand keeps its offset 0.
        for (size_t i = 0; i < s->frames.size(); ++i)
            if (s->frames[i].kind() == Target::Kind::Absolute) s->frames[i] = Target::At(items[i % 2].at);
    }
    datafile::Tpag_Encode(builder, items);
    datafile::Sprite_Encode(builder, SpriteChunk{sprites});
    Built b;
    static_cast<ChunkImage&>(b) = ChunkImage_Build(builder, "SPRT");
    return b;
}

// A 10 x 3 sprite with frames marked to be pointed at the two items (Absolute(1) is the
// placeholder Build replaces; None stays offset 0) and masks of 2 x 3 bytes.
SpriteEntry Entry(const char* name, int32_t version, int32_t frames, int32_t masks) {
    SpriteEntry e;
    e.name = name;
    e.width = 10;
    e.height = 3;
    e.bboxLeft = 1, e.bboxRight = 8, e.bboxTop = 0, e.bboxBottom = 2;
    e.xOrigin = 5, e.yOrigin = 1;
    e.version = version;
    for (int32_t i = 0; i < frames; ++i) e.frames.push_back(Target::Absolute(1));
    // A row of 10 pixels takes 2 bytes, the highest bit being the leftmost pixel. Mask i sets
    // pixel (i, 0), which tells the masks apart, and each sets pixel (9, 2): byte 5 is the second
    // byte of row 2, and 0x40 is its second pixel. The shift leaves a bit only for i up to 7.
    for (int32_t i = 0; i < masks; ++i) e.masks.push_back({uint8_t(0x80 >> i), 0, 0, 0, 0, 0x40});
    return e;
}

class SpriteChunkTest : public ::testing::Test {
protected:
    void SetUp() override { Sprite_ResetTable(); }
    void TearDown() override {
        Sprite_FreeAll();
        // The header format is global, so a test that chose the newer one must not leave it to the
        // next.
        TestHeader_UseRuntime(false);
    }
};

TEST_F(SpriteChunkTest, EveryLayoutAndVersionLoadsUnderBothFormats) {
    const struct {
        int32_t version;
        bool newer, countInBlock;
        float speed;  // what the record ends with
    } cases[] = {
        {0, false, false, 30.0f}, {0, true, false, 30.0f},  {0, true, true, 30.0f},  {1, false, false, 30.0f},
        {2, false, false, 30.0f}, {3, false, false, 30.0f}, {1, true, false, 12.5f}, {2, true, false, 12.5f},
        {3, true, false, 12.5f},  {7, true, false, 12.5f},  // read as version 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " newer " << c.newer);
        SpriteEntry e = Entry("spr_a", c.version, 3, 3);
        e.newer = c.newer;
        e.countInFrameBlock = c.countInBlock;
        e.playbackSpeed = 12.5f;
        e.playbackSpeedType = 1;
        // Must come before Build, which gives an item to frames still marked Absolute.
        e.frames[1] = Target::None();
        Built b = Build({e}, c.newer);
        std::string error;
        // The table is not reset between cases: each load replaces the sprite of the case before,
        // so index 0 is the one just read.
        ASSERT_TRUE(b.Load(&error)) << error;
        const CSprite* s = Sprite_Get(0);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, "spr_a");
        EXPECT_EQ(s->width, 10);
        EXPECT_EQ(s->xOrigin, 5);
        EXPECT_EQ(s->bbox.right, 8.0f);
        EXPECT_EQ(s->bbox.bottom, 2.0f);
        EXPECT_TRUE(s->precise);
        EXPECT_EQ(s->version, std::min(c.version, 3));
        if (c.version > 0 && !c.newer) {
            // The extended layout of the older format has no frame count: no frames, and
            // the block holds only the masks.
            EXPECT_EQ(s->frameCount, 0);
            EXPECT_EQ(s->GetPageEntry(0), nullptr);
            // Three masks against no frames do not match in number, so the first mask serves for
            // the whole sprite.
            EXPECT_FALSE(s->perFrameMasks);
            EXPECT_EQ(s->GetMask(0)[0], 0x80);
            continue;
        }
        ASSERT_EQ(s->frameCount, 3);
        ASSERT_NE(s->GetPageEntry(0), nullptr);
        EXPECT_EQ(Built::SourceX(s->GetPageEntry(0)), 11);
        EXPECT_EQ(s->GetPageEntry(1), nullptr) << "offset 0: no entry";
        EXPECT_EQ(Built::SourceX(s->GetPageEntry(-1)), 11) << "frame -1 wraps to 2 (item 0 again)";
        EXPECT_TRUE(s->perFrameMasks);
        ASSERT_NE(s->GetMask(2), nullptr);
        // 0x80 >> 2 is 0x20, the first byte of the third mask. A shared mask would show 0x80 here.
        EXPECT_EQ(s->GetMask(2)[0], 0x20);
        EXPECT_EQ(s->GetMask(2)[5], 0x40);
        // The written 12.5 comes back only from versions above 0 under the newer format; the other
        // layouts give 30 and speed type 0.
        EXPECT_EQ(s->playbackSpeed, c.speed);
        EXPECT_EQ(s->playbackSpeedType, c.speed == 30.0f ? 0 : 1);
        // Origin (5, 1) of a 10 x 3 frame: the far corners are sqrt(29) = 5.39 away.
        EXPECT_EQ(s->cullRadius, 6);
    }
}

// With two frames, only exactly two masks are taken one per frame. One or three do not match, so
// the first is shared, and zero leaves the sprite without a mask.
TEST_F(SpriteChunkTest, MaskCountsGivePerFrameSharedOrNoMasks) {
    const struct {
        int32_t masks;
        bool perFrame;
        bool any;
    } cases[] = {{2, true, true}, {1, false, true}, {3, false, true}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masks);
        Built b = Build({Entry("spr", 0, 2, c.masks)}, false);
        std::string error;
        ASSERT_TRUE(b.Load(&error)) << error;
        const CSprite* s = Sprite_Get(0);
        EXPECT_EQ(s->perFrameMasks, c.perFrame);
        if (!c.any) {
            EXPECT_EQ(s->GetMask(0), nullptr);
            EXPECT_TRUE(s->MaskPixel(3, 1, s->GetMask(0))) << "no mask: the frame is solid";
            continue;
        }
        EXPECT_TRUE(s->MaskPixel(0, 0, s->GetMask(0)));
        // Mask 1 starts with 0x40, which sets pixel (1, 0); mask 0 starts with 0x80, which leaves
        // it clear. The pixel therefore shows which mask frame 1 was given.
        EXPECT_EQ(s->MaskPixel(1, 0, s->GetMask(1)), c.perFrame) << "frame 1's own mask or the first";
        EXPECT_TRUE(s->MaskPixel(9, 2, s->GetMask(1)));
    }
}

TEST_F(SpriteChunkTest, PlainLayoutWithZeroFramesHasNoFramesWithoutTheNewerFormat) {
    SpriteEntry e = Entry("spr_empty", 0, 0, 0);
    Built b = Build({e}, false);
    std::string error;
    ASSERT_TRUE(b.Load(&error)) << error;
    EXPECT_EQ(Sprite_Get(0)->frameCount, 0);
    // There is no frame count to wrap by here, so the lookup has to answer null before any
    // division by it.
    EXPECT_EQ(Sprite_Get(0)->GetPageEntry(0), nullptr);
}

TEST_F(SpriteChunkTest, SequenceAndNineSliceBlocksFollowTheVersion) {
    SpriteEntry e = Entry("spr_ns", 3, 1, 0);
    e.newer = true;
    e.sequence = datafile::SequenceEntry{};
    // Differs from the entry's own origin (5, 1), so the checks below can tell which of the two
    // wins.
    e.sequence->xorigin = 7;
    e.sequence->yorigin = -2;
    // The four margins all differ, so a reader that swapped left and bottom would be caught.
    e.nineSlice = datafile::SpriteNineSlice{4, 3, 2, 1, true, {1, 2, 3, 4, 0}};
    // Copied after both blocks are set: version 2 keeps the sequence, and its nine-slice is
    // dropped because of the version, not because it was absent.
    SpriteEntry v2 = e;
    v2.name = "spr_v2";
    v2.version = 2;  // its nine-slice block is not written nor read
    // The empty entry in the middle keeps its slot, so the sprite after it has index 2 and the
    // count is 3.
    Built b = Build({e, std::nullopt, v2}, true);
    std::string error;
    ASSERT_TRUE(b.Load(&error)) << error;
    EXPECT_EQ(Sprite_GetCount(), 3);
    EXPECT_EQ(Sprite_Get(1), nullptr);
    const CSprite* s = Sprite_Get(0);
    ASSERT_NE(s->sequence, nullptr);
    EXPECT_EQ(s->xOrigin, 7) << "the sequence's origin";
    EXPECT_EQ(s->yOrigin, -2);
    ASSERT_TRUE(s->HasEnabledNineSlice());
    EXPECT_EQ(s->nineSlice->left, 4);
    EXPECT_EQ(s->nineSlice->bottom, 1);
    EXPECT_EQ(s->nineSlice->tileModes[3], 4);
    EXPECT_NE(Sprite_Get(2)->sequence, nullptr);
    EXPECT_EQ(Sprite_Get(2)->nineSlice, nullptr);
    EXPECT_EQ(Sprite_Find("spr_v2"), 2);
    EXPECT_EQ(Sprite_Find("spr_ns"), 0);
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
    // Deleting a sprite must also take its name out of the lookup, or the name would still lead to
    // the emptied slot.
    EXPECT_TRUE(Sprite_Delete(2));
    EXPECT_EQ(Sprite_Find("spr_v2"), -1);
}

TEST_F(SpriteChunkTest, ASkeletonSpriteKeepsItsPagesAndWrapsFramesByThem) {
    SpriteEntry e = Entry("spr_skel", 1, 2, 0);
    e.kind = 2;
    e.newer = true;
    Built b = Build({e}, true);
    std::string error;
    ASSERT_TRUE(b.Load(&error)) << error;
    const CSprite* s = Sprite_Get(0);
    EXPECT_EQ(s->frameCount, SPRITE_SKELETON_FRAME_COUNT);
    ASSERT_EQ(s->pageEntries.size(), 2u);
    // 1000001 is odd, so modulo 2 it is page 1, the item with source x 22.
    EXPECT_EQ(Built::SourceX(s->GetPageEntry(1000001)), 22) << "frame wrapped by the 2 pages";
}

TEST_F(SpriteChunkTest, DamagedEntriesAreRefusedAndLeaveTheTableEmpty) {
    // Word positions inside an entry (plain layout: frames from word 15).
    const struct {
        const char* what;
        int32_t word;  // -1: the chunk's count
        uint32_t value;
        const char* message;
    } cases[] = {
        {"chunk count", -1, 0x10000000u, "sprite count"},
        {"frame count", 14, 0x7FFFFFFFu, "frame offsets"},
        {"negative frames", 14, 0xFFFFFFF0u, "frame count"},
        {"page entry past the end", 15, 0xFFFFFF00u, "texture-page entry"},
        {"mask count", 17, 0x40000000u, "mask count"},
        {"negative masks", 17, 0x80000000u, "mask count"},
        {"negative width", 1, 0xFFFFFFFFu, "size"},
        {"name past the end", 0, 0xFFFFFFF0u, "name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so one damaged word cannot affect the next. Two frames put
        // their offsets in words 15 and 16 and the mask count in word 17; another frame count
        // would move it.
        Built b = Build({Entry("spr", 0, 2, 1)}, false);
        if (c.word < 0)
            b.Patch(b.payload, c.value);
        else
            b.Patch(b.Entry(0) + 4 * static_cast<uint32_t>(c.word), c.value);
        std::string error;
        EXPECT_FALSE(b.Load(&error));
        // A reverse search limited to position 0 succeeds only if the text starts with the prefix.
        EXPECT_EQ(error.rfind("damaged data file: SPRT: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(Sprite_GetCount(), 0);
    }
}

TEST_F(SpriteChunkTest, DamagedBlockOffsetsOfTheNewerFormatAreRefused) {
    for (uint32_t word : {19u, 20u}) {  // sequence offset, nine-slice offset
        SCOPED_TRACE(word);
        SpriteEntry e = Entry("spr", 3, 1, 0);
        e.newer = true;
        e.sequence = datafile::SequenceEntry{};
        e.nineSlice = datafile::SpriteNineSlice{};
        Built b = Build({e}, true);
        // The offset lies inside the image but only 8 bytes before its end, so the start is valid
        // and it is the block itself that does not fit.
        b.Patch(b.Entry(0) + 4 * word, static_cast<uint32_t>(b.bytes.size()) - 8);
        std::string error;
        EXPECT_FALSE(b.Load(&error));
        EXPECT_EQ(error.rfind("damaged data file: SPRT: sprite 0: ", 0), 0u) << error;
    }
}

// A negative position wraps upwards (-8.5 + 3 x 4 = 3.5), a position equal to the range becomes 0,
// and a range of zero or less returns the position unchanged.
TEST(SpriteWrapTest, PositionsWrapIntoTheRange) {
    const struct {
        float a, b, wrapped;
    } cases[] = {{-1, 4, 3}, {4, 4, 0}, {5, 0, 5}, {5, -2, 5}, {-8.5f, 4, 3.5f}, {9.25f, 4, 1.25f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(fwrapf(c.a, c.b), c.wrapped) << c.a << " " << c.b;
}

TEST_F(SpriteChunkTest, TheWriterRefusesTwoNamesWithOneHash) {
    // The writer's hash is the runner's: names it finds are the names written.
    for (const char* name : {"", "a", "spr_player", "tiles_grass_01"})
        EXPECT_EQ(datafile::Sprite_NameHash(name), String_Hash(name) & 0x7FFFFFFFu) << name;
    // No frames are asked for because this entry goes straight to the encoder, without Build to
    // replace the placeholder targets.
    SpriteEntry a = Entry("spr_same", 0, 0, 0);
    datafile::ImageBuilder builder;
    EXPECT_THROW(datafile::Sprite_Encode(builder, SpriteChunk{{a, std::nullopt, a}}), datafile::BuildError);
}

}  // namespace

}  // namespace sprite_chunk_test
