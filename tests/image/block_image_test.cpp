// The block-compressed texel decoder: end colours and their mixes, BC1's three-colour form
// with its transparent black, BC2's explicit and BC3's interpolated alphas, edge blocks cut
// to the image, and sizes checked against the data.
#include "image/block_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace block_image_test {

namespace {

// A colour block: two 5:6:5 end colours and the 2-bit index of each of 16 pixels.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, const std::vector<int>& indices) {
    uint32_t bits = 0;
    for (size_t i = 0; i < indices.size(); ++i) bits |= uint32_t(indices[i]) << (2 * i);
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

std::vector<uint32_t> Decode(BlockFormat f, const std::vector<uint8_t>& data, int32_t w, int32_t h) {
    auto px = BlockImage_Decode(f, data.data(), data.size(), w, h);
    if (px == nullptr) return {};
    return std::vector<uint32_t>(px.get(), px.get() + size_t(w) * size_t(h));
}

TEST(BlockImage, PalettesOfEachFormat) {
    const std::vector<int> firstFour = {0, 1, 2, 3};
    struct Case {
        const char* name;
        BlockFormat format;
        std::vector<uint8_t> block;
        std::vector<uint32_t> firstPixels;
    } cases[] = {
        // First end colour above the second: four colours, the mixes at thirds.
        {"BC1 four colours", BlockFormat::BC1, ColourBlock(kRed, kBlue, firstFour),
         {0xFF0000FFu, 0xFFFF0000u, 0xFF5500AAu, 0xFFAA0055u}},
        // Otherwise the half mix and transparent black.
        {"BC1 three colours", BlockFormat::BC1, ColourBlock(kBlue, kRed, firstFour),
         {0xFFFF0000u, 0xFF0000FFu, 0xFF800080u, 0x00000000u}},
        // BC2's colour block always has four colours; alphas are 4-bit nibbles, low first.
        {"BC2", BlockFormat::BC2,
         Join({0x8F, 0x30, 0, 0, 0, 0, 0, 0}, ColourBlock(kBlue, kRed, firstFour)),
         {0xFFFF0000u, 0x880000FFu, 0x00AA0055u, 0x335500AAu}},
        // BC3, first end alpha above the second: six mixes at sevenths (indices 1, 0, 2, 7).
        {"BC3 eight alphas", BlockFormat::BC3,
         Join({255, 0, 0x81, 0x0E, 0, 0, 0, 0}, ColourBlock(kRed, kBlue, firstFour)),
         {0x000000FFu, 0xFFFF0000u, 0xDB5500AAu, 0x24AA0055u}},
        // BC3, otherwise four mixes at fifths, then 0 and 255 (indices 2, 6, 7, 0).
        {"BC3 six alphas", BlockFormat::BC3,
         Join({0, 255, 0xF2, 0x01, 0, 0, 0, 0}, ColourBlock(kRed, kBlue, firstFour)),
         {0x330000FFu, 0x00FF0000u, 0xFF5500AAu, 0x00AA0055u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> px = Decode(c.format, c.block, 4, 4);
        ASSERT_EQ(px.size(), 16u);
        EXPECT_EQ(std::vector<uint32_t>(px.begin(), px.begin() + 4), c.firstPixels);
    }
}

TEST(BlockImage, EdgeBlocksAreCutToTheImage) {
    // 5 x 3: two blocks across, one down; column 4 comes from the second block's first column.
    std::vector<int> left(16, 0), right(16, 1);
    const std::vector<uint8_t> data = Join(ColourBlock(kRed, kBlue, left), ColourBlock(kRed, kBlue, right));
    const std::vector<uint32_t> px = Decode(BlockFormat::BC1, data, 5, 3);
    ASSERT_EQ(px.size(), 15u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(px[size_t(y * 5 + x)], x < 4 ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
    }
}

TEST(BlockImage, SizesAreCheckedAgainstTheData) {
    struct Case {
        BlockFormat format;
        int32_t w, h;
        size_t size;  // bytes the image needs (0: refused whatever the data)
    } cases[] = {
        {BlockFormat::BC1, 1, 1, 8},     {BlockFormat::BC2, 1, 1, 16},     {BlockFormat::BC1, 8, 8, 32},
        {BlockFormat::BC3, 5, 9, 96},    {BlockFormat::BC1, 0, 4, 0},      {BlockFormat::BC1, 4, -4, 0},
        {BlockFormat::BC3, 16385, 4, 0}, {BlockFormat::BC1, 16384, 16384, 16384u * 16384u / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(BlockImage_Size(c.format, c.w, c.h), c.size);
        if (c.size == 0 || c.size > 4096) continue;
        const std::vector<uint8_t> data(c.size, 0);
        EXPECT_NE(BlockImage_Decode(c.format, data.data(), data.size(), c.w, c.h), nullptr);
        EXPECT_EQ(BlockImage_Decode(c.format, data.data(), data.size() - 1, c.w, c.h), nullptr) << "one byte short";
    }
    const uint8_t block[16] = {};
    EXPECT_EQ(BlockImage_Decode(BlockFormat::BC1, block, 16, 0, 4), nullptr);
    EXPECT_EQ(BlockImage_Decode(BlockFormat::BC1, nullptr, 16, 4, 4), nullptr);
}

TEST(BlockImage, TextureFormatCodesNameTheBlockFormats) {
    const struct {
        int32_t code;
        bool block;
        BlockFormat format;
    } cases[] = {{1, true, BlockFormat::BC1}, {2, true, BlockFormat::BC1}, {3, true, BlockFormat::BC2},
                 {4, true, BlockFormat::BC2}, {5, true, BlockFormat::BC3}, {6, false, BlockFormat::BC1},
                 {0, false, BlockFormat::BC1}, {7, false, BlockFormat::BC1}};
    for (const auto& c : cases) {
        BlockFormat f = BlockFormat::BC1;
        EXPECT_EQ(BlockFormat_FromTextureFormat(c.code, &f), c.block) << c.code;
        if (c.block) {
            EXPECT_EQ(f, c.format) << c.code;
        }
    }
}

}  // namespace

}  // namespace block_image_test
