// Pixel transfers between buffers and surfaces.
#include "buffer/buffer_surface.h"

#include "buffer/buffer.h"

int32_t Surface_FormatBytesPerPixel(int32_t format) {
    switch (format) {
        case 6:   // rgba8unorm
        case 10:  // r32float
            return 4;
        case 9:   // r16float
        case 11:  // rgba4unorm
        case 13:  // rg8unorm
            return 2;
        case 14:  // rgba16float
            return 8;
        case 15:  // rgba32float
            return 16;
        default:  // r8unorm (12) and anything else
            return 1;
    }
}

bool BufferSurface_Exists(int32_t) {
    // Not built: surfaces come with the graphics back end. Until then every id is missing.
    return false;
}

void IBuffer::GetSurface(int32_t surface) {
    // Reading pixels back needs the device texture of a surface; with no surface table
    // there is nothing to read (the built-in has already reported the missing surface).
    if (!BufferSurface_Exists(surface)) return;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
    if (!BufferSurface_Exists(surface) || offset < 0) return;
}
