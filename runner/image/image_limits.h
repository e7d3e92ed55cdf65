// Limits every image decoder applies before it allocates: no side may pass the largest
// texture the device can make, so a hostile header can never ask for more memory than a
// real page could use.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest side of any decoded image (the device's texture size limit).
constexpr int64_t kImageMaxSide = 16384;

// True when width x height is a non-empty image within the side limit.
inline bool Image_SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

// Byte count of width x height 32-bit pixels (only for sizes Image_SizeAllowed accepts).
inline size_t Image_PixelBytes(int64_t width, int64_t height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
}
