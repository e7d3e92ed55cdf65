// Shared checks of the image decoder fuzz targets: a decode either yields pixels of an
// allowed size, or null with its size outputs untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "image/image_limits.h"

// Paths an image fuzz input reached (the replay tests check the seeds cover them).
enum ImageFuzzPath : unsigned {
    kImageFuzzDecoded = 1,  // pixels came out
    kImageFuzzRefused = 2,  // the bytes were refused
};

constexpr size_t kImageFuzzMaxInput = 1 << 20;

inline void ImageFuzz_Require(bool condition) {
    if (!condition) std::abort();
}

// Checks one decoder result and touches every pixel (so a short block shows under ASan).
inline unsigned ImageFuzz_Check(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr) {
        ImageFuzz_Require(width == -9 && height == -9);
        return kImageFuzzRefused;
    }
    ImageFuzz_Require(Image_SizeAllowed(width, height));
    uint32_t sum = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) sum += pixels[i];
    ImageFuzz_Require(sum != 0x5A5A5A5Bu || width > 0);
    return kImageFuzzDecoded;
}
