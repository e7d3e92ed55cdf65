// Writing RGBA images as PNG files (screenshots, saved surfaces and sprites).
#pragma once

#include <cstdint>
#include <vector>

// The largest image written: its pixel bytes (width x height x 4) stay below this.
constexpr int64_t kPngMaxPixelBytes = int64_t{1} << 30;

// Encodes width x height RGBA pixels (8 bits per channel, rows top to bottom, row i at
// pixels + i x width x 4) as a PNG: no interlace, every row unfiltered, the default
// compression. Empty when the size is not positive, too large, or pixels is null.
std::vector<uint8_t> Png_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height);

// Writes the image to name in the save area (its folder created; an old file replaced
// whole). 1 on success, 0 when the name is refused, the image cannot be encoded or the
// file cannot be written.
int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
