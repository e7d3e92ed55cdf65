// Glyph lookup after the glyph table changes: a font remembers where it found each ASCII
// character, and a table its loader replaced, reordered or filled with duplicates must still
// give the glyph the sorted search gives (the first of a character), never a stale one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "font/font.h"

namespace glyph_lookup_test {

namespace {

FontGlyph Glyph(uint16_t character, int16_t shift) {
    FontGlyph g;
    g.character = character;
    g.shift = shift;
    return g;
}

}  // namespace

TEST(GlyphLookup, ChangedTablesGiveTheGlyphTheSortedSearchFinds) {
    struct Case {
        const char* what;
        std::vector<FontGlyph> before, after;
        uint16_t character;
        int32_t shift;  // GetShift after the change
    };
    const Case cases[] = {
        {"a glyph put in front moves the character", {Glyph('a', 5), Glyph('b', 6)},
         {Glyph(' ', 1), Glyph('a', 7), Glyph('b', 8)}, 'b', 8},
        {"the character removed gives the missing glyph's advance", {Glyph('a', 5), Glyph('b', 6)},
         {Glyph('a', 5), Glyph(FONT_MISSING_GLYPH, 9)}, 'b', 9},
        {"removed with no missing glyph gives 0", {Glyph('a', 5), Glyph('b', 6)}, {Glyph('a', 5)}, 'b', 0},
        {"a duplicate before the remembered place is the first", {Glyph('a', 5), Glyph('b', 6)},
         {Glyph('b', 7), Glyph('b', 8)}, 'b', 7},
        {"an emptied table has none", {Glyph('a', 5), Glyph('b', 6)}, {}, 'a', 0},
        {"a character above ASCII is searched", {Glyph('a', 5), Glyph(0xE9, 6)}, {Glyph(0xE9, 4)}, 0xE9, 4},
    };
    for (const Case& c : cases) {
        CFontKW font;
        font.glyphs = c.before;
        // Looked up (and remembered) twice before the change.
        for (int i = 0; i < 2; ++i)
            for (const FontGlyph& g : c.before) EXPECT_EQ(font.GetShift(g.character), g.shift) << c.what;
        font.glyphs = c.after;
        EXPECT_EQ(font.GetShift(c.character), c.shift) << c.what;
        const FontGlyph* found = font.GetGlyph(c.character);
        if (c.shift == 0) {
            EXPECT_EQ(found, nullptr) << c.what;
        } else {
            ASSERT_NE(found, nullptr) << c.what;
            EXPECT_GE(found, font.glyphs.data()) << c.what;
            EXPECT_LT(found, font.glyphs.data() + font.glyphs.size()) << c.what;
        }
    }
}

}  // namespace glyph_lookup_test
