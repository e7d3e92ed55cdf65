#include "graphics_api/gr_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "image/page_pixels.h"
#include "image/texture_page_format.h"

namespace {

// A 16-bit page pixel (blue in the low nibble, then green, red, alpha) as 8-bit RGBA.
uint32_t Widen4444(uint16_t p) {
    const uint32_t b = p & 15u, g = (p >> 4) & 15u, r = (p >> 8) & 15u, a = (p >> 12) & 15u;
    return r * 17u | (g * 17u) << 8 | (b * 17u) << 16 | (a * 17u) << 24;
}

// The device takes 8-bit RGBA: 16-bit pages are widened on the way.
std::vector<uint32_t> Widen(const uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.size(); ++i) {
        uint16_t p = 0;
        std::memcpy(&p, pixels + i * 2, 2);
        out[i] = Widen4444(p);
    }
    return out;
}

bool CreateOnDevice(const DeviceTexture* texture, const void* pixels) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    GpuTextureDesc desc;
    desc.width = texture->width;
    desc.height = texture->height;
    desc.renderTarget = (texture->flags & DEVICE_TEXTURE_TARGET) != 0;
    desc.depth = (texture->flags & DEVICE_TEXTURE_DEPTH) != 0;
    GpuHandle handle = 0;
    const HResult hr = device->CreateTexture2D(desc, pixels, &handle);
    GR_CHECK(hr, "GR_D3D_Device->CreateTexture2D");
    if (HR_Failed(hr)) return false;
    texture->handle = handle;
    return true;
}

bool SetupFromPage(const DeviceTexture* texture) {
    PagePixels decoded;
    if (!TexturePage_DecodePixels(texture->page, texture->pageSize, (texture->flags & DEVICE_TEXTURE_UNSCALED) == 0,
                                  &decoded))
        return false;
    // The record was sized from the header; a decode that disagrees (a scaled page) wins.
    auto* record = const_cast<DeviceTexture*>(texture);
    record->width = decoded.width;
    record->height = decoded.height;
    if (decoded.format == 11) return CreateOnDevice(texture, Widen(decoded.pixels, decoded.width, decoded.height).data());
    return CreateOnDevice(texture, decoded.pixels);
}

}  // namespace

int32_t GR_Texture_BytesPerPixel(int32_t format) {
    switch (format) {
        case 6:
        case 10:
            return 4;
        case 9:
        case 11:
        case 13:
            return 2;
        case 14:
            return 8;
        case 15:
            return 16;
        default:
            return 1;
    }
}

DeviceTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, int32_t format) {
    auto* texture = new DeviceTexture;
    texture->format = format;
    if (width <= 0 || height <= 0) return texture;
    texture->mipLimit = mipLimit;
    if (flags & TEXTURE_CREATE_TARGET) {
        texture->flags |= DEVICE_TEXTURE_TARGET;
        texture->mipLimit = 0;
        if (flags & TEXTURE_CREATE_DEPTH) texture->flags |= DEVICE_TEXTURE_DEPTH;
    } else {
        width = std::min(width, kDeviceMaxTextureSize);
        height = std::min(height, kDeviceMaxTextureSize);
        const size_t bytes = size_t(width) * size_t(height) * size_t(GR_Texture_BytesPerPixel(format));
        texture->pixels.reset(new uint8_t[bytes]());
    }
    if (flags & TEXTURE_CREATE_MIPMAPS) texture->flags |= DEVICE_TEXTURE_MIPMAPS;
    if (flags & TEXTURE_CREATE_KEEP) texture->flags |= DEVICE_TEXTURE_KEEP;
    texture->width = width;
    texture->height = height;
    return texture;
}

DeviceTexture* TexturePage_CreateDecoder(const uint8_t* page, size_t size, TextureInfo* info, bool scaled) {
    PageInfo header;
    if (!TexturePage_ReadInfo(page, size, &header)) return nullptr;
    auto* texture = new DeviceTexture;
    texture->width = header.width;
    texture->height = header.height;
    texture->format = header.format;
    texture->page = page;
    texture->pageSize = size;
    if (!scaled) texture->flags |= DEVICE_TEXTURE_UNSCALED;
    *info = TextureInfo{header.width, header.height, header.bitsPerPixel, header.format};
    return texture;
}

DeviceTexture* GR_Texture_CreateFromPixels(const uint8_t* pixels, size_t length, int32_t width, int32_t height,
                                           TextureInfo* info) {
    DeviceTexture* texture = GR_Texture_Create(width, height, 0, 0, 6);
    *info = TextureInfo{texture->width, texture->height, 32, 6};
    Graphics_CopySurface(texture, width, height, pixels, length, 6);
    return texture;
}

bool Graphics_CopySurface(DeviceTexture* texture, int32_t w, int32_t h, const uint8_t* pixels, size_t length,
                          int32_t format) {
    if (texture->width <= 0 || texture->height <= 0 || w <= 0 || h <= 0) return true;
    if (format != texture->format) {
        DebugConsole_Printf("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const int32_t bpp = GR_Texture_BytesPerPixel(format);
    const size_t rows = size_t(std::min(texture->height, h));
    if (pixels == nullptr || texture->pixels == nullptr || length < size_t(bpp) * rows * size_t(w)) {
        DebugConsole_Printf(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    Pixels_CopyWithEdge(texture->pixels.get(), texture->width, texture->height, pixels, w, int32_t(rows), bpp);
    if (texture->handle != 0) {
        // The device takes whole textures: the old one is replaced by one with the new pixels.
        GR_Texture_ReleaseDevice(texture);
        SetupD3DTexture(texture);
    }
    return true;
}

bool SetupD3DTexture(const DeviceTexture* texture) {
    if (texture == nullptr) return false;
    if (texture->handle != 0) return true;
    if (texture->width > kDeviceMaxTextureSize || texture->height > kDeviceMaxTextureSize) {
        const std::string text = Console_Format(
            "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
            "allowable dimension (%d)\n",
            texture->width, texture->height, kDeviceMaxTextureSize);
        DebugConsole_Printf("%s", text.c_str());
        GR_D3D_ShowMessage(text.c_str());
        return false;
    }
    if (texture->width <= 0 || texture->height <= 0) return false;
    if (texture->page != nullptr) return SetupFromPage(texture);
    if (texture->format != 6 && texture->pixels != nullptr) return false;  // the device holds 8-bit RGBA only
    return CreateOnDevice(texture, texture->pixels.get());
}

void GR_Texture_ReleaseDevice(const DeviceTexture* texture) {
    if (texture == nullptr || texture->handle == 0) return;
    // The batch may still hold vertices over it: draw them while the texture exists.
    VertexBuilder_Flush();
    if (GpuDevice* device = GR_D3D_Device()) device->Release(texture->handle);
    texture->handle = 0;
}

void GR_Texture_Delete(DeviceTexture* texture) {
    if (texture == nullptr) return;
    GR_Texture_ReleaseDevice(texture);
    if (texture->ownsPage) delete[] texture->page;
    delete texture;
}

std::unique_ptr<uint8_t[]> GR_Texture_ReadRect(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w,
                                               int32_t h) {
    VertexBuilder_Flush();
    ReadBox box;
    if (texture == nullptr || !ReadRect_Clip(texture->width, texture->height, x, y, w, h, &box)) return nullptr;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || !SetupD3DTexture(texture)) return nullptr;
    // Only the clipped box is read from the device; the rest of the block stays zero.
    std::vector<uint8_t> clipped(size_t(box.width) * size_t(box.height) * 4u);
    const HResult hr = device->ReadPixels(texture->handle, box.srcX, box.srcY, box.width, box.height, clipped.data());
    GR_CHECK(hr, "GR_D3D_Context->Map");
    if (HR_Failed(hr)) return nullptr;
    const std::vector<uint8_t> block = ReadRect_Gather(clipped.data(), size_t(box.width) * 4u, box, w, h, 4);
    std::unique_ptr<uint8_t[]> out(new uint8_t[block.size()]);
    std::memcpy(out.get(), block.data(), block.size());
    return out;
}
