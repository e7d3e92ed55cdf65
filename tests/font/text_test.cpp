// Text layout with a page font of known advances (every letter 10 pixels, 'W' 150): line
// splitting at breaks and by wrap width, measuring, alignment offsets and separations of
// the drawn lines (read back from the recording device), and the paragraph layout.
#include <gtest/gtest.h>

#include <cstring>

#include "code/console.h"
#include "font/font_texture.h"
#include "font_test_support.h"
#include "graphics/text.h"

namespace text_test {

namespace {

using namespace fonttest;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page's texture: one of the font's own stands in for the data file's page.
        texture_ = FontTexture_Create(64, 64, nullptr);
        ASSERT_GE(texture_, 0);
        datafile::FontEntry e;
        e.name = "fnt_test";
        e.faceName = "Test";
        e.page = datafile::FontPageItem{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(texture_)};
        e.glyphs.push_back(Glyph(' ', 0, 0, 10));
        e.glyphs.push_back(Glyph('A', 0, 5, 7));
        e.glyphs.push_back(Glyph('W', 0, 5, 150));
        for (uint16_t c = 'a'; c <= 'z'; ++c) e.glyphs.push_back(Glyph(c, 0, 8, 10));
        image_ = Image({{e}});
        std::string error;
        ASSERT_TRUE(Load(image_, 17, &error)) << error;
        Font_SetCurrent(0);
    }
    void TearDown() override {
        Text_SetHalign(0);
        Text_SetValign(0);
    }
    static std::vector<std::string> Lines(const char* text, int32_t wrap) {
        TextLineList list;
        Text_SplitLines(text, wrap, &list);
        std::vector<std::string> out;
        for (const TextLine& line : list.lines) {
            std::string s;
            for (const uint32_t* c = list.Text(line); *c != 0; ++c) s += static_cast<char>(*c);
            out.push_back(s);
        }
        return out;
    }
    // The top-left corner of every glyph quad drawn since the last call.
    std::vector<std::pair<float, float>> Corners() {
        std::vector<std::pair<float, float>> out;
        for (const RecordedBatch& b : scope_.gpu.Batches()) {
            for (size_t v = 0; v + 6 <= static_cast<size_t>(b.count); v += 6) {
                VertexTextured t;
                std::memcpy(&t, b.bytes.data() + v * sizeof t, sizeof t);
                out.emplace_back(t.x, t.y);
            }
        }
        scope_.gpu.Clear();
        return out;
    }

    FontScope scope_;
    ChunkImage image_;
    int32_t texture_ = -1;
};

using V = std::vector<std::string>;

TEST_F(TextTest, LinesEndAtEveryBreakAndItsPairs) {
    const struct {
        const char* text;
        V lines;
    } cases[] = {{"ab\ncd", {"ab", "cd"}},
                 {"ab\r\ncd", {"ab", "cd"}},
                 {"ab\n\rcd", {"ab", "cd"}},
                 {"a\n\nb", {"a", "", "b"}},
                 {"a\n", {"a"}},
                 {"\n", {""}},
                 {"", {}},
                 {"a\r\r\nb", {"a", "", "b"}}};
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text, -1), c.lines) << c.text;
    EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Height("a\n\nb", -1, -1), 30);
    EXPECT_EQ(GR_Text_Height("a\nb", 4, -1), 14);
    EXPECT_EQ(GR_Text_Width("ab\nabcd", -1, -1), 40);
}

TEST_F(TextTest, WrappingCutsAtSpacesAndKeepsLongWordsWhole) {
    EXPECT_EQ(Lines("abcd efgh ijkl", 100), (V{"abcd efgh", "ijkl"}));
    EXPECT_EQ(Lines("abcd   efgh", 60), (V{"abcd", "efgh"}));  // the trailing spaces go
    EXPECT_EQ(Lines("abcdefghijklmno pq", 100), (V{"abcdefghijklmno", "pq"}));
    EXPECT_EQ(Lines("  ab cd", 40), (V{"  ab", "cd"}));  // leading spaces stay, unmeasured
    EXPECT_EQ(Lines("ab\ncd ef", 1000), (V{"ab", "cd ef"}));
    Console_BeginCapture();
    EXPECT_EQ(Lines("abc", 0), V{});
    EXPECT_EQ(Lines("ab W", 100), V{"ab"});  // W alone is wider than the wrap
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("string \"abc\" with width 0 - unable to fit\ncallstack - "), std::string::npos)
        << log;
    EXPECT_NE(log.find("string \"ab W\" with width 100 - unable to fit"), std::string::npos) << log;
}

// A text's height is its lines from the split times the line height (10), whether it is
// measured whole or split: texts that just fit, that reach the width with more to come (a
// long word stays whole), with leading blanks, blanks only, too wide to fit at all,
// non-ASCII and unwrapped.
TEST_F(TextTest, HeightsCountTheLinesTheSplitGives) {
    const struct {
        const char* text;
        int32_t wrap;
        size_t lines;
    } cases[] = {{"abcd", 40, 1},   {"abcd e", 40, 2},  {"abc de", 40, 2},         {"abc de", 60, 1},
                 {"abcde", 40, 1},  {"abcd", 39, 1},    {"  abcd", 40, 1},         {"    ", 0, 1},
                 {"abc", 0, 0},     {"W", 100, 0},      {"ab W", 160, 2},          {"ab cd", -1, 1},
                 {"", 40, 0},       {"", -1, 0},        {"abcd efgh ijkl", 100, 2}, {"a\xc3\xa9" "b", 100, 1}};
    Console_BeginCapture();
    for (const auto& c : cases) {
        const size_t split = Lines(c.text, c.wrap).size();
        EXPECT_EQ(split, c.lines) << c.text << " at " << c.wrap;
        EXPECT_EQ(GR_Text_Height(c.text, -1, c.wrap), static_cast<int32_t>(10 * split)) << c.text << " at " << c.wrap;
    }
    Console_EndCapture();
}

TEST_F(TextTest, AlignmentOffsetsAndSeparations) {
    // "A" is 7 wide: centred -3, right -7; each quad starts one pixel left of its box.
    const struct {
        int32_t halign;
        float left;
    } aligns[] = {{0, 99.0f}, {1, 96.0f}, {2, 92.0f}};
    for (const auto& a : aligns) {
        Text_SetHalign(a.halign);
        GR_Text_Draw(100, 50, "A", -1, -1);
        const auto corners = Corners();
        ASSERT_EQ(corners.size(), 1u);
        EXPECT_FLOAT_EQ(corners[0].first, a.left) << a.halign;
        EXPECT_FLOAT_EQ(corners[0].second, 49.0f);
    }
    Text_SetHalign(0);
    GR_Text_Draw(0, 0, "a\nb", 0, -1);  // separation 0: one line height apart
    auto corners = Corners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_FLOAT_EQ(corners[1].second - corners[0].second, 10.0f);
    GR_Text_Draw_Colour(0, 0, "a\nb", 0, -1, 0xFF, 0xFF, 0xFF, 0xFF, 1.0);  // 0: on top of each other
    corners = Corners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_FLOAT_EQ(corners[1].second, corners[0].second);
    Text_SetValign(2);
    GR_Text_Draw(0, 100, "a\nb\nc", 5, -1);  // bottom: up by h and two separations
    corners = Corners();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_FLOAT_EQ(corners[0].second, 100.0f - 10.0f - 10.0f - 1.0f);
    Text_SetValign(1);
    GR_Text_Draw(0, 100, "a\nb\nc", 5, -1);  // middle: h / 2, then 5 x 2 / 2
    EXPECT_FLOAT_EQ(Corners()[0].second, 100.0f - 5.0f - 5.0f - 1.0f);
}

TEST_F(TextTest, ParagraphsWrapJustifyAndPlaceLines) {
    TextLineList list;
    float w = 0, h = 0;
    // Words of 20 pixels and a 10-pixel space: three words fit a 90-pixel block.
    Text_LayoutParagraphs("ab cd ef gh\n\nij kl", &list, 90, 200, 3, true, 0, 2, 5, &w, &h);
    ASSERT_EQ(list.lines.size(), 3u);
    EXPECT_FLOAT_EQ(list.lines[0].width, 80.0f);
    EXPECT_EQ(list.lines[0].words, 3);
    EXPECT_FLOAT_EQ(list.lines[0].extraSpace, 5.0f);  // (90 - 80) / 2
    EXPECT_TRUE(list.lines[1].lastOfParagraph);
    EXPECT_FLOAT_EQ(list.lines[1].extraSpace, 0.0f);
    EXPECT_FLOAT_EQ(list.lines[1].y, 12.0f);
    EXPECT_FLOAT_EQ(list.lines[2].y, 12.0f + 12.0f + 5.0f);
    EXPECT_FLOAT_EQ(h, 12.0f * 3 + 5.0f * 2 - 2.0f - 5.0f);
    EXPECT_FLOAT_EQ(w, 80.0f);

    Text_LayoutParagraphs("", &list, 100, 200, 0, true, 0, 2, 5, &w, &h);
    EXPECT_TRUE(list.lines.empty());
    EXPECT_FLOAT_EQ(h, -(2.0f + 5.0f));

    // Centred without wrap: against the widest line.
    Text_LayoutParagraphs("abcd\nab", &list, 100, 200, 1, false, 0, 0, 0, &w, &h);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_FLOAT_EQ(list.lines[1].x, 10.0f);
}

}  // namespace

}  // namespace text_test
