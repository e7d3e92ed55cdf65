#include "graphics_api/texture_changes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/white_texel.h"
#include "image/block_image.h"

namespace {

// Only single-level device textures that hold the CPU copy's own texels can take a part of
// it: lower mip levels are made from the whole first one, and a block-compressed copy is
// held decoded.
bool TakesSubRectangles(const DeviceTexture* texture) {
    BlockFormat block;
    return !texture->deviceHasMips && !BlockFormat_FromTextureFormat(texture->format, &block);
}

// Drops the device texture without drawing the batch: quads already batched bind the record
// at their draw, which makes the device texture again from the CPU copy.
void DropDeviceTexture(const DeviceTexture* texture) {
    if (GpuDevice* device = GR_D3D_Device()) device->Release(texture->handle);
    texture->handle = 0;
    GR_Texture_ForgetPendingChange(texture);
}

}  // namespace

void GR_Texture_MarkChanged(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A texture without a CPU copy (a render target) holds its pixels on the device only.
    if (texture == nullptr || texture->pixels == nullptr || texture->handle == 0 || w <= 0 || h <= 0) return;
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    const int64_t x1 = std::min<int64_t>(texture->width, int64_t{x} + w);
    const int64_t y1 = std::min<int64_t>(texture->height, int64_t{y} + h);
    if (x0 >= x1 || y0 >= y1) return;
    if (!TakesSubRectangles(texture)) return DropDeviceTexture(texture);
    if (!GR_Texture_HasPendingChange(texture)) {
        texture->changedX0 = static_cast<int32_t>(x0);
        texture->changedY0 = static_cast<int32_t>(y0);
        texture->changedX1 = static_cast<int32_t>(x1);
        texture->changedY1 = static_cast<int32_t>(y1);
        return;
    }
    texture->changedX0 = std::min(texture->changedX0, static_cast<int32_t>(x0));
    texture->changedY0 = std::min(texture->changedY0, static_cast<int32_t>(y0));
    texture->changedX1 = std::max(texture->changedX1, static_cast<int32_t>(x1));
    texture->changedY1 = std::max(texture->changedY1, static_cast<int32_t>(y1));
}

bool GR_Texture_HasPendingChange(const DeviceTexture* texture) {
    return texture != nullptr && texture->changedX0 < texture->changedX1;
}

void GR_Texture_WritePendingChange(const DeviceTexture* texture) {
    if (!GR_Texture_HasPendingChange(texture) || texture->handle == 0) return;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || texture->pixels == nullptr || !TakesSubRectangles(texture))
        return DropDeviceTexture(texture);
    const int32_t x = texture->changedX0, y = texture->changedY0;
    const int32_t w = texture->changedX1 - x, h = texture->changedY1 - y;
    GR_Texture_FillRows(texture, y, y + h);
    const size_t bpp = size_t(GR_Texture_BytesPerPixel(texture->format));
    const size_t pitch = size_t(texture->width) * bpp, rowBytes = size_t(w) * bpp;
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(rows.data() + size_t(row) * rowBytes,
                    texture->pixels.get() + size_t(y + row) * pitch + size_t(x) * bpp, rowBytes);
    GR_Texture_ForgetPendingChange(texture);
    const HResult hr = device->UpdateTexture(texture->handle, 0, x, y, w, h, rows.data());
    GR_CHECK(hr, "GR_D3D_Context->UpdateSubresource");
    if (HR_Failed(hr)) return DropDeviceTexture(texture);
    WhiteTexel_LearnAfterChange(texture, texture->pixels.get(),
                                texture->format == 6 && (texture->flags & DEVICE_TEXTURE_TARGET) == 0, x, y, w, h);
}

void GR_Texture_ForgetPendingChange(const DeviceTexture* texture) {
    texture->changedX0 = texture->changedY0 = texture->changedX1 = texture->changedY1 = 0;
}
