// Texture pages: TXTR makes one texture per page sized from its record and rewrites the
// TPAG entries' page fields to texture ids; the texture table hands out ids.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/chunk_sprite.h"
#include "datafile/page_encoder.h"
#include "loader_test_support.h"
#include "sprite/embedded_images.h"

namespace texture_test {

namespace {

using loadtest::LoaderTest;

// Loads small files with TPAG and TXTR chunks and looks at what the full pass leaves behind. Item
// and Finish build the entries and the file, labels tell where an entry landed, and PageField
// reads its page field back from the loaded image. That field holds a page index in the file and a
// texture id after loading, so two tests first occupy a slot to make the numbers differ. Faulty
// pages are also checked to leave no texture behind. The remaining tests cover freed ids, embedded
// images with their fallback page, and feature names.
int16_t PageField(const uint8_t* image, uint32_t entry) {
    int16_t field = 0;
    std::memcpy(&field, image + entry + 20, 2);
    return field;
}

// Ties the entry to a label, so a test can ask the builder's layout for its offset once the file
// is built.
datafile::TexturePageItem Item(int16_t page, datafile::Label at) {
    datafile::TexturePageItem item;
    item.sourceWidth = item.targetWidth = 16;
    item.texturePage = page;
    item.at = at;
    return item;
}

// The file with its one room and its strings placed.
std::vector<uint8_t> Finish(datafile::ImageBuilder& builder) {
    datafile::RoomEntry room;
    room.name = "room0";
    datafile::Room_Encode(builder, {room});
    builder.PlaceStrings();
    return builder.Build();
}

TEST_F(LoaderTest, TexturePagesBecomeTexturesAndEntriesNameThem) {
    // A texture made earlier (a font page at run time) shifts the ids the pages get.
    const int32_t earlier = Texture_AllocSlot();
    datafile::ImageBuilder builder;
    const datafile::Label first = builder.NewLabel();
    const datafile::Label second = builder.NewLabel();
    datafile::Gen8_Encode(builder, loadtest::Header());
    // The entries name the pages in reverse, so pairing entries with textures by position would
    // fail: the first must end with ids[1], the second with ids[0].
    datafile::Tpag_Encode(builder, {Item(1, first), Item(0, second)});
    datafile::TexturePage external;
    // Comes back as the record's mipLevels below.
    external.keptValue = 3;
    // 0x10040 & 0xFFFF = 0x40, so the page is 64 wide and a texel is 1/64.
    external.width = 0x10040;  // only the low 16 bits count
    external.height = 32;
    external.groupIndex = 2;
    datafile::TexturePage embedded;
    embedded.flags = 1;
    embedded.width = 8;
    embedded.height = 4;
    embedded.image = std::vector<uint8_t>{0x89, 'P', 'N', 'G'};
    datafile::Txtr_Encode(builder, {external, embedded});
    ASSERT_TRUE(LoadBoth(Finish(builder))) << Loader_GetError();

    const std::vector<int32_t>& ids = Loader_GetTextureIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], earlier);
    const TextureEntry* page0 = Texture_GetRecord(ids[0]);
    ASSERT_NE(page0, nullptr);
    EXPECT_EQ(page0->pageNumber, 0);
    EXPECT_EQ(page0->group, 2);
    EXPECT_EQ(page0->mipLevels, 3);
    EXPECT_EQ(page0->width, 0x40);
    EXPECT_EQ(page0->height, 32);
    EXPECT_EQ(page0->deviceWidth, 0x40);
    EXPECT_FLOAT_EQ(page0->texelWidth, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(page0->texelHeight, 1.0f / 32.0f);
    // No image came with this page, so it has a size but no device texture yet.
    EXPECT_EQ(page0->deviceTexture, nullptr);
    const TextureEntry* page1 = Texture_GetRecord(ids[1]);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(page1->pageNumber, 1);
    // An embedded page is sized from its own header, not the record: this PNG's header is
    // cut short, so it stays 1 x 1 (and will not decode).
    EXPECT_NE(page1->deviceTexture, nullptr);
    EXPECT_EQ(page1->width, 1);

    const uint8_t* image = Loader_GetImageStart();
    const auto& labels = builder.Layout().labels;
    EXPECT_EQ(PageField(image, labels.at(first.id)), ids[1]);
    EXPECT_EQ(PageField(image, labels.at(second.id)), ids[0]);
    EXPECT_EQ(Loader_GetTexturePageEntries().size(), 2u);
}

// An entry listed twice (or out of order) is rewritten once: a second rewrite would read
// the texture id as a page number and name the wrong page, or none.
TEST_F(LoaderTest, EntryListedTwiceIsRewrittenOnce) {
    Texture_AllocSlot();  // shifts ids off the page numbers, so a second rewrite shows
    datafile::ImageBuilder builder;
    const datafile::Label a = builder.NewLabel();
    const datafile::Label b = builder.NewLabel();
    const datafile::Label c = builder.NewLabel();
    datafile::Gen8_Encode(builder, loadtest::Header());
    // On an empty table the extra slot gives the pages ids 1, 2 and 3. Entry b goes from page 1 to
    // id 2; a second rewrite would take 2 for a page number, find the third page and store 3
    // without an error.
    datafile::Tpag_Encode(builder, {Item(0, a), Item(1, b), Item(0, c)});
    datafile::Txtr_Encode(builder, {datafile::TexturePage{}, datafile::TexturePage{}, datafile::TexturePage{}});
    std::vector<uint8_t> bytes = Finish(builder);
    // The offset list becomes {b, a, b}: out of order, with b twice.
    const std::string tag = "TPAG";
    // A chunk is a 4-byte tag, a 4-byte size and its payload. TPAG's payload opens with a 4-byte
    // count, so the offset list starts 12 bytes after the tag.
    const auto tpag = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) - bytes.begin());
    ASSERT_LT(tpag, bytes.size());
    const auto& labels = builder.Layout().labels;
    const uint32_t listed[3] = {labels.at(b.id), labels.at(a.id), labels.at(b.id)};
    // The count stays 3 and the file keeps its size; the new list just no longer names c.
    std::memcpy(bytes.data() + tpag + 12, listed, sizeof listed);
    ASSERT_TRUE(LoadBoth(bytes)) << Loader_GetError();

    const std::vector<int32_t>& ids = Loader_GetTextureIds();
    ASSERT_EQ(ids.size(), 3u);
    const uint8_t* image = Loader_GetImageStart();
    EXPECT_EQ(PageField(image, labels.at(a.id)), ids[0]);
    EXPECT_EQ(PageField(image, labels.at(b.id)), ids[1]);
    EXPECT_EQ(PageField(image, labels.at(c.id)), 0) << "an entry not listed keeps its page number";
}

TEST_F(LoaderTest, EntryNamingNoPageIsRefused) {
    // With one page in the file, 1 is the first index past the end and -1 lies below the range.
    for (int16_t page : {int16_t(1), int16_t(-1)}) {
        SCOPED_TRACE(page);
        std::vector<uint8_t> bytes = loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
            // The first entry is good, so the check has to get past it, and still no texture may
            // be made.
            datafile::Tpag_Encode(b, {Item(0, b.NewLabel()), Item(page, b.NewLabel())});
            datafile::Txtr_Encode(b, {datafile::TexturePage{}});
        });
        ASSERT_TRUE(FirstPass(bytes)) << Loader_GetError();
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(Loader_GetError().find("damaged data file: TXTR: the texture page entry at offset "),
                  std::string::npos)
            << Loader_GetError();
        EXPECT_NE(Loader_GetError().find(" names page " + std::to_string(page) + " of 1"), std::string::npos);
        EXPECT_EQ(Texture_GetCount(), 0) << "a refused chunk makes no texture";
    }
}

// A sprite frame must name a TPAG entry; one naming any other bytes of the file is refused
// with the sprite, the frame and the offset.
TEST_F(LoaderTest, SpriteFrameNamingNoPageEntryIsRefused) {
    // Addend 0 is the control: both frames name the entry's start and the file loads. Addend 4
    // moves the second frame inside the entry, which must not count as naming it.
    for (int32_t addend : {0, 4}) {
        SCOPED_TRACE(addend);
        std::vector<uint8_t> bytes = loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
            // The sprite uses this label before TPAG places it; the offset is filled in when the
            // file is laid out.
            const datafile::Label entry = b.NewLabel();
            datafile::SpriteEntry sprite;
            sprite.name = "spr_frames";
            sprite.frames = {datafile::Target::At(entry), datafile::Target::At(entry, addend)};
            datafile::Sprite_Encode(b, datafile::SpriteChunk{{sprite}});
            datafile::Tpag_Encode(b, {Item(0, entry)});
        });
        ASSERT_TRUE(FirstPass(bytes)) << Loader_GetError();
        if (addend == 0) {
            EXPECT_TRUE(LoadGameData()) << Loader_GetError();
            continue;
        }
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(Loader_GetError().find("damaged data file: SPRT: frame 1 of sprite \"spr_frames\" names offset "),
                  std::string::npos)
            << Loader_GetError();
    }
}

TEST_F(LoaderTest, PageImageOutsideTheFileIsRefused) {
    std::vector<uint8_t> bytes = loadtest::MinimalFile([](datafile::ImageBuilder& b) {
        datafile::Tpag_Encode(b, {datafile::TexturePageItem{}});
        datafile::TexturePage page;
        page.image = std::vector<uint8_t>(16, 1);
        // The record claims 2147483647 bytes while 16 are stored, so the image would run past the
        // end of the file.
        page.imageSizeOverride = 0x7FFFFFFF;
        datafile::Txtr_Encode(b, {page});
    });
    ASSERT_TRUE(FirstPass(bytes)) << Loader_GetError();
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(Loader_GetError().find("damaged data file: TXTR: page 0: page image of 2147483647 bytes"),
              std::string::npos)
        << Loader_GetError();
    EXPECT_TRUE(Loader_GetTextureIds().empty()) << "a damaged chunk makes no texture";
    EXPECT_EQ(Texture_GetCount(), 0);
}

TEST_F(LoaderTest, FreedTextureIdsAreNeverHandedOutAgain) {
    const int32_t page = Texture_CreateFromPage(nullptr, 0, false);
    // A page number marks this texture as one from the data file, so Texture_Free keeps its
    // record. The run-time one below is given none and is dropped.
    Texture_GetRecord(page)->pageNumber = 0;
    const int32_t runTime = Texture_CreateFromPage(nullptr, 0, false);
    const int32_t last = Texture_CreateFromPage(nullptr, 0, false);
    EXPECT_EQ((std::vector<int32_t>{page, runTime, last}), (std::vector<int32_t>{0, 1, 2}));
    Texture_Free(page);
    Texture_Free(runTime);
    EXPECT_NE(Texture_GetRecord(page), nullptr) << "a data-file texture keeps its slot";
    EXPECT_EQ(Texture_GetRecord(runTime), nullptr);
    EXPECT_EQ(Texture_AllocSlot(), 3) << "a freed run-time slot is not reused: a stale id names nothing";
    EXPECT_EQ(Texture_GetRecord(runTime), nullptr);
    // Ids on either side of the table give null, like the freed one.
    EXPECT_EQ(Texture_GetRecord(-1), nullptr);
    EXPECT_EQ(Texture_GetRecord(99), nullptr);
}

TEST_F(LoaderTest, EmbeddedImagesNameEntriesAndTheFallbackIsLentToUnloadedPages) {
    datafile::ImageBuilder builder;
    const datafile::Label disk = builder.NewLabel();
    const datafile::Label fallback = builder.NewLabel();
    datafile::Gen8_Encode(builder, loadtest::Header());
    // The disk sits on page 0, which has no image here, and the fallback on page 1, which does.
    datafile::Tpag_Encode(builder, {Item(0, disk), Item(1, fallback)});
    datafile::Embi_Encode(builder,
                          {{"pt_shape_disk", disk}, {"__fallbacktexture__", fallback}, {"none", {}}});
    datafile::TexturePage external;  // page 0 lives in its own file
    external.width = external.height = 16;
    datafile::TexturePage embedded;
    // Four pixels fill the 2 x 2 page, enough for the fallback to have a device texture to lend.
    const std::vector<uint32_t> px(4, 0xFF00FF00u);
    embedded.image = PageEncoder_Raw32(px.data(), 2, 2);
    datafile::Txtr_Encode(builder, {external, embedded});
    ASSERT_TRUE(LoadBoth(Finish(builder))) << Loader_GetError();

    const std::vector<int32_t>& ids = Loader_GetTextureIds();
    const EmbeddedImage* found = EmbeddedImages_Find("pt_shape_disk", true);
    ASSERT_NE(found, nullptr);
    // The embedded image leads to the entry whose page field has already been rewritten, so it is
    // compared with a texture id.
    EXPECT_EQ(found->entry->texturePage, ids[0]) << "embedded images name loaded entries";
    ASSERT_NE(EmbeddedImages_GetFallback(), nullptr);
    EXPECT_STREQ(EmbeddedImages_GetFallback()->name, "__fallbacktexture__");
    EXPECT_EQ(EmbeddedImages_Find("none", false)->entry, nullptr);

    // Page 0 has no device texture of its own, so the lookup gives a record marked as borrowed
    // that carries the fallback page's texture.
    const TextureEntry* lent = Texture_Get(ids[0], false, false, false, true);
    ASSERT_NE(lent, nullptr);
    EXPECT_TRUE(lent->borrowed);
    EXPECT_EQ(lent->deviceTexture, Texture_GetRecord(ids[1])->deviceTexture);
}

TEST_F(LoaderTest, EmbeddedImagesOfAnotherVersionAreRefused) {
    std::vector<uint8_t> bytes = loadtest::MinimalFile([](datafile::ImageBuilder& b) {
        datafile::Embi_Encode(b, {{"pt_shape_disk", {}}});
    });
    // Version word 1 -> 2, at the start of the EMBI payload.
    const std::string tag = "EMBI";
    auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    // Index 8 skips the 4-byte tag and 4-byte size. The word is little-endian, so changing its low
    // byte turns 1 into 2.
    at[8] = 2;
    // The version is checked in the full pass, so the first pass still accepts the file.
    ASSERT_TRUE(FirstPass(bytes)) << Loader_GetError();
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(Loader_GetError().find("damaged data file: EMBI"), std::string::npos) << Loader_GetError();
    EXPECT_EQ(EmbeddedImages_Find("pt_shape", true), nullptr);
}

TEST_F(LoaderTest, FeatureNamesAreKept) {
    ASSERT_TRUE(LoadBoth(loadtest::MinimalFile([](datafile::ImageBuilder& b) {
        // The missing name keeps its position as a null pointer, so the name after it does not
        // move up.
        datafile::Feat_Encode(b, {std::string("feature_a"), std::nullopt, std::string("feature_b")});
    }))) << Loader_GetError();
    const std::vector<const char*>& names = Loader_GetFeatureNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "feature_a");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_STREQ(names[2], "feature_b");
}

}  // namespace

}  // namespace texture_test
