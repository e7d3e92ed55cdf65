// The language table read from LANG chunks made by the writer, and damaged ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "datafile/chunk_lang.h"
#include "language/language_manager.h"

namespace language_test {

namespace {

using datafile::LangChunk;

// Encodes language tables into LANG chunk images, loads them with Language_Load and checks the
// global table that results. Good chunks must give matching counts, names and texts, counts of
// zero or below an empty table, and damaged chunks a refusal with an error. Damage is made either
// by overriding the count words before encoding or by patching an offset in the finished image.
ChunkImage Build(const LangChunk& chunk) {
    datafile::ImageBuilder builder;
    datafile::Lang_Encode(builder, chunk);
    return ChunkImage_Build(builder, "LANG");
}

// Building a std::string from a null pointer is undefined, so null becomes a visible marker that
// also stays distinct from an empty string.
std::string Text(const char* t) {
    return t != nullptr ? t : "<null>";
}

// Holds a missing identifier, a missing language name and a missing text, so each kind of string
// is also tested as null.
LangChunk TwoLanguagesThreeEntries() {
    LangChunk chunk;
    chunk.entries = {"greeting", "farewell", std::nullopt};
    chunk.languages = {{"en", "English", {"hello", "bye", "x"}}, {"fr", std::nullopt, {"bonjour", std::nullopt, "y"}}};
    return chunk;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { Language_Reset(); }
    // Loaded strings point into an image local to the test body, so the table must not stay loaded
    // for the next test.
    void TearDown() override { Language_Reset(); }
};

TEST_F(LanguageTest, RecordsFollowTheIdentifiersAtTheirOffsets) {
    ChunkImage image = Build(TwoLanguagesThreeEntries());
    std::string error;
    ASSERT_TRUE(Language_Load(image.Span(), image.payload, image.payloadSize, &error)) << error;
    const LanguageTable& t = Language_Table();
    EXPECT_EQ(t.languageCount, 2);
    EXPECT_EQ(t.entryCount, 3);
    EXPECT_EQ(t.current, 0);
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(Text(t.entries[0]), "greeting");
    EXPECT_EQ(Text(t.entries[2]), "<null>");
    ASSERT_EQ(t.languages.size(), 2u);
    EXPECT_EQ(Text(t.languages[0].first), "en");
    EXPECT_EQ(Text(t.languages[0].second), "English");
    EXPECT_EQ(Text(t.languages[1].first), "fr");
    EXPECT_EQ(Text(t.languages[1].second), "<null>");
    std::vector<std::string> fr;
    for (const char* s : t.languages[1].texts) fr.push_back(Text(s));
    // A missing text keeps its place as null, so text i still belongs to entry i.
    EXPECT_EQ(fr, (std::vector<std::string>{"bonjour", "<null>", "y"}));
    // The texts are the image's own, read at offsets 24 and 44 of the payload.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.languages[0].first), image.bytes.data() + image.Word(image.payload + 24));
    // The second record starts 20 bytes after the first: two name offsets and three text offsets
    // of 4 bytes each.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.languages[1].first), image.bytes.data() + image.Word(image.payload + 44));
}

TEST_F(LanguageTest, NoLanguagesOrNoEntriesLeaveAnEmptyTable) {
    // Read as signed 32-bit numbers, 0x80000000 and 0xFFFFFFFF are negative. They count as none,
    // like zero, so loading succeeds with an empty table.
    for (auto [languages, entries] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {2, 0}, {0x80000000u, 3}, {2, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(testing::Message() << languages << " " << entries);
        LangChunk chunk = TwoLanguagesThreeEntries();
        chunk.languageCountWord = languages;
        chunk.entryCountWord = entries;
        ChunkImage image = Build(chunk);
        std::string error;
        ASSERT_TRUE(Language_Load(image.Span(), image.payload, image.payloadSize, &error)) << error;
        const LanguageTable& t = Language_Table();
        EXPECT_EQ(t.current, -1);
        EXPECT_EQ(t.languageCount, 0);
        EXPECT_EQ(t.entryCount, 0);
        EXPECT_TRUE(t.entries.empty() && t.languages.empty());
    }
    EXPECT_EQ(Language_Table().current, -1) << "and without a chunk at all";
}

TEST_F(LanguageTest, CountsOrOffsetsOutsideTheImageAreRefused) {
    struct Damage {
        const char* what;
        std::optional<uint32_t> languages;
        std::optional<uint32_t> entries;
        uint32_t patchAt;  // payload offset patched with a far offset (0: none)
    };
    // 0x7FFFFFFF is the largest positive signed count, so it is refused for not fitting instead of
    // being taken as empty. Among the patched offsets, 12 is the first identifier, 44 the second
    // language's first name and 52 its first text, two words further on.
    const Damage damages[] = {
        {"more languages than written", 3, std::nullopt, 0},
        {"more entries than written", std::nullopt, 4, 0},
        {"huge counts", 0x7FFFFFFF, 0x7FFFFFFF, 0},
        {"identifier offset outside", std::nullopt, std::nullopt, 12},
        {"language text offset outside", std::nullopt, std::nullopt, 44},
        {"entry text offset outside", std::nullopt, std::nullopt, 52},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        LangChunk chunk = TwoLanguagesThreeEntries();
        chunk.languageCountWord = d.languages;
        chunk.entryCountWord = d.entries;
        ChunkImage image = Build(chunk);
        if (d.patchAt != 0) image.Patch(image.payload + d.patchAt, 0xFFFFFF00u);
        std::string error;
        EXPECT_FALSE(Language_Load(image.Span(), image.payload, image.payloadSize, &error));
        EXPECT_NE(error.find("LANG"), std::string::npos) << error;
        // A refused load must not leave a partly filled table behind.
        EXPECT_EQ(Language_Table().current, -1);
        EXPECT_TRUE(Language_Table().languages.empty());
    }
    std::string error;
    ChunkImage tiny = Build(TwoLanguagesThreeEntries());
    // The image itself is intact; only the stated payload size of 8 is too small, so the reader
    // has to respect that size too.
    EXPECT_FALSE(Language_Load(tiny.Span(), tiny.payload, 8, &error)) << "the counts must fit";
}

}  // namespace

}  // namespace language_test
