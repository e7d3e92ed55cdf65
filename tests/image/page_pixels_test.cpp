#include "image/page_pixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "datafile/page_encoder.h"
#include "image/image_fixtures.h"
#include "image/image_png.h"

namespace page_pixels_test {

namespace {

TEST(PagePixels, EveryContainerDecodesToItsPixels) {
    std::vector<uint32_t> px(12);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x010203);
    const std::vector<uint16_t> px16(12, 0xABCD);
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        int32_t format;
    } cases[] = {
        {"RAW", PageEncoder_Raw32(px.data(), 4, 3), 6},
        {"PNG", Fixture_PngRgba(4, 3, px), 6},
        {"fioq", PageEncoder_Qoif(px.data(), 4, 3), 6},
        {"2zoq", PageEncoder_PackedQoif(px.data(), 4, 3), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePixels out;
        ASSERT_TRUE(TexturePage_DecodePixels(c.page.data(), c.page.size(), true, &out));
        EXPECT_EQ(out.width, 4);
        EXPECT_EQ(out.height, 3);
        EXPECT_EQ(out.format, c.format);
        EXPECT_EQ(std::memcmp(out.pixels, px.data(), px.size() * 4), 0);
    }
    // A 16-bit RAW page hands its two-byte pixels on in format 11.
    const std::vector<uint8_t> raw16 = PageEncoder_Raw16(px16.data(), 4, 3);
    PagePixels out;
    ASSERT_TRUE(TexturePage_DecodePixels(raw16.data(), raw16.size(), false, &out));
    EXPECT_EQ(out.format, 11);
    EXPECT_EQ(out.pixels, raw16.data() + 16);
    // A RAW page one byte short and an unknown container give nothing.
    EXPECT_FALSE(TexturePage_DecodePixels(raw16.data(), raw16.size() - 1, false, &out));
    EXPECT_EQ(out.pixels, nullptr);
    const std::vector<uint8_t> junk = {'D', 'D', 'S', ' ', 0, 0, 0, 0};
    EXPECT_FALSE(TexturePage_DecodePixels(junk.data(), junk.size(), false, &out));
}

TEST(PagePixels, ScaledPngPagesFollowTheGlobalScale) {
    const std::vector<uint8_t> png = Fixture_PngRgba(8, 4, std::vector<uint32_t>(32, 0xFF0000FFu));
    Texture_SetGlobalScale(2);
    PagePixels scaled, unscaled;
    ASSERT_TRUE(TexturePage_DecodePixels(png.data(), png.size(), true, &scaled));
    ASSERT_TRUE(TexturePage_DecodePixels(png.data(), png.size(), false, &unscaled));
    Texture_SetGlobalScale(1);
    EXPECT_EQ(scaled.width, 4);
    EXPECT_EQ(scaled.height, 2);
    EXPECT_EQ(unscaled.width, 8);
}

TEST(PagePixels, MipChainsHalveToOnePixel) {
    struct Case {
        int32_t w, h, limit;
        std::vector<std::pair<int32_t, int32_t>> levels;
    } cases[] = {
        {3, 3, 0, {{3, 3}, {1, 1}}},
        {5, 2, 0, {{5, 2}, {2, 1}, {1, 1}}},
        {16, 16, 2, {{16, 16}, {8, 8}, {4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const int32_t count = Mip_LevelCount(c.w, c.h, c.limit);
        ASSERT_EQ(count, int32_t(c.levels.size()));
        std::vector<uint32_t> level(size_t(c.w) * c.h, 0x40404040u);
        int32_t w = c.w, h = c.h;
        for (int32_t i = 1; i < count; ++i) {
            level = Mip_NextLevel(level.data(), w, h, &w, &h);
            EXPECT_EQ(std::make_pair(w, h), c.levels[size_t(i)]);
            EXPECT_EQ(level.size(), size_t(w) * h);
        }
    }
}

TEST(PagePixels, MipLevelAveragesTruncatedPerChannel) {
    // 2 x 2 block: (0,10,255,1) (1,10,0,2) / (2,10,0,3) (4,11,0,4); a 2 x 1 strip below a 1-high level.
    const std::vector<uint32_t> square = {0x01FF0A00u, 0x02000A01u, 0x03000A02u, 0x04000B04u};
    int32_t w = 0, h = 0;
    EXPECT_EQ(Mip_NextLevel(square.data(), 2, 2, &w, &h), std::vector<uint32_t>{0x023F0A01u});
    const std::vector<uint32_t> strip = {0x000000FFu, 0x00000000u};
    EXPECT_EQ(Mip_NextLevel(strip.data(), 2, 1, &w, &h), std::vector<uint32_t>{0x0000007Fu});
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

TEST(PagePixels, CopyExtendsTheEdgeForFiltering) {
    std::vector<uint32_t> src(100);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i + 1);
    std::vector<uint32_t> tex(256, 0);
    Pixels_CopyWithEdge(reinterpret_cast<uint8_t*>(tex.data()), 16, 16, reinterpret_cast<const uint8_t*>(src.data()),
                        10, 10, 4);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(tex[size_t(y) * 16 + 0], src[size_t(y) * 10 + 0]);
        EXPECT_EQ(tex[size_t(y) * 16 + 10], src[size_t(y) * 10 + 9]) << "column 10 of row " << y;
        EXPECT_EQ(tex[size_t(y) * 16 + 11], 0u);
    }
    for (int x = 0; x < 10; ++x) EXPECT_EQ(tex[10 * 16 + size_t(x)], src[90 + size_t(x)]) << "row 10 column " << x;
    EXPECT_EQ(tex[10 * 16 + 10], src[99]);
    EXPECT_EQ(tex[11 * 16 + 0], 0u);
}

TEST(PagePixels, ReadBackOffTheTopLeftHasZeroRowsAndColumns) {
    std::vector<uint32_t> tex(64);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = uint32_t(i + 1);
    ReadBox box;
    ASSERT_TRUE(ReadRect_Clip(8, 8, -2, -2, 4, 4, &box));
    EXPECT_EQ(box.width, 2);
    EXPECT_EQ(box.height, 2);
    EXPECT_EQ(box.destX, 2);
    const std::vector<uint8_t> block =
        ReadRect_Gather(reinterpret_cast<const uint8_t*>(tex.data()), 8 * 4, box, 4, 4, 4);
    ASSERT_EQ(block.size(), 64u);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(block.data());
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 9, 10};
    EXPECT_EQ(std::vector<uint32_t>(out, out + 16), expected);
    // Wholly off the texture, empty, or too large to allocate: nothing to read.
    EXPECT_FALSE(ReadRect_Clip(8, 8, 8, 0, 4, 4, &box));
    EXPECT_FALSE(ReadRect_Clip(8, 8, 0, 0, 0, 4, &box));
    EXPECT_FALSE(ReadRect_Clip(8, 8, 0, 0, 2000000000, 2000000000, &box));
}

}  // namespace

}  // namespace page_pixels_test
