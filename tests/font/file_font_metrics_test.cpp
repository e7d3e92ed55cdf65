// A file font reads each glyph's metrics at its first lookup. What a script measures must
// not depend on when that is: a font read whole as soon as it is made and then drawn, and a
// font drawn first whose other glyphs are read afterwards in the opposite order, hold the
// same glyph table, kerning and cells included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/glyph_cache.h"
#include "font_test_support.h"

namespace file_font_metrics_test {

namespace {

using namespace fonttest;

class FileFontMetricsTest : public ::testing::Test {
protected:
    FontScope scope_;
};

void ExpectSameGlyphs(const CFontKW& a, const CFontKW& b, float size) {
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << size;
    int32_t differences = 0;
    for (size_t i = 0; i < a.glyphs.size() && differences < 5; ++i) {
        const FontGlyph& x = a.glyphs[i];
        const FontGlyph& y = b.glyphs[i];
        const bool same = x.character == y.character && x.x == y.x && x.y == y.y && x.width == y.width &&
                          x.height == y.height && x.shift == y.shift && x.offset == y.offset &&
                          x.kerning.size() == y.kerning.size();
        if (!same) {
            ++differences;
            ADD_FAILURE() << "size " << size << " glyph U+" << std::hex << x.character << std::dec << ": w "
                          << x.width << "/" << y.width << " h " << x.height << "/" << y.height << " shift "
                          << x.shift << "/" << y.shift << " offset " << x.offset << "/" << y.offset << " at " << x.x << "," << x.y << "/" << y.x
                          << "," << y.y << " kerning " << x.kerning.size() << "/" << y.kerning.size();
            continue;
        }
        for (size_t k = 0; k < x.kerning.size(); ++k) {
            EXPECT_EQ(x.kerning[k].character, y.kerning[k].character) << size;
            EXPECT_EQ(x.kerning[k].amount, y.kerning[k].amount) << size;
        }
    }
    EXPECT_EQ(a.lineHeight, b.lineHeight) << size;
}

TEST_F(FileFontMetricsTest, EveryMetricIsTheSameWhicheverOrderGlyphsAreReadIn) {
    const std::string drawn = "Frames: 0123456789 AVAWAY Tj fi \xC3\xA9\xC3\xBF \xD0\x96";
    for (float size : {9.0f, 20.0f, 33.0f}) {
        const int32_t whole = Font_Add("DejaVuSans.ttf", size, false, false, 32, 127);
        const int32_t lazy = Font_Add("DejaVuSans.ttf", size, false, false, 32, 127);
        ASSERT_GE(whole, 0);
        ASSERT_GE(lazy, 0);
        CFontKW& a = *Font_ByIndex(whole);
        CFontKW& b = *Font_ByIndex(lazy);
        ASSERT_GT(a.glyphs.size(), 1000u);

        a.ReadAllMetrics();
        // Each glyph's own metrics: rendering one sets the same advance and bearing again.
        const std::vector<FontGlyph> before = a.glyphs;
        a.Draw(0, 0, U32(drawn.c_str()).data(), 0xFFFFFF, 1.0f);
        const std::vector<uint32_t> text = U32(drawn.c_str());
        for (size_t i = 1; i < before.size(); ++i) {
            if (std::find(text.begin(), text.end(), before[i].character) == text.end()) continue;
            EXPECT_EQ(a.glyphs[i].shift, before[i].shift) << std::hex << before[i].character;
            EXPECT_EQ(a.glyphs[i].offset, before[i].offset) << std::hex << before[i].character;
        }

        // Drawing renders glyphs (hinting each) before any other glyph was read; the rest
        // are read afterwards from the top down. (A lookup would render each glyph, which
        // sets its metrics from the image: the unread ones are read straight.)
        b.Draw(0, 0, U32(drawn.c_str()).data(), 0xFFFFFF, 1.0f);
        for (size_t i = b.glyphs.size(); i-- > 0;) b.cache->ReadMetrics(b, i);

        ExpectSameGlyphs(a, b, size);
        EXPECT_EQ(a.TextWidth(text.data(), 0.0f), b.TextWidth(text.data(), 0.0f)) << size;
        EXPECT_GT(a.TextWidth(text.data(), 0.0f), 0) << size;
        EXPECT_TRUE(Font_Delete(whole));
        EXPECT_TRUE(Font_Delete(lazy));
    }
}

}  // namespace

}  // namespace file_font_metrics_test
