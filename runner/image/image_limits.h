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

// The most pixels of one image from outside the data file (a file or download a script
// loads, an image inside a vector sprite): 64 million, 256 MiB of pixels. A few bytes of
// header can claim a side of 16384 each way, a gigabyte before a row is read.
constexpr int64_t kImageMaxOutsidePixels = int64_t{1} << 26;

// True when width x height is allowed and within the outside-image pixel cap.
inline bool Image_OutsideSizeAllowed(int64_t width, int64_t height) {
    return Image_SizeAllowed(width, height) && width * height <= kImageMaxOutsidePixels;
}
