/*
 * Checks how the bounding box of a frame's non-transparent pixels is found, and how such a box,
 * the frame size and a page position become a texture page entry.
 */
#include "datafile/page_crop.h"

#include <gtest/gtest.h>

#include <vector>

namespace page_crop_test {

namespace {

using datafile::CropRect;

TEST(PageCrop, TransparentBordersAreCutAway) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> opaque;  // (x, y) of the opaque pixels of a 6 x 4 frame
        // Order is x, y, width, height, with both edges counted: opaque x from 1 to 4 gives width
        // 4 - 1 + 1 = 4.
        CropRect expected;
    } cases[] = {
        {"one pixel inside", {{2, 1}}, {2, 1, 1, 1}},
        {"spread over two corners", {{1, 0}, {4, 3}}, {1, 0, 4, 4}},
        {"the whole frame", {{0, 0}, {5, 3}}, {0, 0, 6, 4}},
        {"nothing opaque keeps one pixel", {}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> frame(24, 0x00FFFFFFu);  // white but transparent
        // Alpha 1 in the top byte, the lowest non-zero value, must already count as opaque, even
        // with a black colour.
        for (auto [x, y] : c.opaque) frame[size_t(y) * 6 + size_t(x)] = 0x01000000u;
        const CropRect crop = datafile::PageCrop_Find(frame.data(), 6, 4);
        EXPECT_EQ(crop.x, c.expected.x);
        EXPECT_EQ(crop.y, c.expected.y);
        EXPECT_EQ(crop.width, c.expected.width);
        EXPECT_EQ(crop.height, c.expected.height);
    }
}

TEST(PageCrop, EntryPlacesTheCropInsideItsFrame) {
    // The target offset equals the crop offset, so the trimmed image keeps its place in the 6 x 4
    // frame.
    const datafile::TexturePageItem item = datafile::PageCrop_Entry({2, 1, 3, 2}, 6, 4, 40, 50, 3);
    EXPECT_EQ(item.sourceX, 40);
    EXPECT_EQ(item.sourceY, 50);
    EXPECT_EQ(item.sourceWidth, 3);
    EXPECT_EQ(item.sourceHeight, 2);
    EXPECT_EQ(item.targetX, 2);
    EXPECT_EQ(item.targetY, 1);
    EXPECT_EQ(item.targetWidth, 3);
    EXPECT_EQ(item.targetHeight, 2);
    EXPECT_EQ(item.frameWidth, 6);
    EXPECT_EQ(item.frameHeight, 4);
    EXPECT_EQ(item.texturePage, 3);
}

}  // namespace

}  // namespace page_crop_test
