// Tags and languages of a project: the data file's TAGS and LANG chunks, read back by the
// runner's own readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "language/language_manager.h"
#include "project_test_image.h"
#include "tags/tag_manager.h"

namespace project_tags_test {

namespace {

using projtest::ImageView;

// A single project goes through parsing and building, and the resulting bytes are given to the tag
// reader and then the language reader. Both readers keep what they load in global state, so the
// test resets each one once its checks are done. Bad projects are tried separately and have to
// fail while parsing.
const char kGame[] = R"({
  "rooms": [{"name": "r0"}],
  "tags": [{"type": 1, "index": 2, "tags": ["enemy", "boss"]}, {"type": 0, "index": 7, "tags": ["boss"]}],
  "languages": {"entries": ["hello", "bye"],
                "languages": [{"first": "en", "second": "English", "texts": ["Hello", "Bye"]}]}
})";

bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, project, error);
}

TEST(ProjectTags, TheRunnerReadsTheTagsAndLanguagesAProjectGives) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    const ImageView image(bytes);
    const uint32_t tags = image.Chunk("TAGS");
    const uint32_t lang = image.Chunk("LANG");
    ASSERT_NE(tags, 0u);
    ASSERT_NE(lang, 0u);
    const ImageSpan span{bytes.data(), bytes.size()};

    TagManager_Reset();
    ASSERT_TRUE(TagManager_Load(span, tags, image.U32(tags - 4), &error)) << error;
    // The index comes first and the type second, so this asks for the entry with type 1 and index
    // 2.
    const TagList* sprite = TagManager_GetTags(2, 1);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->size(), 2u);
    EXPECT_STREQ((*sprite)[1], "boss");
    ASSERT_NE(TagManager_GetTags(7, 0), nullptr);
    // Compares the pointers, not the characters: "boss" is used by two entries, and both must
    // refer to the same string in the image.
    EXPECT_EQ((*TagManager_GetTags(7, 0))[0], (*sprite)[1]) << "one string for one text";
    TagManager_Reset();

    ASSERT_TRUE(Language_Load(span, lang, image.U32(lang - 4), &error)) << error;
    const LanguageTable& table = Language_Table();
    ASSERT_EQ(table.languages.size(), 1u);
    // Texts are matched to entries by position, so "Bye" at 1 is the translation of the entry
    // "bye" at 1.
    EXPECT_STREQ(table.languages[0].texts[1], "Bye");
    EXPECT_STREQ(table.entries[0], "hello");
    Language_Reset();
}

TEST(ProjectTags, MistakesAreRefusedWithTheirPlace) {
    // The three faults are a type of 256, a tag that is a number, and a language whose texts are
    // fewer than the entries.
    const char* bad[] = {
        R"({"rooms": [{"name": "r0"}], "tags": [{"type": 256, "index": 0, "tags": []}]})",
        R"({"rooms": [{"name": "r0"}], "tags": [{"type": 1, "index": 0, "tags": [3]}]})",
        R"({"rooms": [{"name": "r0"}], "languages": {"entries": ["a"], "languages": [{"first": "en", "second": "E", "texts": []}]}})",
    };
    for (const char* json : bad) {
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(Parse(json, &project, &error)) << json;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

}  // namespace project_tags_test
