// Finding an opaque white texel in RGBA pixels: which texel is taken, and when its
// neighbourhood counts as white for filtered sampling.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

TEST(WhiteTexelTest, OnlyFullyOpaqueWhiteCounts) {
    for (const uint32_t almost : {0xFEFFFFFFu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0x00FFFFFFu}) {
        std::vector<uint32_t> p(9, almost);
        WhiteTexel t;
        EXPECT_FALSE(WhiteTexel_Find(p.data(), 3, 3, &t)) << std::hex << almost;
    }
    WhiteTexel t;
    EXPECT_FALSE(WhiteTexel_Find(nullptr, 3, 3, &t));
}

}  // namespace

}  // namespace white_texel_test
