/*
 * Decodes the bytes of one pixel into a script value, chosen by format. Integer formats give a
 * single real, and float formats give an array of four in which channels the format lacks are 0.
 */
#include "graphics/pixel_value.h"

#include <cmath>
#include <cstring>

#include "buffer/half_float.h"
#include "code/array.h"
#include "code/value.h"

namespace {

// The index counts values of T, not bytes: index 3 of a uint16_t reads bytes 6 and 7. Copying
// avoids a misaligned read, as the pixel pointer need not be aligned for T.
template <typename T>
T Read(const uint8_t* p, int index) {
    T v;
    std::memcpy(&v, p + index * static_cast<int>(sizeof(T)), sizeof v);
    return v;
}

// The array is grown to four before its element pointers are taken.
void FourReals(RValue* out, const float (&c)[4]) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    Array_Grow(array, 4);
    for (int i = 0; i < 4; ++i) Value_SetReal(Array_GetElementPtr(array, i), c[i]);
}

// A 4-bit field scaled to 0..255, truncated.
uint32_t Scale4(uint32_t field) {
    return field * 255u / 15u;
}

}  // namespace

int32_t Value_FromPixel(RValue* out, const uint8_t* pixel, int32_t format) {
    Value_SetReal(out, 0.0);
    switch (format) {
        case PIXEL_FORMAT_RGBA8:
            // A double holds every 32-bit integer exactly, so no bits of the packed pixel are
            // lost.
            Value_SetReal(out, static_cast<double>(Read<uint32_t>(pixel, 0)));
            return 1;
        case PIXEL_FORMAT_R16F:
            FourReals(out, {Half_ToFloat(Read<uint16_t>(pixel, 0)), 0, 0, 0});
            return 1;
        case PIXEL_FORMAT_R32F:
            FourReals(out, {Read<float>(pixel, 0), 0, 0, 0});
            return 1;
        case PIXEL_FORMAT_RGBA4: {
            const uint32_t p = Read<uint16_t>(pixel, 0);
            // Bits 8 to 11 go to the lowest byte, 4 to 7 to the second, 0 to 3 to the third and 12
            // to 15 to the top. For 0xF840 the fields 8, 4, 0 and 15 scale to 0x88, 0x44, 0 and
            // 0xFF, giving 0xFF004488.
            const uint32_t colour = Scale4((p >> 8) & 0xF) | Scale4((p >> 4) & 0xF) << 8 |
                                    Scale4(p & 0xF) << 16 | Scale4((p >> 12) & 0xF) << 24;
            Value_SetReal(out, static_cast<double>(colour));
            return 1;
        }
        case PIXEL_FORMAT_R8:
            Value_SetReal(out, static_cast<double>(pixel[0]));
            return 1;
        case PIXEL_FORMAT_RG8:
            Value_SetReal(out, static_cast<double>(Read<uint16_t>(pixel, 0)));
            return 1;
        case PIXEL_FORMAT_RGBA16F:
            FourReals(out, {Half_ToFloat(Read<uint16_t>(pixel, 0)), Half_ToFloat(Read<uint16_t>(pixel, 1)),
                            Half_ToFloat(Read<uint16_t>(pixel, 2)), Half_ToFloat(Read<uint16_t>(pixel, 3))});
            return 1;
        case PIXEL_FORMAT_RGBA32F:
            FourReals(out, {Read<float>(pixel, 0), Read<float>(pixel, 1), Read<float>(pixel, 2),
                            Read<float>(pixel, 3)});
            return 1;
        default:
            return -1;
    }
}
