// The texture-group table read from the data file: the group records and their lists, the
// mapping of page numbers to texture ids, which group each texture ends in, and the names
// of the page files (never leaving the game's folders).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sprite/texture_group.h"
#include "sprite/texture_table.h"
#include "texture_group_image.h"

namespace texture_group_test {

namespace {

// The group and texture tables are global, so each test has to leave both empty for the next one.
class TextureGroupTest : public ::testing::Test {
protected:
    void TearDown() override {
        TextureGroups_Clear();
        Texture_FreeAll();
    }
};

TEST_F(TextureGroupTest, GroupsAreReadWithTheirListsAndTexturesMapToTheLastGroupListingThem) {
    TgroupImage image;
    // Page 1 is listed by both groups, which lets the test tell "last group wins" on the texture
    // record from "first group found" in the search. Number 77 has no page behind it.
    image.Group({"Default", "", ".png", 0, {0, 1}, {4, 5}, {}, {9}});
    image.Group({"__QB__Fonts", "fonts", ".png", 1, {1, 2, 77}, {}, {3}, {}});
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    ASSERT_EQ(TextureGroup_Count(), 2);

    const TextureGroup* first = TextureGroup_Get(0);
    EXPECT_STREQ(first->name, "Default");
    EXPECT_STREQ(first->folder, "");
    EXPECT_STREQ(first->extension, ".png");
    EXPECT_TRUE(first->loaded) << "a group inside the data file starts loaded";
    EXPECT_FALSE(first->engine);
    ASSERT_EQ(first->spriteCount, 2);
    EXPECT_EQ(TextureGroup_Sprite(*first, 1), 5);
    EXPECT_EQ(TextureGroup_Sprite(*first, 2), -1) << "past the list";
    EXPECT_EQ(first->fontCount, 0);
    EXPECT_EQ(TextureGroup_Tileset(*first, 0), 9);
    const TextureGroup* second = TextureGroup_Get(1);
    EXPECT_FALSE(second->loaded) << "an on-demand group starts unloaded";
    EXPECT_TRUE(second->engine);
    EXPECT_EQ(TextureGroup_Font(*second, 0), 3);

    // Three pages whose textures are made after some run-time textures, so ids differ
    // from page numbers.
    Texture_CreateFromPage(nullptr, 0, false);
    Texture_CreateFromPage(nullptr, 0, false);
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Texture_CreateFromPage(nullptr, 0, false));
    // Mapping has to come first: it turns the page numbers in the lists into texture ids, and
    // assigning then uses those ids to find the records that receive a group and an index.
    TextureGroups_MapTextureIds(ids);
    TextureGroups_AssignTextures();
    EXPECT_EQ(first->textures, (std::vector<int32_t>{ids[0], ids[1]}));
    EXPECT_EQ(second->textures, (std::vector<int32_t>{ids[1], ids[2], 77})) << "77 names no page: kept";

    EXPECT_EQ(Texture_GetRecord(ids[0])->group, 0);
    EXPECT_EQ(Texture_GetRecord(ids[1])->group, 1) << "the last group listing it wins";
    // This texture is at place 1 in the first group and place 0 in the second, so the 0 shows that
    // the index was replaced along with the group.
    EXPECT_EQ(Texture_GetRecord(ids[1])->indexInGroup, 0);
    EXPECT_TRUE(Texture_GetRecord(ids[1])->engineGroup);
    EXPECT_EQ(Texture_GetRecord(ids[2])->indexInGroup, 1);

    int32_t index = -1;
    EXPECT_EQ(TextureGroup_Find("__QB__Fonts", &index), second);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(TextureGroup_Find("default", nullptr), nullptr) << "names match exactly";
    // The search gives the first group here although the texture's own record names the second, so
    // the two answers are not interchangeable for a texture listed twice.
    EXPECT_EQ(TextureGroup_OfTexture(ids[1]), first) << "the first group listing it";
    EXPECT_EQ(TextureGroup_OfTexture(ids[2]), second);
    EXPECT_EQ(TextureGroup_OfTexture(1000), nullptr);
}

// A version of 2 is not an error: the load succeeds and simply leaves the table empty. Damage, in
// contrast, makes the load fail with a message.
TEST_F(TextureGroupTest, ANewerVersionKeepsNoGroupsAndADamagedChunkIsRefused) {
    TgroupImage newer;
    newer.Group({"Default", "", ".png", 1, {0}, {}, {}, {}});
    newer.SetVersion(2);
    std::string error;
    EXPECT_TRUE(newer.Load(&error));
    EXPECT_EQ(TextureGroup_Count(), 0);

    struct Case {
        const char* what;
        void (*damage)(TgroupImage&);
    };
    // Payload word 1 is the group count and word 2 the first group's offset. A count of 50 would
    // need 8 + 4 x 50 = 208 payload bytes where one group supplies 12. Entry word 0 is the name's
    // offset, and word 4 leads to the texture list, whose claimed count would take a gigabyte.
    const Case cases[] = {
        {"group offset outside the file", [](TgroupImage& i) { i.SetPayloadWord(2, 0xFFFFFF00u); }},
        {"count past the payload", [](TgroupImage& i) { i.SetPayloadWord(1, 50); }},
        {"list count past the end", [](TgroupImage& i) { i.SetListCount(0, 4, 0x10000000u); }},
        {"name offset outside the file", [](TgroupImage& i) { i.SetEntryWord(0, 0, 0xFFFFFFF0u); }},
        {"unterminated name", [](TgroupImage& i) { i.UnterminateLast(); }},
    };
    for (const Case& c : cases) {
        TgroupImage image;
        image.Group({"Default", "", ".png", 1, {0, 1}, {2}, {}, {}});
        // This only records the damage; Load applies it once the sound image is built.
        c.damage(image);
        // Without this, a message left by the previous case could satisfy the check below.
        error.clear();
        EXPECT_FALSE(image.Load(&error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(error.rfind("damaged data file: TGIN", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(TextureGroup_Count(), 0) << c.what;
    }
}

TEST_F(TextureGroupTest, PageFileNamesStayInsideTheGameFolders) {
    struct Case {
        const char* folder;
        const char* name;
        const char* extension;
        const char* expected;  // "" when refused
    };
    // A folder part is refused when it is exactly "..", so "..hidden" passes. Backslashes separate
    // parts just as slashes do, and a leading separator or a drive is refused too. The name and
    // the extension are held to the same rule as the folder, as the last two rows show.
    const Case cases[] = {
        {"", "Level1", ".png", "Level1_3.png"},
        {"pages", "Level1", ".png", "pages/Level1_3.png"},
        {"pages/big", "Level1", ".qbtex", "pages/big/Level1_3.qbtex"},
        {"..hidden", "Level1", ".png", "..hidden/Level1_3.png"},
        {"..", "Level1", ".png", ""},
        {"pages/../../up", "Level1", ".png", ""},
        {"pages\\..\\..", "Level1", ".png", ""},
        {"/etc", "Level1", ".png", ""},
        {"\\share", "Level1", ".png", ""},
        {"C:", "Level1", ".png", ""},
        {"", "../Level1", ".png", ""},
        {"", "Level1", "/../x", ""},
    };
    for (const Case& c : cases) {
        // The groups of the previous round refer to texts in an image that has since been
        // destroyed, so they are dropped before the next load.
        TextureGroups_Clear();
        TgroupImage image;
        image.Group({c.name, c.folder, c.extension, 1, {}, {}, {}, {}});
        std::string error;
        // A refused path does not fail the load; the refusal shows only when the file name is
        // asked for.
        ASSERT_TRUE(image.Load(&error)) << error;
        EXPECT_EQ(TextureGroup_PageFileName(0, 3, 12), c.expected) << c.folder << " | " << c.name;
    }
    // Without a group the name is built from the third argument, the 12, and the index in the
    // group is ignored.
    EXPECT_EQ(TextureGroup_PageFileName(-1, 3, 12), "texture_12.qbtex");
    EXPECT_EQ(TextureGroup_PageFileName(5, 3, 12), "texture_12.qbtex") << "no such group";
    TextureGroups_Clear();
    TgroupImage longName;
    // The full name would be 300 letters plus "_0.png", 306 characters, and it is refused as a
    // whole instead of being cut short.
    longName.Group({std::string(300, 'a'), "", ".png", 1, {}, {}, {}, {}});
    std::string error;
    ASSERT_TRUE(longName.Load(&error));
    EXPECT_EQ(TextureGroup_PageFileName(0, 0, 0), "") << "longer than 259 characters";
}

}  // namespace

}  // namespace texture_group_test
