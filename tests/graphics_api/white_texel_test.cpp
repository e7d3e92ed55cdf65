// Finding an opaque white texel in RGBA pixels: which texel is taken, and when its
// neighbourhood counts as white for filtered sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/white_texel.h"

namespace white_texel_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST(WhiteTexelTest, TakesTheFirstWhiteBlockCentreElseTheFirstWhiteTexel) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> white;  // texels of a 6 x 4 picture, the rest grey
        bool found, filtered;
        int x, y;  // the texel whose centre is taken
    } cases[] = {
        {"none", {}, false, false, -1, -1},
        {"a lone texel", {{4, 1}}, true, false, 4, 1},
        {"the first of two lone texels", {{4, 2}, {1, 3}}, true, false, 4, 2},
        {"a block after a lone texel",
         {{5, 0}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
         true,
         true,
         2,
         2},
        {"a block touching the edge is centred inside",
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
         true,
         true,
         1,
         1},
        {"a band along the edge has no inner texel",
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}},
         true,
         false,
         0,
         0},
        {"three by two is no block", {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}}, true, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> p(24, 0xFF808080u);
        for (auto [x, y] : c.white) p[static_cast<size_t>(y * 6 + x)] = kWhite;
        WhiteTexel t;
        ASSERT_EQ(WhiteTexel_Find(p.data(), 6, 4, &t), c.found);
        EXPECT_EQ(t.filtered, c.filtered);
        if (!c.found) continue;
        EXPECT_FLOAT_EQ(t.u, (static_cast<float>(c.x) + 0.5f) / 6);
        EXPECT_FLOAT_EQ(t.v, (static_cast<float>(c.y) + 0.5f) / 4);
    }
}

// Rows are searched many texels at a time: a white texel on either side of each group's
// edge, at a row's ends and in the tail that fills no whole group is found all the same.
TEST(WhiteTexelTest, WideRowsFindTheSameTexelWhereverItLies) {
    constexpr int kW = 37, kH = 5;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> white;
        bool filtered;
        int x, y;
    } cases[] = {
        {"first texel", {{0, 0}}, false, 0, 0},
        {"last of the first group", {{15, 1}}, false, 15, 1},
        {"first of the second group", {{16, 1}}, false, 16, 1},
        {"last of the second group", {{31, 2}}, false, 31, 2},
        {"in the tail", {{33, 3}}, false, 33, 3},
        {"last texel", {{36, 4}}, false, 36, 4},
        {"the earlier of two in one group", {{20, 2}, {18, 2}}, false, 18, 2},
        {"a later row's texel after an earlier row's", {{3, 4}, {35, 1}}, false, 35, 1},
        {"a block across a group edge",
         {{15, 1}, {16, 1}, {17, 1}, {15, 2}, {16, 2}, {17, 2}, {15, 3}, {16, 3}, {17, 3}},
         true,
         16,
         2},
        {"a block in the tail after a lone texel",
         {{2, 0}, {33, 1}, {34, 1}, {35, 1}, {33, 2}, {34, 2}, {35, 2}, {33, 3}, {34, 3}, {35, 3}},
         true,
         34,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> p(kW * kH, 0x00FFFFFFu);  // transparent white, as a glyph cache clears
        for (auto [x, y] : c.white) p[static_cast<size_t>(y * kW + x)] = kWhite;
        WhiteTexel t;
        ASSERT_TRUE(WhiteTexel_Find(p.data(), kW, kH, &t));
        EXPECT_EQ(t.filtered, c.filtered);
        EXPECT_FLOAT_EQ(t.u, (static_cast<float>(c.x) + 0.5f) / kW);
        EXPECT_FLOAT_EQ(t.v, (static_cast<float>(c.y) + 0.5f) / kH);
    }
}

// After a change to a rectangle of the texture, the known texel stays while the rectangle
// misses it and its neighbours; a rectangle that touches any of them has the texel found again.
TEST(WhiteTexelTest, AChangeThatMissesTheKnownTexelAndItsNeighboursKeepsIt) {
    constexpr int32_t kW = 8, kH = 8;
    const auto texelOf = [](const DeviceTexture& t) {
        return std::pair<int, int>{static_cast<int>(t.whiteU * kW), static_cast<int>(t.whiteV * kH)};
    };
    struct Case {
        const char* name;
        int x, y, w, h;  // the rectangle changed: a white block at 4..6 x 0..2 is painted in it
        bool paintBlock;
        std::pair<int, int> texel;  // the texel known afterwards
        bool filtered;
    } cases[] = {
        // A fresh scan would take the new block's centre (5, 1), which comes first; the
        // known one is as good and needs no scan.
        {"a new block beside it", 4, 0, 3, 3, true, {2, 2}, true},
        {"one texel past its neighbours", 4, 4, 1, 1, false, {2, 2}, true},
        {"over a neighbour", 3, 3, 1, 1, false, {1, 1}, false},
        {"over the texel", 2, 2, 1, 1, false, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(kW * kH, 0xFF808080u);
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x) pixels[y * kW + x] = kWhite;
        DeviceTexture t;
        t.width = kW;
        t.height = kH;
        WhiteTexel_Learn(&t, pixels.data(), true);
        ASSERT_EQ(texelOf(t), (std::pair<int, int>{2, 2}));
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) pixels[y * kW + x] = c.paintBlock ? kWhite : 0xFF000000u;
        WhiteTexel_LearnAfterChange(&t, pixels.data(), true, c.x, c.y, c.w, c.h);
        EXPECT_EQ(texelOf(t), c.texel);
        EXPECT_EQ(t.whiteFiltered, c.filtered);
    }
}

// Rows known to hold zeros are left out of the search: the texel found is the one a search of
// every row finds, also where a texel's neighbours lie in such a row (zero, so not white).
TEST(WhiteTexelTest, RowsKnownToBeZeroAreNotSearchedAndChangeNothing) {
    constexpr int kW = 6, kH = 6;
    struct Case {
        const char* name;
        std::vector<int> zero;                   // rows that hold zeros and are marked
        std::vector<std::pair<int, int>> white;  // texels of the other rows, the rest grey
    } cases[] = {
        {"no white texel", {0, 1, 2, 5}, {}},
        {"a lone texel below zero rows", {0, 1}, {{3, 2}}},
        {"a block between zero rows", {0, 4, 5}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {"a band whose neighbours lie in zero rows", {0, 3}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
        {"every row zero", {0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> p(kW * kH, 0xFF808080u);
        std::vector<bool> marked(kH, false);
        for (int y : c.zero) {
            marked[size_t(y)] = true;
            std::fill(p.begin() + y * kW, p.begin() + (y + 1) * kW, 0u);
        }
        for (auto [x, y] : c.white) p[static_cast<size_t>(y * kW + x)] = kWhite;
        WhiteTexel all, skipping;
        const bool found = WhiteTexel_Find(p.data(), kW, kH, &all);
        ASSERT_EQ(WhiteTexel_Find(p.data(), kW, kH, &skipping, &marked), found);
        EXPECT_EQ(skipping.u, all.u);
        EXPECT_EQ(skipping.v, all.v);
        EXPECT_EQ(skipping.filtered, all.filtered);
    }
    // A marked row is taken at its word: a white texel there is not looked for.
    std::vector<uint32_t> p(kW * kH, 0u);
    p[2 * kW + 1] = p[4 * kW + 3] = kWhite;
    std::vector<bool> marked(kH, false);
    marked[2] = true;
    WhiteTexel t;
    ASSERT_TRUE(WhiteTexel_Find(p.data(), kW, kH, &t, &marked));
    EXPECT_FLOAT_EQ(t.u, 3.5f / kW);
    EXPECT_FLOAT_EQ(t.v, 4.5f / kH);
}

// A CPU copy made blank is searched in its written rows only; the others are zero memory.
TEST(WhiteTexelTest, ABlankCopyIsSearchedInItsWrittenRows) {
    constexpr int32_t kW = 8, kH = 8;
    DeviceTexture t;
    t.width = kW;
    t.height = kH;
    t.pixels.reset(new uint8_t[kW * kH * 4]());
    t.blankRows.assign(kH, true);
    auto* rows = reinterpret_cast<uint32_t*>(t.pixels.get());
    // Rows 4 and 5 written: white from x 2 to 4; row 3 above them is still blank.
    for (int y = 4; y <= 5; ++y) {
        t.blankRows[size_t(y)] = false;
        for (int x = 2; x <= 4; ++x) rows[y * kW + x] = kWhite;
    }
    WhiteTexel_Learn(&t, t.pixels.get(), true);
    EXPECT_FLOAT_EQ(t.whiteU, 2.5f / kW);
    EXPECT_FLOAT_EQ(t.whiteV, 4.5f / kH);
    EXPECT_FALSE(t.whiteFiltered);
    // Row 6 written white as well: the block of rows 4 to 6 has a filtered centre.
    t.blankRows[6] = false;
    for (int x = 2; x <= 4; ++x) rows[6 * kW + x] = kWhite;
    WhiteTexel_Learn(&t, t.pixels.get(), true);
    EXPECT_FLOAT_EQ(t.whiteU, 3.5f / kW);
    EXPECT_FLOAT_EQ(t.whiteV, 5.5f / kH);
    EXPECT_TRUE(t.whiteFiltered);
}

TEST(WhiteTexelTest, OnlyFullyOpaqueWhiteCounts) {
    for (const uint32_t almost : {0xFEFFFFFFu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0x00FFFFFFu}) {
        std::vector<uint32_t> p(9, almost);
        WhiteTexel t;
        EXPECT_FALSE(WhiteTexel_Find(p.data(), 3, 3, &t)) << std::hex << almost;
        std::vector<uint32_t> wide(40 * 2, almost);
        EXPECT_FALSE(WhiteTexel_Find(wide.data(), 40, 2, &t)) << std::hex << almost;
    }
    WhiteTexel t;
    EXPECT_FALSE(WhiteTexel_Find(nullptr, 3, 3, &t));
}

}  // namespace

}  // namespace white_texel_test
