// Skeleton sprites written by the data-file writer and read by the sprite chunk reader:
// both block layouts, the scrambled texts, the page records, and a block cut short.
#include <gtest/gtest.h>

#include <cstring>

#include "../chunk_image_support.h"
#include "../header_test_support.h"
#include "datafile/chunk_sprite.h"
#include "datafile/chunk_texture.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_fixture.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace skeleton_chunk_test {

namespace {

// Writes sprite chunks with the data-file encoders and reads them back with Sprite_Load. Build
// puts one texture page item and one skeleton sprite into an image, and Built keeps the bytes and
// the place of the sprite payload, which Load hands to the reader. Between these steps a test may
// damage the bytes, as the second one does. Build also switches the test header to the runtime,
// which the fixture's TearDown undoes while it clears the sprites, pending pages and textures.
struct Built : ChunkImage {
    bool Load(std::string* error) { return Sprite_Load(Span(), payload, payloadSize, error); }
};

Built Build(datafile::SpriteSkeleton skeleton) {
    TestHeader_UseRuntime(true);
    datafile::ImageBuilder builder;
    std::vector<datafile::TexturePageItem> items(1);
    items[0].sourceWidth = 128;
    items[0].sourceHeight = 128;
    // The label exists before anything is encoded, so the sprite's frame can point at an item
    // whose place is known only once it is written.
    items[0].at = builder.NewLabel();
    datafile::SpriteEntry e;
    e.name = "spr_hero";
    e.version = 1;
    e.kind = 2;
    e.newer = true;
    e.frames.push_back(datafile::Target::At(items[0].at));
    e.skeleton = std::move(skeleton);
    datafile::Tpag_Encode(builder, items);
    datafile::Sprite_Encode(builder, datafile::SpriteChunk{{e}});
    Built b;
    static_cast<ChunkImage&>(b) = ChunkImage_Build(builder, "SPRT");
    return b;
}

class SkeletonChunkTest : public ::testing::Test {
protected:
    void TearDown() override {
        TestHeader_UseRuntime(false);
        Sprite_ResetTable();
        Skeleton_SetPendingPages({}, {});
        Texture_FreeAll();
    }
};

TEST_F(SkeletonChunkTest, BothBlockLayoutsBuildTheSkeletonFromTheScrambledTexts) {
    datafile::SpriteSkeleton framed;
    framed.json = SkFixture_Text("hero.json");
    framed.atlas = SkFixture_Text("hero.atlas");
    // 200 by 100 differs from the 128 by 128 item in Build, so a page width of 200 proves that it
    // was read from the block's page record.
    framed.pageSizes = {{200, 100}};
    datafile::SpriteSkeleton embedded = framed;
    // Version 0 selects the layout with the page image inside the block. The copy still carries
    // the page size of 200, so the expected width of 128 shows that this size is not used.
    embedded.blockVersion = 0;
    const std::vector<uint32_t> px(128 * 128, 0xFF00FF00u);
    embedded.pageImage.assign(reinterpret_cast<const uint8_t*>(px.data()),
                              reinterpret_cast<const uint8_t*>(px.data()) + px.size() * 4);
    embedded.pageWidth = 128;
    embedded.pageHeight = 128;
    for (const auto& [what, block, width] :
         {std::tuple{"pages from frames", framed, 200}, std::tuple{"an embedded page", embedded, 128}}) {
        SCOPED_TRACE(what);
        Built b = Build(block);
        std::string error;
        ASSERT_TRUE(b.Load(&error)) << error;
        const CSprite* s = Sprite_Get(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
        ASSERT_NE(s->skeleton, nullptr);
        ASSERT_TRUE(s->skeleton->IsValid()) << s->skeleton->error;
        EXPECT_EQ(s->skeleton->data->bones.size(), 4u);
        EXPECT_EQ(s->skeleton->atlas->pages[0].width, width);
    }
}

TEST_F(SkeletonChunkTest, ABlockWhoseTextsRunPastTheFileIsRefused) {
    datafile::SpriteSkeleton block;
    block.json = SkFixture_Text("hero.json");
    block.atlas = SkFixture_Text("hero.atlas");
    block.pageSizes = {{128, 128}};
    Built b = Build(block);
    // The JSON length word (followed by the atlas length) made to run past the file.
    const uint32_t lengths[2] = {static_cast<uint32_t>(block.json.size()),
                                 static_cast<uint32_t>(block.atlas.size())};
    bool found = false;
    for (size_t at = 0; at + 8 <= b.bytes.size() && !found; ++at) {
        if (std::memcmp(b.bytes.data() + at, lengths, 8) != 0) continue;
        // Huge, yet still positive as a signed 32-bit number, so a check for negative lengths
        // alone would let it pass.
        const uint32_t huge = 0x7FFFFFF0u;
        std::memcpy(b.bytes.data() + at, &huge, 4);
        found = true;
    }
    // Without a patched length the block would load, and the check below would fail for the wrong
    // reason.
    ASSERT_TRUE(found);
    std::string error;
    EXPECT_FALSE(b.Load(&error));
    EXPECT_NE(error.find("skeleton"), std::string::npos) << error;
}

}  // namespace

}  // namespace skeleton_chunk_test
