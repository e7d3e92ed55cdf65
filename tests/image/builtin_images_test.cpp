// The built-in image table drawn at build time: its layout, what each image decodes to (the
// very pixels the generator drew), the debug font's glyph rectangles against the sheet, and
// tables that do not fit refused.
#include "image/builtin_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builtin_images/builtin_shapes.h"
#include "graphics_api/gr_texture.h"
#include "image/page_pixels.h"

namespace builtin_images_test {

namespace {

class BuiltinImagesTest : public ::testing::Test {
protected:
    void TearDown() override { EmbeddedImages_Init(kBuiltinImageTable, kBuiltinImageTableSize); }
    // The pixels of image n, decoded.
    static std::vector<uint32_t> Decode(int32_t n, int32_t* width, int32_t* height) {
        DeviceTexture* t = EmbeddedImage_CreateDecoder(n);
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return {};
        PagePixels out;
        EXPECT_TRUE(TexturePage_DecodePixels(t->page, t->pageSize, false, &out));
        *width = out.width;
        *height = out.height;
        std::vector<uint32_t> px(size_t(out.width) * size_t(out.height));
        std::memcpy(px.data(), out.pixels, px.size() * 4);
        GR_Texture_Delete(t);
        return px;
    }
};

TEST_F(BuiltinImagesTest, TheTableHoldsSeventeenImagesOfTheirSizes) {
    ASSERT_EQ(EmbeddedImage_Count(), 17);
    for (int32_t n = 0; n < 17; ++n) {
        SCOPED_TRACE(n);
        DeviceTexture* t = EmbeddedImage_CreateDecoder(n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, n == 15 ? 256 : 64);
        EXPECT_EQ(t->height, n == 15 ? 128 : 64);
        EXPECT_EQ(t->format, 6);
        EXPECT_EQ(std::memcmp(t->page, n == 16 ? "\x89PNG" : "fioq", 4), 0);
        EXPECT_TRUE(EmbeddedImage_Contains(t->page));
        GR_Texture_Delete(t);
    }
    EXPECT_EQ(EmbeddedImage_CreateDecoder(17), nullptr);
    EXPECT_EQ(EmbeddedImage_CreateDecoder(-1), nullptr);
    const uint8_t elsewhere = 0;
    EXPECT_FALSE(EmbeddedImage_Contains(&elsewhere));
}

// The compact pages decode losslessly: every shape and the debug sheet are the generator's
// pixels, as the raw pages they replace held them.
TEST_F(BuiltinImagesTest, CompactPagesDecodeToTheGeneratorsPixels) {
    for (int32_t n = 0; n <= 15; ++n) {
        SCOPED_TRACE(n);
        const ShapeImage drawn = n == 15 ? BuiltinDebugFont() : BuiltinShape(n);
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> decoded = Decode(n, &w, &h);
        EXPECT_EQ(w, drawn.width);
        EXPECT_EQ(h, drawn.height);
        EXPECT_TRUE(decoded == drawn.pixels);
    }
}

TEST_F(BuiltinImagesTest, ShapesAreWhiteWithTheirShapeInAlpha) {
    int32_t w = 0, h = 0;
    // The disk: opaque in the middle, clear in the corners; every pixel white.
    const std::vector<uint32_t> disk = Decode(2, &w, &h);
    ASSERT_EQ(disk.size(), 64u * 64u);
    EXPECT_EQ(disk[32 * 64 + 32], 0xFFFFFFFFu);
    EXPECT_EQ(disk[0] >> 24, 0u);
    for (uint32_t p : disk) ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
    // The square is opaque everywhere; the ring is clear at its centre.
    for (uint32_t p : Decode(3, &w, &h)) ASSERT_EQ(p, 0xFFFFFFFFu);
    EXPECT_LT(Decode(7, &w, &h)[32 * 64 + 32] >> 24, 16u);
    // Shapes differ from one another.
    for (int32_t n = 1; n < 14; ++n) EXPECT_NE(Decode(n, &w, &h), Decode(n + 1, &w, &h)) << n;
}

TEST_F(BuiltinImagesTest, EveryGlyphLiesInsideItsRectangleOnTheDebugSheet) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> sheet = Decode(15, &w, &h);
    ASSERT_EQ(w, 256);
    std::vector<bool> claimed(sheet.size(), false);
    for (int32_t c = 32; c <= 136; ++c) {
        DebugFontGlyph g;
        ASSERT_TRUE(DebugFont_GetGlyph(c, &g));
        ASSERT_LE(g.x + g.width, 256);
        ASSERT_LE(g.y + g.height, 128);
        bool inked = false;
        for (int32_t y = g.y; y < g.y + g.height; ++y)
            for (int32_t x = g.x; x < g.x + g.width; ++x) {
                claimed[size_t(y * 256 + x)] = true;
                inked |= (sheet[size_t(y * 256 + x)] >> 24) != 0;
            }
        EXPECT_EQ(inked, c != 32) << "character " << c;
    }
    for (size_t i = 0; i < sheet.size(); ++i) {
        if (!claimed[i]) {
            ASSERT_EQ(sheet[i] >> 24, 0u) << "ink outside every glyph at " << i;
        }
    }
    DebugFontGlyph g;
    EXPECT_FALSE(DebugFont_GetGlyph(31, &g));
    EXPECT_FALSE(DebugFont_GetGlyph(137, &g));
}

TEST_F(BuiltinImagesTest, TablesThatDoNotFitAreRefused) {
    auto table = [](std::vector<uint32_t> words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    };
    const std::vector<uint8_t> cases[] = {
        table({3, 4, 12}),           // count past the pairs present
        table({1, 8, 8}),            // image runs past the end
        table({1, 4, 0xFFFFFFF0u}),  // offset past the end
        {1, 0},                      // no room for the count
    };
    for (const std::vector<uint8_t>& c : cases) {
        EXPECT_FALSE(EmbeddedImages_Init(c.data(), c.size()));
        EXPECT_EQ(EmbeddedImage_Count(), 0);
        EXPECT_EQ(EmbeddedImage_CreateDecoder(0), nullptr);
    }
    const std::vector<uint8_t> good = table({1, 4, 12, 0});
    EXPECT_TRUE(EmbeddedImages_Init(good.data(), good.size()));
    EXPECT_EQ(EmbeddedImage_Count(), 1);
}

}  // namespace

}  // namespace builtin_images_test
