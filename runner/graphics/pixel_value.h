// A pixel read back from a render target as a script value, by its surface format: packed
// formats as one number, float formats as an array of four reals.
#pragma once

#include <cstdint>

struct RValue;

// Surface formats a pixel can be read in.
enum PixelFormat : int32_t {
    PIXEL_FORMAT_RGBA8 = 6,
    PIXEL_FORMAT_R16F = 9,
    PIXEL_FORMAT_R32F = 10,
    PIXEL_FORMAT_RGBA4 = 11,
    PIXEL_FORMAT_R8 = 12,
    PIXEL_FORMAT_RG8 = 13,
    PIXEL_FORMAT_RGBA16F = 14,
    PIXEL_FORMAT_RGBA32F = 15,
};

// out (which starts as the real 0) from the pixel's bytes (GR_Texture_BytesPerPixel(format) of
// them): 1, or
// -1 with out the real 0 for a format that is not one of the eight. Half-precision channels
// are converted exactly.
int32_t Value_FromPixel(RValue* out, const uint8_t* pixel, int32_t format);
