// Pixel transfers between buffers and surfaces.
#include "buffer/buffer_surface.h"

#include "buffer/buffer.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/texture_table.h"

// GetSurface and SetSurface size their transfers with this, so an unlisted format is moved as one
// byte per pixel.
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

namespace {

// The surface's texture when it is loaded and ready, else null.
const DeviceTexture* ReadyTexture(int32_t surface) {
    if (!GR_Surface_Exists(surface)) return nullptr;
    const DeviceTexture* texture = Texture_GetDeviceTexture(GR_Surface_Get_Texture(surface));
    // Callers may rely on a width and height of at least 1 when the result is not null.
    return texture != nullptr && texture->width > 0 && texture->height > 0 ? texture : nullptr;
}

}  // namespace

bool BufferSurface_Exists(int32_t surface) {
    return GR_Surface_Exists(surface);
}

void IBuffer::GetSurface(int32_t surface) {
    const DeviceTexture* texture = ReadyTexture(surface);
    if (texture == nullptr) return;
    std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(texture, 0, 0, texture->width, texture->height);
    if (pixels == nullptr) return;
    // Rows are taken as tightly packed, so row y starts at y * row: a 64-pixel rgba8unorm row is
    // 256 bytes. The rows are written in order, one WriteRaw call for each.
    const int32_t row = texture->width * Surface_FormatBytesPerPixel(texture->format);
    for (int32_t y = 0; y < texture->height; ++y)
        WriteRaw(BUFFER_U8, pixels.get() + size_t(y) * size_t(row), row);
}

// All or nothing: a surface that is not ready, a negative offset or too few bytes leaves the
// surface as it was.
void IBuffer::SetSurface(int32_t surface, int32_t offset) {
    const DeviceTexture* texture = ReadyTexture(surface);
    if (texture == nullptr || offset < 0) return;
    // Worked out in 64 bits because the product can pass the int32 range: 16384 by 16384 pixels of
    // 16 bytes is 4294967296.
    const int64_t bytes =
        int64_t{texture->width} * texture->height * Surface_FormatBytesPerPixel(texture->format);
    // The limit is the allocated size, not the used size.
    if (int64_t{offset} + bytes > size) return;
    GR_Texture_WriteRect(data + offset, texture, 0, 0, texture->width, texture->height);
}
