// The texture table: textures made at run time, loading on demand through the load
// manager's hooks, the fallback texture lent while a page is not loaded, and the embedded
// image list that names the fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics_api/device_texture.h"
#include "image/image_fixtures.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_table.h"

namespace texture_table_test {

namespace {

// A data-file image holding an embedded-image list of n records: the payload at offset 8,
// then the names and page entries the test appends.
class EmbeddedImageFile {
public:
    // The lead-in takes 8 bytes, the version and count words 8 and a record 8, so with n = 2 the
    // names start at byte 32. The count word stays zero until Record is called.
    explicit EmbeddedImageFile(uint32_t n) : bytes_(8 + 8 + 8 * size_t{n}, 0), n_(n) { Set(0, 1); }
    // Appends a name (without its zero when not terminated) and returns its offset.
    uint32_t Text(const std::string& text, bool terminated = true) {
        // The offset counts from the start of the whole image, not of the payload, and must be
        // taken before the append.
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        if (terminated) bytes_.push_back(0);
        return at;
    }
    uint32_t Entry(int16_t page) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        TexturePageEntry entry{};
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 2;
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 2;
        entry.texturePage = page;
        // Grow first and call data() afterwards, because the resize may move the buffer. memcpy is
        // used since a name of odd length can leave the entry unaligned.
        bytes_.resize(bytes_.size() + sizeof entry);
        std::memcpy(bytes_.data() + at, &entry, sizeof entry);
        return at;
    }
    // Payload word i (0 version, 1 count, then name and entry offsets).
    void Set(size_t i, uint32_t word) { std::memcpy(bytes_.data() + 8 + 4 * i, &word, 4); }
    // Sets the count along with the record. Record 1 fills words 4 and 5, which are bytes 24 to
    // 31. The index must stay below n, or the words land beyond the records.
    void Record(uint32_t i, uint32_t name, uint32_t entry) {
        Set(1, n_);
        Set(2 + 2 * size_t{i}, name);
        Set(3 + 2 * size_t{i}, entry);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    // Covers the version, count and records, 24 bytes for two of them. Names and entries lie
    // behind the payload and are reached through their offsets.
    size_t PayloadSize() const { return 8 + 8 * size_t{n_}; }
    bool Load(std::string* error) { return EmbeddedImages_Load(bytes_, 8, PayloadSize(), error); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t n_;
};

// Hooks a test can watch: a fake load manager.
struct FakeManager {
    // The hooks capture nothing and work on this static state, which outlives a test, so SetUp has
    // to give it fresh values.
    static inline bool automatic = true;
    static inline int32_t loadType = 0;
    static inline bool groupLoaded = false;
    static inline int32_t defaultSprite = -1;
    static inline std::vector<std::string> calls;
    static inline std::vector<uint8_t> loadedPixels;  // what a texture request stores

    static TextureLoadHooks Hooks() {
        TextureLoadHooks h;
        h.isAutomatic = [] { return automatic; };
        h.groupLoadType = [](int32_t) { return loadType; };
        h.groupLoaded = [](int32_t) { return groupLoaded; };
        h.requestGroup = [](int32_t group, bool sync) {
            calls.push_back("group " + std::to_string(group) + (sync ? " sync" : " async"));
        };
        h.requestTexture = [](int32_t id, bool sync) {
            calls.push_back("texture " + std::to_string(id) + (sync ? " sync" : " async"));
            // A synchronous load stores the page's device texture, as the manager does.
            if (!sync) return;
            TextureEntry* entry = Texture_GetRecord(id);
            const int32_t made = Texture_CreateFromPixels(1, 1, loadedPixels.data(), 4);
            TextureEntry* source = Texture_GetRecord(made);
            entry->deviceTexture = source->deviceTexture;
            entry->borrowed = false;
            // The page now owns the device texture, so the temporary slot must give up its pointer
            // before it is freed. Otherwise the free would release what the page has just been
            // given.
            source->deviceTexture = nullptr;
            Texture_Free(made);
        };
        h.defaultSpriteTexture = [] { return defaultSprite; };
        return h;
    }
};

class TextureTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeManager::automatic = true;
        FakeManager::loadType = 0;
        FakeManager::groupLoaded = false;
        FakeManager::defaultSprite = -1;
        FakeManager::calls.clear();
        FakeManager::loadedPixels = {1, 2, 3, 4};
    }
    // The texture table and the image list are shared by all tests here, so they are emptied for
    // the next one. file_ still exists at this point, since gtest destroys the fixture after
    // TearDown.
    void TearDown() override {
        Texture_SetLoadHooks(nullptr);
        EmbeddedImages_Clear();
        Texture_FreeAll();
    }
    // A data-file page kept in its own file: in use, no device texture.
    static int32_t ExternalPage(int32_t pageNumber, int32_t group = 0) {
        const int32_t id = Texture_CreateFromPage(nullptr, 0, false);
        Texture_GetRecord(id)->pageNumber = pageNumber;
        Texture_GetRecord(id)->group = group;
        return id;
    }
    static int32_t Solid(uint32_t colour) {
        const std::vector<uint32_t> px(4, colour);
        return Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(px.data()), 16);
    }
    // Loads an embedded-image list naming the texture page id as "xx_fallbacktexture".
    void InstallFallback(int32_t page) {
        file_ = std::make_unique<EmbeddedImageFile>(1);
        // C++ does not fix the order in which the two appends run. That can change the layout but
        // not the result, since each returns the offset of what it added. The page id must fit in
        // 16 bits.
        file_->Record(0, file_->Text("xx_fallbacktexture"), file_->Entry(static_cast<int16_t>(page)));
        std::string error;
        ASSERT_TRUE(file_->Load(&error)) << error;
        EmbeddedImages_FindFallback();
        ASSERT_NE(EmbeddedImages_GetFallback(), nullptr);
    }
    std::unique_ptr<EmbeddedImageFile> file_;
};

TEST_F(TextureTableTest, AnUnloadedPageBorrowsTheFallbackWhichIsNeverFreedThroughIt) {
    const int32_t page = ExternalPage(0);
    EXPECT_EQ(Texture_Get(page, false, false, false, true), nullptr) << "no fallback yet: nothing to draw";

    const int32_t fallback = Solid(0xFF00FF00u);
    InstallFallback(fallback);
    TextureEntry* entry = Texture_Get(page, false, false, false, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->borrowed);
    // Equal pointers show that a loan shares the device texture and makes no copy.
    EXPECT_EQ(entry->deviceTexture, Texture_GetRecord(fallback)->deviceTexture);
    EXPECT_EQ(Texture_GetDeviceTexture(page), nullptr) << "a borrowed texture is not the page's own";

    // Freeing the borrower leaves the lender's texture alone (a double free would trip ASan
    // at the fixture's Texture_FreeAll).
    Texture_Free(page);
    ASSERT_NE(Texture_GetRecord(fallback)->deviceTexture, nullptr);
    ASSERT_NE(Texture_GetRecord(page), nullptr) << "a data-file texture keeps its slot";
    EXPECT_TRUE(Texture_GetRecord(page)->borrowed) << "the lent texture stays lent";

    // Freeing the lender takes its texture back from every borrower.
    Texture_Free(fallback);
    // Without this the page would keep a pointer to a texture that is gone.
    EXPECT_EQ(Texture_GetRecord(page)->deviceTexture, nullptr);
    EXPECT_FALSE(Texture_GetRecord(page)->borrowed);
}

TEST_F(TextureTableTest, TheDefaultSpriteIsLentBeforeTheEmbeddedFallback) {
    const int32_t page = ExternalPage(0);
    const int32_t embedded = Solid(0xFF0000FFu);
    const int32_t sprite = Solid(0xFFFF0000u);
    InstallFallback(embedded);
    // The table is given the address of the hooks, so they are static: they must still exist when
    // TearDown unsets them after the test body has ended.
    static const TextureLoadHooks hooks = FakeManager::Hooks();
    Texture_SetLoadHooks(&hooks);
    FakeManager::defaultSprite = sprite;
    EXPECT_EQ(Texture_Get(page, false, false, false, false)->deviceTexture,
              Texture_GetRecord(sprite)->deviceTexture);
    // The page still holds the first sprite's texture here, so the check below also shows that the
    // second lookup chooses the lender again. A default sprite without a device texture is passed
    // over.
    FakeManager::defaultSprite = ExternalPage(1);  // a default sprite whose page is not loaded either
    EXPECT_EQ(Texture_Get(page, false, false, false, false)->deviceTexture,
              Texture_GetRecord(embedded)->deviceTexture);
}

// The flags after the id are, as the expectations show, report true, force, synchronous and by
// group. With loadType 1 the by-group flag leads to a request for the group; without the flag the
// request names the texture.
TEST_F(TextureTableTest, EnsureLoadedAsksTheManagerAsTheModeAndGroupSay) {
    static const TextureLoadHooks hooks = FakeManager::Hooks();
    Texture_SetLoadHooks(&hooks);
    const int32_t page = ExternalPage(0, 7);

    FakeManager::automatic = false;
    EXPECT_FALSE(Texture_EnsureLoaded(page, false, false, false, true));
    EXPECT_TRUE(Texture_EnsureLoaded(page, true, false, false, true)) << "report true";
    EXPECT_TRUE(FakeManager::calls.empty()) << "explicit mode asks for nothing";

    FakeManager::loadType = 1;
    EXPECT_FALSE(Texture_EnsureLoaded(page, false, true, false, true)) << "forced";
    FakeManager::groupLoaded = true;
    // This call asks for a synchronous load, yet the list below holds just the earlier request:
    // once groupLoaded is true, nothing more is asked for.
    EXPECT_TRUE(Texture_EnsureLoaded(page, false, true, true, true)) << "a loaded group needs nothing";
    EXPECT_EQ(FakeManager::calls, std::vector<std::string>{"group 7 async"});

    FakeManager::automatic = true;
    FakeManager::calls.clear();
    // loadType is still 1, so it is the false last argument that turns the request to the single
    // texture. The fake stores nothing for an asynchronous request, hence false; the synchronous
    // one fills the page before it returns.
    EXPECT_FALSE(Texture_EnsureLoaded(page, false, false, false, false)) << "not by group: by texture";
    EXPECT_TRUE(Texture_EnsureLoaded(page, false, false, true, false))
        << "a synchronous load is ready at once";
    EXPECT_EQ(FakeManager::calls, (std::vector<std::string>{"texture " + std::to_string(page) + " async",
                                                            "texture " + std::to_string(page) + " sync"}));
    // The ids just outside the table, -1 and the count itself, are refused even with the
    // report-true flag set.
    EXPECT_FALSE(Texture_EnsureLoaded(-1, true, true, true, true));
    EXPECT_FALSE(Texture_EnsureLoaded(Texture_GetCount(), true, true, true, true));
}

TEST_F(TextureTableTest, TexturesMadeAtRunTimeTakeTheirSizesFromWhatTheyAreMadeOf) {
    const uint8_t alpha[6] = {0, 0x40, 0x80, 0xC0, 0xFF, 1};
    const int32_t a = Texture_CreateFromAlpha(3, 2, alpha);
    const TextureEntry* entry = Texture_GetRecord(a);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->deviceTexture->pixels, nullptr);
    uint32_t px[6];
    std::memcpy(px, entry->deviceTexture->pixels.get(), sizeof px);
    // Alpha goes in the top byte over white, so 0x40 becomes 0x40FFFFFF.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], uint32_t{alpha[i]} << 24 | 0xFFFFFFu) << i;
    EXPECT_EQ(Texture_CreateFromAlpha(0, 2, alpha), -1);

    // Encoded bytes are decoded from the texture's own copy, sized from the arguments.
    std::vector<uint8_t> png = Fixture_PngRgba(4, 2, std::vector<uint32_t>(8, 0xFF112233u));
    const int32_t p = Texture_CreateFromPixels(4, 2, png.data(), png.size());
    // The caller's buffer is wiped after the call, so a texture still reading from it would find
    // zeros.
    std::fill(png.begin(), png.end(), 0);
    ASSERT_NE(Texture_GetRecord(p), nullptr);
    EXPECT_NE(Texture_GetRecord(p)->deviceTexture->page, png.data());
    EXPECT_EQ(Texture_GetRecord(p)->texelWidth, 0.25f);
    // Raw 4 x 2 pixels would take 32 bytes, so these 12 cannot be pixels.
    const uint8_t junk[12] = {'j', 'u', 'n', 'k'};
    EXPECT_EQ(Texture_CreateFromPixels(4, 2, junk, sizeof junk), -1) << "neither pixels nor an image";
    EXPECT_EQ(Texture_CreateFromImage(junk, sizeof junk), -1);

    // A texture larger than the device allows keeps its requested size; the device size is clamped.
    const int32_t big = Texture_Create(20000, 4, false, 0, 6);
    EXPECT_EQ(Texture_GetRecord(big)->width, 20000);
    EXPECT_EQ(Texture_GetRecord(big)->deviceWidth, kDeviceMaxTextureSize);
    EXPECT_EQ(Texture_GetRecord(big)->texelWidth, 1.0f / kDeviceMaxTextureSize);

    // Render targets get a depth buffer while surface depth buffers are on.
    struct Case {
        bool depth;
        // Passed three bits lower than the creation flag: KEEP >> 3 here comes out as the device
        // texture's KEEP flag.
        uint32_t extra;
        uint32_t flags;
    } cases[] = {{true, 0, DEVICE_TEXTURE_TARGET | DEVICE_TEXTURE_DEPTH},
                 {false, 0, DEVICE_TEXTURE_TARGET},
                 {false, TEXTURE_CREATE_KEEP >> 3, DEVICE_TEXTURE_TARGET | DEVICE_TEXTURE_KEEP}};
    for (const Case& c : cases) {
        Texture_SetSurfaceDepthBuffers(c.depth);
        const int32_t t = Texture_Create(8, 8, true, c.extra, 6);
        EXPECT_EQ(Texture_GetRecord(t)->deviceTexture->flags, c.flags);
    }
    // The last case leaves the switch off, and neither SetUp nor TearDown sets it. This line is
    // reached even after a mismatch, because the loop uses EXPECT and not ASSERT.
    Texture_SetSurfaceDepthBuffers(true);
}

TEST_F(TextureTableTest, EmbeddedImagesAreFoundByNameAndDamagedListsRefused) {
    EmbeddedImageFile file(2);
    const uint32_t disk = file.Text("pt_shape_disk_big");
    const uint32_t star = file.Text("pt_shape_star");
    const uint32_t entry = file.Entry(3);
    file.Record(0, disk, entry);
    // An entry offset of zero is accepted and gives an image with a name but a null entry.
    file.Record(1, star, 0);
    std::string error;
    ASSERT_TRUE(file.Load(&error)) << error;
    ASSERT_NE(EmbeddedImages_Find("pt_shape_disk", true), nullptr);
    EXPECT_EQ(EmbeddedImages_Find("pt_shape_disk", true)->entry->texturePage, 3);
    EXPECT_EQ(EmbeddedImages_Find("pt_shape_disk", false), nullptr) << "exact names only";
    EXPECT_EQ(EmbeddedImages_Find("pt_shape_star", false)->entry, nullptr);
    EmbeddedImages_FindFallback();
    EXPECT_EQ(EmbeddedImages_GetFallback(), nullptr);

    // This must be the last append: its letters run to the very end of the file, so a search for
    // the closing zero finds none. The size is taken afterwards, to measure from the final end.
    const uint32_t unterminated = file.Text("pt_shape_cut", false);
    const auto size = static_cast<uint32_t>(file.Bytes().size());
    struct Case {
        const char* name;
        // An entry at size - 10 starts inside the file but has too little room; a name at size + 4
        // starts beyond the end.
        uint32_t version, nameOffset, entryOffset;
    } cases[] = {
        {"another version", 2, disk, entry},
        {"entry past the end", 1, disk, size - 10},
        {"name past the end", 1, size + 4, 0},
        {"name without its zero", 1, unterminated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good list is loaded first, so the empty lookup below proves that the refusal dropped
        // images that were there.
        ASSERT_TRUE(file.Load(&error));
        file.Set(0, c.version);
        file.Record(0, c.nameOffset, c.entryOffset);
        EXPECT_FALSE(file.Load(&error));
        EXPECT_EQ(error.rfind("damaged data file: EMBI", 0), 0u) << error;
        EXPECT_EQ(EmbeddedImages_Find("pt_shape", true), nullptr) << "a refused list leaves no images";
        // Version and first record are put right again, or the load that opens the next round
        // would fail. Record 1 stays valid throughout.
        file.Set(0, 1);
        file.Record(0, disk, entry);
    }
}

}  // namespace

}  // namespace texture_table_test
