// The BGND reader over images written by the data-file writer: records with and without a
// page entry, tile sets by format and version, lookups, and damaged entries refused.
#include <gtest/gtest.h>

#include <string>

#include "../chunk_image_support.h"
#include "../header_test_support.h"
#include "background/background.h"
#include "datafile/chunk_background.h"
#include "datafile/chunk_texture.h"

namespace background_test {

namespace {

using datafile::BackgroundChunk;
using datafile::BackgroundEntry;

// The reader gets the whole image as well as the BGND payload, because the page entries that
// backgrounds refer to lie in the TPAG chunk, outside that payload.
struct Built : ChunkImage {
    bool Load(std::string* error) { return Background_Load(Span(), payload, payloadSize, error); }
};

// An image with one TPAG item of frame size 48 x 20 and the BGND chunk; entries whose
// page entry is Absolute(1) are pointed at it.
Built Build(std::vector<std::optional<BackgroundEntry>> list, bool newer) {
    // The format is chosen before anything is encoded and stays in force for the Load that
    // follows, so writer and reader agree on it.
    TestHeader_UseRuntime(newer);
    datafile::ImageBuilder builder;
    std::vector<datafile::TexturePageItem> items(1);
    items[0].frameWidth = 48;
    items[0].frameHeight = 20;
    // The label stands for the item before its offset is known, which lets the background entries
    // refer to it.
    items[0].at = builder.NewLabel();
    for (auto& b : list)
        if (b && b->pageEntry.kind() == datafile::Target::Kind::Absolute)
            b->pageEntry = datafile::Target::At(items[0].at);
    datafile::Tpag_Encode(builder, items);
    datafile::Background_Encode(builder, BackgroundChunk{list});
    Built b;
    // Only the base part is assigned; Built adds no data of its own.
    static_cast<ChunkImage&>(b) = ChunkImage_Build(builder, "BGND");
    return b;
}

// The ids are stored tile by tile, framesPerTile for each. Frame 1 of tile 1 is at 1 * 2 + 1 = 3,
// which holds 5, the value the tests look for.
BackgroundEntry TileSet(const char* name, int32_t version) {
    BackgroundEntry e;
    e.name = name;
    e.transparent = true;
    e.pageEntry = datafile::Target::Absolute(1);
    e.version = version;
    e.tileWidth = 16, e.tileHeight = 8, e.borderX = 2, e.borderY = 1, e.tileColumns = 3;
    e.framesPerTile = 2;
    // Needs more than 32 bits: a reader that kept only the low word would give 5.
    e.frameTime = 0x100000005LL;
    e.tileIds = {0, 0, 1, 5, 2, 2};  // three tiles, tile 1 animated
    return e;
}

// The background table and the chosen format outlive a test, so the table is reset before each
// one, and afterwards the backgrounds are freed and the older format is put back.
class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override { Background_ResetTable(); }
    void TearDown() override {
        Background_FreeAll();
        TestHeader_UseRuntime(false);
    }
};

TEST_F(BackgroundTest, TileSetsReadTheirTilesOnlyFromVersionTwoUnderTheNewerFormat) {
    // The third case has the newer format with version 1, the fourth has version 2 with the older
    // format, so each condition is shown to matter by itself.
    const struct {
        int32_t version;
        bool newer, tiles;
    } cases[] = {{2, true, true}, {3, true, true}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.newer);
        BackgroundEntry plain;
        plain.name = "bg_plain";
        plain.version = 1;
        // The empty slot keeps its index, so the plain background is number 2, not 1.
        Built b = Build({TileSet("ts_ground", c.version), std::nullopt, plain}, c.newer);
        std::string error;
        ASSERT_TRUE(b.Load(&error)) << error;
        const CBackground* ts = Background_Get(0);
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(ts->GetWidth(), 48);
        EXPECT_EQ(ts->GetHeight(), 20);
        EXPECT_TRUE(ts->transparent);
        EXPECT_FALSE(ts->smooth);
        EXPECT_EQ(ts->tileWidth, c.tiles ? 16 : 0);
        EXPECT_EQ(ts->tileColumns, c.tiles ? 3 : 0);
        EXPECT_EQ(ts->TileId(1, 1), c.tiles ? 5 : -1);
        EXPECT_EQ(ts->TileId(3, 0), -1) << "past the last tile";
        if (c.tiles) {
            EXPECT_EQ(ts->frameTime, 0x100000005LL);
        }
        const CBackground* bg = Background_Get(2);
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->GetWidth(), 0) << "no page entry: nothing to draw";
        EXPECT_FALSE(bg->DrawTiled(0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f));
    }
}

TEST_F(BackgroundTest, LookupsSkipEmptySlotsAndMatchExactly) {
    BackgroundEntry a = TileSet("bg_sky", 1);
    Built b = Build({std::nullopt, a}, false);
    std::string error;
    ASSERT_TRUE(b.Load(&error)) << error;
    EXPECT_EQ(Background_GetCount(), 2);
    EXPECT_EQ(Background_Find("bg_sky"), 1);
    EXPECT_EQ(Background_Find("BG_SKY"), -1);
    EXPECT_EQ(Background_Find(""), -1) << "the empty slot has no name to match";
    EXPECT_STREQ(Background_GetName(1), "bg_sky");
    // -1 and 2 lie outside the two slots, while 0 is inside the count but empty; all three must
    // answer alike.
    for (int32_t bad : {-1, 0, 2}) {
        EXPECT_FALSE(Background_Exists(bad));
        EXPECT_STREQ(Background_GetName(bad), "<undefined>");
    }
}

TEST_F(BackgroundTest, DamagedEntriesAreRefused) {
    // Words are counted in 32-bit units from the start of the entry: word 11 is the frames per
    // tile and word 12, at byte 48, the tile count. A count of 0xFFFFFFFF reads as -1 when signed.
    const struct {
        const char* what;
        uint32_t word;  // inside the entry
        uint32_t value;
        const char* field;
    } cases[] = {
        {"page entry past the end", 4, 0xFFFFFFF0u, "page entry"},
        {"tile count past the end", 12, 0x7FFFFFFFu, "tile ids"},
        {"frames times tiles overflows 32 bits", 11, 0x10000u, "tile ids"},
        {"negative tile count", 12, 0xFFFFFFFFu, "tile count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Version 2 with the newer format, because the tile fields are not read otherwise and
        // their damage would go unseen.
        Built b = Build({TileSet("ts", 2)}, true);
        // The product is 2 to the power 32, which wraps to 0 in 32 bits and would then pass a size
        // check as an empty list.
        if (c.word == 11) b.Patch(b.Entry(0) + 48, 0x10000u);  // 65536 frames of 65536 tiles
        b.Patch(b.Entry(0) + 4 * c.word, c.value);
        std::string error;
        EXPECT_FALSE(b.Load(&error));
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix; the field name may stand anywhere in the message.
        EXPECT_EQ(error.rfind("damaged data file: BGND: background 0: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(Background_GetCount(), 0);
    }
}

}  // namespace

}  // namespace background_test
