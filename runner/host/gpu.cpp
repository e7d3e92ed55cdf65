/*
 * Sizes a texel by a plain switch on its format, keeping no state.
 */
#include "host/gpu.h"

int32_t GpuTextureFormat_BytesPerPixel(GpuTextureFormat format) {
    switch (format) {
        case GpuTextureFormat::R8:
            return 1;
        case GpuTextureFormat::BGRA4:
        case GpuTextureFormat::RG8:
        case GpuTextureFormat::R16F:
            return 2;
        case GpuTextureFormat::RGBA16F:
            return 8;
        case GpuTextureFormat::RGBA32F:
            return 16;
        case GpuTextureFormat::RGBA8:
        case GpuTextureFormat::R32F:
        // Four bytes even where a device stores alpha alone, since callers pass RGBA8 texels: 10 x
        // 10 takes 400 bytes.
        case GpuTextureFormat::WhiteA8:
            break;
    }
    // Also the answer for a value outside the enumeration.
    return 4;
}
