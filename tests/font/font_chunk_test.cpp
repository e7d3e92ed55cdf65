// The FONT reader and the font table: entries of both layouts, empty slots, range bytes,
// SDF, damaged chunks refused (counts, offsets, glyphs out of order), glyph and kerning
// lookups with the U+25AF fallback, and line widths.
#include <gtest/gtest.h>

#include "font/builtin_fonts.h"
#include "font_test_support.h"

namespace font_chunk_test {

namespace {

using namespace fonttest;
using datafile::FontEntry;

// Builds the sample font that the tests vary. They turn such entries into the bytes of a FONT
// chunk, damage those bytes where a refusal is wanted, load them, and then check the font table
// and the glyph lookups. Its three glyphs stand in ascending character order, which the reader
// insists on. A successful load replaces the fonts of the one before, so a test can load several
// chunks in turn.
FontEntry Entry(const char* name, float size) {
    FontEntry e;
    e.name = name;
    e.faceName = "Face";
    e.size = size;
    e.page = datafile::FontPageItem{4, 8, 64, 32, 0, 0, 64, 32, 64, 32, 0};
    // The last number before the kerning is the advance: 7, 8 and 6. A kerning pair sits on the
    // second glyph and names the character before it, so "AB" finds -2 on 'B'.
    e.glyphs = {Glyph('A', 0, 6, 7), Glyph('B', 8, 6, 8, {{'A', -2}, {'V', 1}}), Glyph(0x25AF, 16, 5, 6)};
    return e;
}

TEST(FontChunkTest, EntriesOfBothLayoutsAndEmptySlots) {
    FontScope scope;
    FontEntry sdf = Entry("fnt_sdf", 16.0f);
    sdf.sdfSpread = 8;
    // Three fields share this word: the range start 32 in the low 16 bits, the character set 1 in
    // the next byte, and 3 in the top byte, which is read back as antiAlias 2.
    sdf.rangeStart = 32 | 1u << 16 | 3u << 24;
    sdf.ascenderOffset = 3;
    // The empty slot keeps its index: the SDF font is found at 2, though only two fonts are
    // counted.
    const ChunkImage v17 = Image({{Entry("fnt_neg", -12.0f), std::nullopt, sdf}, 17});
    std::string error;
    ASSERT_TRUE(Load(v17, 17, &error)) << error;
    EXPECT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_sdf"), 2);
    const CFontKW* neg = Font_ByIndex(0);
    EXPECT_EQ(neg->size, 12.0f);
    // The font's own name is the face name; Font_Find and Font_GetName go by the entry's name.
    EXPECT_EQ(neg->name, "Face");
    EXPECT_EQ(neg->characterSet, 0);
    EXPECT_EQ(neg->antiAlias, 0);
    EXPECT_FALSE(neg->sdf);
    EXPECT_EQ(neg->lineHeight, 10);
    EXPECT_EQ(neg->pageWidth, 64);
    const CFontKW* s = Font_ByIndex(2);
    EXPECT_TRUE(s->sdf);
    EXPECT_EQ(s->sdfSpread, 8);
    EXPECT_EQ(s->characterSet, 1);
    EXPECT_EQ(s->antiAlias, 2);
    EXPECT_EQ(s->ascenderOffset, 3);

    const ChunkImage v16 = Image({{Entry("fnt_old", 12.0f)}, 16});
    ASSERT_TRUE(Load(v16, 16, &error)) << error;
    EXPECT_EQ(Font_Count(), 1);
    EXPECT_EQ(Font_ByIndex(0)->size, 12.0f);
    EXPECT_EQ(Font_ByIndex(0)->ascenderOffset, 0);
    EXPECT_FALSE(Font_ByIndex(0)->sdf);
}

TEST(FontChunkTest, DamagedChunksAreRefused) {
    FontScope scope;
    FontEntry unsorted = Entry("u", 12.0f);
    // The order becomes B, A, U+25AF, so this case is already damaged and its patch does nothing.
    std::swap(unsorted.glyphs[0], unsorted.glyphs[1]);
    struct Case {
        const char* what;
        datafile::FontChunk chunk;
        std::function<void(ChunkImage&)> patch;
    };
    const auto entry = [](const ChunkImage& im) { return im.Entry(0); };
    // The text is the part of the message that must name the damage. The patched words are the
    // chunk's entry count and, within an entry, the page item offset at 28, the glyph count at 52
    // and the glyph offsets from 56. The values are chosen to be extreme: 0x40000000 times four
    // bytes is 2^32, which a size kept in 32 bits would wrap to 0.
    const Case cases[] = {
        {"glyph list", {{unsorted}}, [](ChunkImage&) {}},
        {"entry count", {{Entry("a", 12)}}, [](ChunkImage& im) { im.Patch(im.payload, 0x40000000); }},
        {"glyph list", {{Entry("a", 12)}}, [&](ChunkImage& im) { im.Patch(entry(im) + 52, 0x7FFFFFFF); }},
        {"glyph at offset",
         {{Entry("a", 12)}},
         [&](ChunkImage& im) { im.Patch(entry(im) + 56, 0xFFFFFFF0u); }},
        {"texture-page item",
         {{Entry("a", 12)}},
         [&](ChunkImage& im) { im.Patch(entry(im) + 28, 0xFFFFFFF0u); }},
        {"kerning pair",
         {{Entry("a", 12)}},
         [&](ChunkImage& im) {
             // Follows the stored offset to the glyph itself. The pair count is the upper half of
             // the word at 12, hence the shifted value.
             const uint32_t glyph = im.Word(entry(im) + 60);  // the second glyph
             im.Patch(glyph + 12, 0xFFFF0000u);               // 65,535 pairs
         }},
    };
    for (const Case& c : cases) {
        // A new image for each case, so damage does not carry over.
        ChunkImage image = Image(c.chunk);
        c.patch(image);
        std::string error;
        EXPECT_FALSE(Load(image, 17, &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // rfind from position 0 matches only at the start, so this tests the prefix.
        EXPECT_EQ(error.rfind("damaged data file: FONT: ", 0), 0u) << error;
        // A refused chunk must leave no font behind, not even the entries read before the damage.
        EXPECT_EQ(Font_Count(), 0);
    }
}

TEST(FontChunkTest, GlyphsKerningFallbackAndWidths) {
    FontScope scope;
    FontEntry e = Entry("f", 12.0f);
    e.scaleX = 1.5f;
    const ChunkImage image = Image({{e}});
    std::string error;
    ASSERT_TRUE(Load(image, 17, &error)) << error;
    CFontKW* f = Font_ByIndex(0);
    EXPECT_EQ(f->GetGlyph('B')->shift, 8);
    EXPECT_EQ(f->GetGlyph('Z')->character, 0x25AF);  // the missing-glyph glyph
    // The fallback's advance, without the 1.5 scale that the widths below apply.
    EXPECT_EQ(f->GetShift('Z'), 6);
    const FontGlyph& b = *f->GetGlyph('B');
    ASSERT_NE(CFontKW::FindKerning('A', b), nullptr);
    EXPECT_EQ(CFontKW::FindKerning('A', b)->amount, -2);
    EXPECT_EQ(CFontKW::FindKerning('V', b)->amount, 1);
    EXPECT_EQ(CFontKW::FindKerning('C', b), nullptr);
    // One character ignores the spacing; two: trunc(trunc(trunc(7 x 1.5) + 2) + 8 x 1.5).
    EXPECT_EQ(f->TextWidth(U32("A").data(), 2.0f), 10);
    EXPECT_EQ(f->TextWidth(U32("AB").data(), 2.0f), 24);
    EXPECT_EQ(f->TextWidth(U32("").data(), 2.0f), 0);
    // Not truncated, unlike TextWidth: 7 x 1.5 + 2 = 12.5. With 5 characters asked for, the next
    // line stops at the end of the text and adds 8 x 1.5 without spacing, giving 24.5.
    EXPECT_FLOAT_EQ(f->TextWidthSpaced(U32("AB").data(), 1, 2.0f), 12.5f);  // spacing: another follows
    EXPECT_FLOAT_EQ(f->TextWidthSpaced(U32("AB").data(), 5, 2.0f), 24.5f);

    // Without a U+25AF glyph a missing character has no glyph and no advance.
    e.glyphs.pop_back();
    const ChunkImage plain = Image({{e}});
    ASSERT_TRUE(Load(plain, 17, &error)) << error;
    EXPECT_EQ(Font_ByIndex(0)->GetGlyph('Z'), nullptr);
    // 'Z' adds nothing: trunc(10.5) = 10, then 10 + 12 = 22.
    EXPECT_EQ(Font_ByIndex(0)->TextWidth(U32("AZB").data(), 0.0f), 22);
}

TEST(FontChunkTest, SelectionFallsBackToTheDefaultFont) {
    FontScope scope;
    const ChunkImage image = Image({{Entry("f", 12.0f)}});
    std::string error;
    ASSERT_TRUE(Load(image, 17, &error)) << error;
    Font_SetCurrent(0);
    EXPECT_EQ(GR_Text_SelectFont(), Font_ByIndex(0));
    Font_SetCurrent(-1);
    EXPECT_EQ(GR_Text_SelectFont(), Font_Default());
    // Without this, two null pointers would have passed the comparison above.
    ASSERT_NE(Font_Default(), nullptr);
    // Deletes the font while it is selected: the selection must then give the default, not the
    // deleted font.
    Font_SetCurrent(0);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_EQ(GR_Text_SelectFont(), Font_Default());
    // The two defaults: "builtin" 32 to 127, "debug" 32 to 136 with half a texel of growth.
    const auto builtin = BuiltinFont_Make(), debug = DebugFont_Make();
    // Both ends count: 127 - 32 + 1 = 96, and for the debug font 136 - 32 + 1 = 105.
    EXPECT_EQ(builtin->glyphs.size(), 96u);
    EXPECT_EQ(builtin->glyphs.back().character, 127);
    EXPECT_EQ(debug->glyphs.size(), 105u);
    EXPECT_EQ(debug->texelExpansion, 0.5f);
    EXPECT_GT(builtin->lineHeight, 10);
    EXPECT_TRUE(Font_GlyphsSorted(builtin->glyphs));
    EXPECT_GT(builtin->GetGlyph('W')->width, 0);
    EXPECT_NE(builtin->textureId, -1);
}

}  // namespace

}  // namespace font_chunk_test
