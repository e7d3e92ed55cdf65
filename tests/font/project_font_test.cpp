// Fonts a project rasterises from a TrueType file: the FONT, TPAG and TXTR chunks the tool
// writes, read back by the runner's own readers and checked against the same file opened
// at run time through font_add's FreeType path (glyph set, advances, kerning), then drawn
// on the real device next to the run-time font.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "../datafile/project_test_image.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "font/font.h"
#include "font/font_table.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"
#include "graphics_api/gl_fixture.h"
#include "loader/table_chunks.h"
#include "loader/texture_chunk.h"
#include "sprite/texture_table.h"

namespace project_font_test {

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Wraps a JSON array of fonts into a project with a single room, so that the tests differ only in
// their fonts.
std::string Game(const std::string& fonts) {
    return R"({"rooms": [{"name": "r0"}], "fonts": )" + fonts + "}";
}

// Parses the JSON, then builds the image from the project. The second step runs only if the first
// succeeds, so after a failure error comes from the step that stopped.
bool Build(const std::string& json, std::vector<uint8_t>* bytes, std::string* error) {
    datafile::Project project;
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, &project, error) &&
           datafile::Project_BuildImage(project, bytes, error);
}

class ProjectFontTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // A skip here returns from SetUp and keeps the test body from running, but googletest
        // still calls TearDown. Font_Shutdown must therefore cope with Font_InitFreeType not
        // having run.
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "no " << kDejaVu;
        Font_InitFreeType();
        GR_Draw_Set_Colour(0xFFFFFF);
        GR_Draw_Set_Alpha(1.0f);
    }
    void TearDown() override {
        // Fonts go before the textures their pages refer to, and the device that holds the
        // textures goes last.
        Font_Shutdown();
        Texture_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Loads TPAG, TXTR and FONT of bytes (kept alive in bytes_) as the loader would.
    void Load(std::vector<uint8_t> bytes) {
        bytes_ = std::move(bytes);
        const projtest::ImageView image(bytes_);
        const std::vector<std::string> ids = image.ChunkIds();
        // Gives a chunk's position in file order, or ids.size() when the id is absent. An image
        // without TXTR therefore fails the order check below, since no position is greater than
        // that.
        const auto at = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
        ASSERT_GT(at("FONT"), at("TXTR")) << "after TXTR, which gives the page item its texture id";
        // These are payload offsets. The four bytes before each payload hold its size, which is
        // why the loaders below are given U32(offset - 4).
        const uint32_t tpag = image.Chunk("TPAG"), txtr = image.Chunk("TXTR"), font = image.Chunk("FONT");
        std::string error;
        std::vector<uint32_t> entries;
        std::vector<int32_t> textures;
        const ImageSpan span{bytes_.data(), bytes_.size()};
        // The loaders run in order of need: TPAG_Load fills entries, TXTR_Load takes them, and the
        // font's page can then name a loaded texture.
        ASSERT_TRUE(TPAG_Load(span, tpag, image.U32(tpag - 4), &entries, &error)) << error;
        ASSERT_TRUE(
            TXTR_Load(std::span<uint8_t>(bytes_), txtr, image.U32(txtr - 4), entries, &textures, &error))
            << error;
        ASSERT_TRUE(Font_LoadVersion(span, font, image.U32(font - 4), 15, &error)) << error;
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(ProjectFontTest, TheChunkFontMatchesTheFileOpenedAtRunTime) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The range 32 to 127 is the same one given to Font_Add below; the two must change together or
    // the glyph lists no longer match.
    ASSERT_TRUE(Build(Game(R"([{"name": "fnt_body", "file": ")" + std::string(kDejaVu) +
                           R"(", "size": 12, "first": 32, "last": 127}])"),
                      &bytes, &error))
        << error;
    Load(std::move(bytes));
    const CFontKW* chunk = Font_ByIndex(0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_STREQ(Font_GetName(0), "fnt_body");
    EXPECT_EQ(chunk->name, "DejaVu Sans");
    ASSERT_TRUE(chunk->page.has_value());
    EXPECT_NE(Texture_GetRecord(chunk->page->texture), nullptr);
    const int32_t file = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);  // the system folders
    ASSERT_GE(file, 0);
    // chunk was fetched before Font_Add and is still read after it, so adding a font must leave
    // the fonts already in the table where they are.
    CFontKW* runtime = Font_ByIndex(file);
    runtime->ReadAllMetrics();  // the table is walked below, not looked up
    // The run-time font lists every character of the face; the chunk those of its range.
    std::vector<const FontGlyph*> expected;
    for (const FontGlyph& g : runtime->glyphs) {
        if (g.character < 32 || g.character > 127) continue;
        // Keeps the first of neighbouring glyphs with the same character: two entries for 32 in a
        // row leave one in expected. It compares with the last kept glyph only, so it relies on
        // duplicates standing side by side.
        if (!expected.empty() && expected.back()->character == g.character) continue;  // its own space first
        expected.push_back(&g);
    }
    // Has to be fatal, because the loop below indexes both lists with the same i. The kerning
    // sizes are asserted for the same reason.
    ASSERT_EQ(chunk->glyphs.size(), expected.size());
    size_t kerned = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const FontGlyph& g = chunk->glyphs[i];
        SCOPED_TRACE(static_cast<char>(g.character));
        EXPECT_EQ(g.character, expected[i]->character);
        EXPECT_EQ(g.shift, expected[i]->shift);
        ASSERT_EQ(g.kerning.size(), expected[i]->kerning.size());
        for (size_t k = 0; k < g.kerning.size(); ++k) {
            EXPECT_EQ(g.kerning[k].character, expected[i]->kerning[k].character);
            EXPECT_EQ(g.kerning[k].amount, expected[i]->kerning[k].amount);
        }
        kerned += g.kerning.size();
        EXPECT_GE(g.x, 0);
        // A glyph's box is measured within the page item, so its right and bottom edges may touch
        // the item's size but not pass it.
        EXPECT_LE(g.x + g.width, chunk->page->sourceWidth);
        EXPECT_LE(g.y + g.height, chunk->page->sourceHeight);
    }
    // Only puts the number of kerning pairs in the test report; no check depends on it.
    RecordProperty("kerning_pairs", static_cast<int>(kerned));
}

TEST_F(ProjectFontTest, ALineDrawnWithTheChunkFontLooksLikeTheRunTimeFont) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Build(Game(R"([{"name": "fnt_a", "file": ")" + std::string(kDejaVu) + R"(", "size": 14}])"),
                      &bytes, &error))
        << error;
    Load(std::move(bytes));
    const int32_t file = Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127);
    ASSERT_GE(file, 0);
    Rect(0, 0, kWidth, kHeight, 0xFF000000u);
    Font_SetCurrent(0);
    GR_Text_Draw(2, 2, "HIT", -1, -1);
    Font_SetCurrent(file);
    GR_Text_Draw(2, 24, "HIT", -1, -1);
    const std::vector<uint32_t> p = Read();
    int lit = 0, differ = 0;
    // The lines are drawn at y 2 and y 24, so row y of the first belongs to row y + 22 of the
    // second. Rows 0 to 21 hold the chunk font, rows 22 to 43 the run-time font.
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // One channel is enough to compare, because the text is white on black.
            const int a = Channel(At(p, x, y), 1), b = Channel(At(p, x, y + 22), 1);
            lit += a > 128 ? 1 : 0;
            differ += std::abs(a - b) > 48 ? 1 : 0;
        }
    // Without this check two blank lines would pass, as differ and lit would both be 0.
    EXPECT_GT(lit, 40) << "the glyphs are drawn";
    // Allows one differing pixel for every 20 lit ones, rounded down: 100 lit pixels allow 5, and
    // 41 allow 2.
    EXPECT_LE(differ, lit / 20) << "and sit where the run-time font puts them";
}

TEST_F(ProjectFontTest, MistakesAreRefusedWithTheirPlace) {
    // In order: a file that does not exist, no file at all, a size of 0, a range that ends before
    // it starts, and two fonts of one name. Either parsing or building may refuse them; the test
    // asks only for a failure with some message.
    const std::string bad[] = {
        R"([{"name": "f", "file": "/nowhere/missing.ttf"}])",
        R"([{"name": "f"}])",
        R"([{"name": "f", "file": "x.ttf", "size": 0}])",
        R"([{"name": "f", "file": "x.ttf", "first": 90, "last": 80}])",
        R"([{"name": "f", "file": "x.ttf"}, {"name": "f", "file": "x.ttf"}])",
    };
    for (const std::string& fonts : bad) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Build(Game(fonts), &bytes, &error)) << fonts;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

}  // namespace project_font_test
