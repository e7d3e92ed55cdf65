// GIF images read from memory: the first frame over the logical screen, as 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Pixels of the logical screen (owned by the caller): the first frame placed at its
// position, the transparent index of its last graphics-control block giving alpha 0,
// everything outside the frame zero. Null for data giflib refuses, a file without an
// image, a screen past the outside-image caps, a frame larger than its screen, or a raster
// index past the colour table.
std::unique_ptr<uint32_t[]> ReadGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
