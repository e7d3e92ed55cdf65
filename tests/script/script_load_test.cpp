// The SCPT reader: a chunk laid out word by word as the file format gives it, and damaged
// chunks that must be refused with a message instead of being read past their end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "code/console.h"
#include "script/image_builder_support.h"
#include "script/script.h"

namespace script_load_test {

namespace {

using imagetest::ImageBuilder;

class ScriptLoadTest : public ::testing::Test {
protected:
    void TearDown() override { Script_Clear(); }

    // Loads the image's chunk (the payload starts after the 8-byte header).
    bool Load(ImageBuilder& image, std::string* error) {
        return Script_Load(image.Span(), 8, image.Here() - 8, error);
    }
};

// Three indices: a script, no script, a constructor; the names are used in place.
TEST_F(ScriptLoadTest, ReadsEntriesInPlace) {
    ImageBuilder image("SCPT");
    const uint32_t payload = image.Words({3, 0, 0, 0});
    const uint32_t name0 = image.Text("qvl_Script_player_update_stats");
    const uint32_t name2 = image.Text("qvl_Script_Point");
    image.Patch(payload + 4, image.Words({name0, 12}));
    image.Patch(payload + 12, image.Words({name2, 0x80000000u | 40}));
    // The payload is the count and offsets only: records may lie anywhere in the image.
    std::string error;
    ASSERT_TRUE(Script_Load(image.Span(), 8, 16, &error)) << error;

    ASSERT_EQ(Script_GetCount(), 3);
    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    const CScript* stats = Script_GetByIndex(0);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(stats->name), image.Span().data + name0);
    EXPECT_EQ(stats->CodeIndex(), 12);
    EXPECT_FALSE(stats->IsConstructor());
    EXPECT_TRUE(Script_GetByIndex(2)->IsConstructor());
    EXPECT_EQ(Script_GetByIndex(2)->CodeIndex(), 40);
    EXPECT_EQ(Script_Find("Point"), 100002);
    EXPECT_STREQ(Script_GetName(100000), "player_update_stats");
    EXPECT_EQ(Script_FindByCodeIndex(40), Script_GetByIndex(2));
}

TEST_F(ScriptLoadTest, AnEntryWithoutNameIsAScriptWithoutName) {
    ImageBuilder image("SCPT");
    const uint32_t payload = image.Words({1, 0});
    image.Patch(payload + 4, image.Words({0, 3}));
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_STREQ(Script_GetName(0), "<undefined>");
    EXPECT_EQ(Script_Find(""), -1);
}

// Each damage is refused: the table stays empty and the message names the chunk, the
// entry and the field.
TEST_F(ScriptLoadTest, DamagedChunksAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ImageBuilder&)> damage;
        size_t payloadSize;  // 0: up to the end of the image
        const char* expected;
    };
    const Case cases[] = {
        {"count beyond the chunk", [](ImageBuilder& b) { b.Patch(8, 1000); }, 12,
         "SCPT: script count is 1000, more entries than the chunk holds"},
        {"entry offset outside the image", [](ImageBuilder& b) { b.Patch(16, 0xFFFFFFF0u); }, 12,
         "SCPT: script 1: name at offset 4294967280 lies outside the data file"},
        {"entry straddling the end", [](ImageBuilder& b) { b.Patch(16, b.Here() - 4); }, 12,
         "SCPT: script 1: code word at offset"},
        {"name offset outside the image", [](ImageBuilder& b) { b.Patch(b.Here() - 8, 0x7FFFFFFF); }, 12,
         "SCPT: script 1: name text offset 2147483647 lies outside the data file"},
        {"name without its end",
         [](ImageBuilder& b) {
             const uint32_t text = b.Here();
             b.Word(0x41414141);  // "AAAA" and no zero byte before the end of the image
             b.Patch(b.Here() - 12, text);
         },
         12, "SCPT: script 1: name text at offset"},
        {"payload outside the image", [](ImageBuilder&) {}, 4096,
         "SCPT: chunk payload does not lie inside the data file"},
        {"payload shorter than its count word", [](ImageBuilder&) {}, 3,
         "SCPT: script count (word 0) lies past"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder image("SCPT");
        const uint32_t payload = image.Words({2, 0, 0});
        const uint32_t name = image.Text("qvl_Script_a");
        image.Patch(payload + 4, image.Words({name, 1}));
        image.Patch(payload + 8, image.Words({name, 2}));
        c.damage(image);
        std::string error;
        EXPECT_FALSE(Script_Load(image.Span(), 8, c.payloadSize, &error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_EQ(Script_GetCount(), 0);
    }
}

TEST_F(ScriptLoadTest, InitAndFreeAnnounceWhatTheyEmpty) {
    Console_BeginCapture();
    Script_Init();  // no table yet: nothing said
    EXPECT_EQ(Console_EndCapture(), "");

    Script_Reset(4);
    Script_Add(1, "qvl_Script_a", 0);
    Console_BeginCapture();
    Script_Init();
    EXPECT_EQ(Console_EndCapture(), "Script_Init called with Script_Main_number 4\n");
    EXPECT_EQ(Script_GetCount(), 0);

    Script_Add(2, "qvl_Script_b", 0);
    Console_BeginCapture();
    Script_Free();
    EXPECT_EQ(Console_EndCapture(), "Script_Free called with 3 and global 0\n");
    EXPECT_FALSE(Script_Exists(2));
}

}  // namespace

}  // namespace script_load_test
