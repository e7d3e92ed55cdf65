/*
 * Builds 3 by 2 texture pages in memory, reads their headers and checks the kind, size, depth and
 * format reported. Some pages are first cut short or have header bytes overwritten. The PageInfo
 * that a header read fills is passed on to the raw pixel lookup, so the read must succeed first.
 */
#include "image/texture_page_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "datafile/page_encoder.h"
#include "image/image_fixtures.h"

namespace texture_page_format_test {

namespace {

TEST(TexturePageFormat, HeadersOfEveryKindAreReadWithoutDecoding) {
    const std::vector<uint32_t> px(6, 0xFF00FF00u);
    const std::vector<uint16_t> px16(6, 0xF0F0);
    std::vector<uint8_t> rawFlag2 = PageEncoder_Raw32(px.data(), 3, 2);
    // Byte 12 is the raw page's pixel flag; with 2 there the page must still read as 32 bits,
    // format 6.
    rawFlag2[12] = 2;
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        PageKind kind;
        int bits, format;
    } cases[] = {
        {"RAW 32", PageEncoder_Raw32(px.data(), 3, 2), PageKind::Raw, 32, 6},
        {"RAW 16", PageEncoder_Raw16(px16.data(), 3, 2), PageKind::Raw, 16, 11},
        {"RAW flag 2 is 32 bits", rawFlag2, PageKind::Raw, 32, 6},
        {"PNG", Fixture_PngRgba(3, 2, px), PageKind::Png, 32, 6},
        {"fioq", PageEncoder_Qoif(px.data(), 3, 2), PageKind::Qoif, 32, 6},
        {"2zoq", PageEncoder_PackedQoif(px.data(), 3, 2), PageKind::PackedQoif, 32, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageInfo info;
        ASSERT_TRUE(TexturePage_ReadInfo(c.page.data(), c.page.size(), &info));
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.width, 3);
        EXPECT_EQ(info.height, 2);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(RawPage_Pixels(c.page.data(), c.page.size(), info) != nullptr, c.kind == PageKind::Raw);
    }
}

TEST(TexturePageFormat, RawPagesPromisingMoreThanTheirDataAreRefused) {
    const std::vector<uint32_t> px(6, 1);
    const std::vector<uint8_t> page = PageEncoder_Raw32(px.data(), 3, 2);
    PageInfo info;
    ASSERT_TRUE(TexturePage_ReadInfo(page.data(), page.size(), &info));
    // Six 4-byte pixels need 24 bytes, so one byte less already gives null, although info came
    // from the whole page.
    EXPECT_EQ(RawPage_Pixels(page.data(), page.size() - 1, info), nullptr);
    std::vector<uint8_t> wide = page;
    wide[4] = wide[5] = wide[6] = wide[7] = 0xFF;  // 4 billion pixels wide
    EXPECT_FALSE(TexturePage_ReadInfo(wide.data(), wide.size(), &info));
    EXPECT_FALSE(TexturePage_ReadInfo(page.data(), 15, &info));
    const std::vector<uint8_t> unknown = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
    EXPECT_FALSE(TexturePage_ReadInfo(unknown.data(), unknown.size(), &info));
    // The first read left the raw kind in info, so Unknown shows that a refused read does not keep
    // it.
    EXPECT_EQ(info.kind, PageKind::Unknown);
}

TEST(TexturePageFormat, PngWithABadHeaderIsOneByOne) {
    std::vector<uint8_t> png = Fixture_PngRgba(3, 2, std::vector<uint32_t>(6, 1));
    // Twelve bytes hold the PNG signature and the first chunk's length but not the width and
    // height, yet the read succeeds.
    png.resize(12);
    PageInfo info;
    EXPECT_TRUE(TexturePage_ReadInfo(png.data(), png.size(), &info));
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.height, 1);
}

}  // namespace

}  // namespace texture_page_format_test
