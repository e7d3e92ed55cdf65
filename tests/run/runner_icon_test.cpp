#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window_icon.h"
#include "run/runner_icon.h"

namespace runner_icon_test {

namespace {

const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) {
    return pixels.data() + (static_cast<size_t>(y) * kRunnerIconSide + x) * 4;
}

}  // namespace

// The built-in icon is an image the window accepts: its corners are cut away (transparent),
// its middle is opaque, and it is the same on every call.
TEST(RunnerIcon, IsAnAcceptedImageWithRoundedCornersAndTheSameEveryTime) {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(RunnerIcon_Load(&pixels, &width, &height));
    std::string error;
    EXPECT_TRUE(HostIcon_Check(HostIconImage{pixels.data(), pixels.size(), width, height}, &error)) << error;
    EXPECT_EQ(width, kRunnerIconSide);
    EXPECT_EQ(height, kRunnerIconSide);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(Pixel(pixels, x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(Pixel(pixels, 16, 16)[3], 255);
    EXPECT_EQ(Pixel(pixels, 16, 0)[3], 255) << "the edge's middle is inside the square";
    EXPECT_GT(Pixel(pixels, 16, 22)[0], Pixel(pixels, 2, 2)[0]) << "the glow is brightest low in the middle";

    std::vector<uint8_t> again;
    ASSERT_TRUE(RunnerIcon_Load(&again, &width, &height));
    EXPECT_EQ(again, pixels);
}

}  // namespace runner_icon_test
