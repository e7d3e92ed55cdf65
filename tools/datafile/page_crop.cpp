/*
 * Finds the part of a frame worth storing on a texture page and records where it went.
 * PageCrop_Find scans the alpha bytes for a bounding box, and PageCrop_Entry combines that box
 * with its page position, so that the target offset puts the crop back in its place inside the
 * full frame.
 */
#include "datafile/page_crop.h"

#include <algorithm>

namespace datafile {

CropRect PageCrop_Find(const uint32_t* pixels, int32_t width, int32_t height) {
    // The inverted start lets the first kept pixel set all four bounds; right stays -1 when there
    // is none.
    int32_t left = width, top = height, right = -1, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] >> 24) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return CropRect{0, 0, std::min(width, 1), std::min(height, 1)};
    // Both bounds are inclusive: columns 3 to 7 give x 3 and width 5.
    return CropRect{left, top, right - left + 1, bottom - top + 1};
}

TexturePageItem PageCrop_Entry(const CropRect& crop, int32_t frameWidth, int32_t frameHeight, int32_t pageX,
                               int32_t pageY, int16_t page) {
    TexturePageItem item;
    item.sourceX = static_cast<int16_t>(pageX);
    item.sourceY = static_cast<int16_t>(pageY);
    item.sourceWidth = item.targetWidth = static_cast<int16_t>(crop.width);
    item.sourceHeight = item.targetHeight = static_cast<int16_t>(crop.height);
    item.targetX = static_cast<int16_t>(crop.x);
    item.targetY = static_cast<int16_t>(crop.y);
    item.frameWidth = static_cast<int16_t>(frameWidth);
    item.frameHeight = static_cast<int16_t>(frameHeight);
    item.texturePage = page;
    return item;
}

}  // namespace datafile
