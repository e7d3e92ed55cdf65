#include "graphics_api/gr_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/matrix.h"
#include "graphics_api/texture_changes.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "graphics_api/white_texel.h"
#include "host/memory_pages.h"
#include "image/block_image.h"
#include "image/page_pixels.h"
#include "image/texture_page_format.h"
#include "sprite/texture_draw.h"

namespace {

// Every texture made by GR_Texture_Create or the page decoder, for flushing them all.
std::vector<DeviceTexture*>& AllTextures() {
    static std::vector<DeviceTexture*> textures;
    return textures;
}
DeviceTexture* Track(DeviceTexture* texture) {
    AllTextures().push_back(texture);
    return texture;
}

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

// The device format of a surface format; false for formats this device cannot make
// (block-compressed ones, which reach it decoded to 8-bit RGBA, and codes that name none).
bool DeviceFormat(int32_t format, GpuTextureFormat* out) {
    switch (format) {
        case 6:
            *out = GpuTextureFormat::RGBA8;
            return true;
        case 9:
            *out = GpuTextureFormat::R16F;
            return true;
        case 10:
            *out = GpuTextureFormat::R32F;
            return true;
        case 11:
            *out = GpuTextureFormat::BGRA4;
            return true;
        case 12:
            *out = GpuTextureFormat::R8;
            return true;
        case 13:
            *out = GpuTextureFormat::RG8;
            return true;
        case 14:
            *out = GpuTextureFormat::RGBA16F;
            return true;
        case 15:
            *out = GpuTextureFormat::RGBA32F;
            return true;
        default:
            return false;
    }
}

// Device formats whose texels are passed in and sampled as 8-bit RGBA.
bool HoldsRgba8(GpuTextureFormat format) {
    return format == GpuTextureFormat::RGBA8 || format == GpuTextureFormat::WhiteA8;
}

// The device format of an ordinary texture's CPU copy: one whose texels are all white keeps
// only their alpha on the device (a quarter of the memory of a large glyph cache).
GpuTextureFormat StoredFormat(const DeviceTexture* texture, GpuTextureFormat format) {
    const bool white = (texture->flags & DEVICE_TEXTURE_WHITE) != 0 && texture->page == nullptr &&
                       (texture->flags & DEVICE_TEXTURE_TARGET) == 0;
    return white && format == GpuTextureFormat::RGBA8 ? GpuTextureFormat::WhiteA8 : format;
}

bool IsBlockFormat(int32_t format) {
    BlockFormat block;
    return BlockFormat_FromTextureFormat(format, &block);
}

// Bytes of a texture's CPU copy: a pixel's bytes each, or for block-compressed formats at
// least the whole blocks over the image (a 1 x 1 image still holds one block).
size_t CpuCopyBytes(int32_t format, int32_t width, int32_t height) {
    const size_t bytes = size_t(width) * size_t(height) * size_t(GR_Texture_BytesPerPixel(format));
    BlockFormat block;
    if (!BlockFormat_FromTextureFormat(format, &block)) return bytes;
    return std::max(bytes, BlockImage_Size(block, width, height));
}

bool MipCapable(const DeviceTexture* texture) {
    return texture->format == 6 && (texture->flags & DEVICE_TEXTURE_TARGET) == 0;
}

// Levels of the device texture for the mip mode.
int32_t MipLevels(const DeviceTexture* texture, int32_t mipMode) {
    const bool wanted = mipMode == MIP_MODE_ON ||
                        (mipMode == MIP_MODE_ALLOWED && (texture->flags & DEVICE_TEXTURE_MIPMAPS) != 0);
    return MipCapable(texture) && wanted ? Mip_LevelCount(texture->width, texture->height, texture->mipLimit)
                                         : 1;
}

// Writes the levels below the first, each made from the one above it.
void WriteMipChain(GpuDevice* device, const DeviceTexture* texture, const void* pixels, int32_t levels) {
    std::vector<uint32_t> level(
        static_cast<const uint32_t*>(pixels),
        static_cast<const uint32_t*>(pixels) + size_t(texture->width) * size_t(texture->height));
    int32_t w = texture->width, h = texture->height;
    for (int32_t i = 1; i < levels; ++i) {
        int32_t nw = 0, nh = 0;
        level = Mip_NextLevel(level.data(), w, h, &nw, &nh);
        w = nw;
        h = nh;
        GR_CHECK(device->UpdateTexture(texture->handle, i, 0, 0, w, h, level.data()),
                 "GR_D3D_Context->UpdateSubresource");
    }
    texture->deviceHasMips = true;
}

TextureDeviceReportFn g_deviceReport = nullptr;

bool CreateOnDevice(const DeviceTexture* texture, const void* pixels, int32_t mipMode);

// The device samples no block-compressed format: the CPU copy is decoded into 8-bit RGBA,
// which the device holds in its place (so it cannot be drawn into or read back).
bool CreateFromBlocks(const DeviceTexture* texture, BlockFormat format) {
    if (texture->pixels == nullptr) return false;
    const std::unique_ptr<uint32_t[]> decoded = BlockImage_Decode(
        format, texture->pixels.get(), CpuCopyBytes(texture->format, texture->width, texture->height),
        texture->width, texture->height);
    return decoded != nullptr && CreateOnDevice(texture, decoded.get(), MIP_MODE_ANY);
}

// Rows of fill sent at once by UploadBlankCopy.
constexpr int32_t kFillBandRows = 16;
constexpr uint32_t kOpaqueWhitePixel = 0xFFFFFFFFu;
// A blank copy at least this large is made of fresh zero pages, which take memory only
// where rows are given pixels; a smaller one is an ordinary block.
constexpr size_t kMappedBlankBytes = size_t{64} << 10;

// Whether the device texture of a blank CPU copy can be made without reading its blank
// rows: a single level of 8-bit RGBA. The white texel is then found in the copy as it is,
// its blank rows zero, which gives what the filled rows would as long as the fill is not
// opaque white itself (neither zero nor the fill is white).
bool SendsFillSeparately(const DeviceTexture* texture, const void* pixels, const GpuTextureDesc& desc) {
    return !texture->blankRows.empty() && pixels == texture->pixels.get() && desc.mipLevels == 1 &&
           HoldsRgba8(desc.format) && texture->blankFill != kOpaqueWhitePixel;
}

// Writes a blank copy into its new device texture: runs of rows with pixels from the copy,
// blank ones from a band of the fill, so no blank row of the copy is read.
HResult UploadBlankCopy(GpuDevice* device, const DeviceTexture* texture) {
    const int32_t w = texture->width, h = texture->height;
    const std::vector<uint32_t> band(size_t(w) * size_t(std::min(h, kFillBandRows)), texture->blankFill);
    const size_t pitch = size_t(w) * 4;
    for (int32_t y = 0; y < h;) {
        const bool blank = texture->blankRows[size_t(y)];
        int32_t end = y + 1;
        while (end < h && texture->blankRows[size_t(end)] == blank && (!blank || end - y < kFillBandRows)) ++end;
        const void* rows = blank ? static_cast<const void*>(band.data())
                                 : static_cast<const void*>(texture->pixels.get() + size_t(y) * pitch);
        const HResult hr = device->UpdateTexture(texture->handle, 0, 0, y, w, end - y, rows);
        if (HR_Failed(hr)) return hr;
        y = end;
    }
    return HR_S_OK;
}

bool CreateOnDevice(const DeviceTexture* texture, const void* pixels, int32_t mipMode) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    GpuTextureDesc desc;
    // Pages are handed over as 8-bit RGBA whatever their stored format.
    if (texture->page == nullptr && !IsBlockFormat(texture->format) &&
        !DeviceFormat(texture->format, &desc.format))
        return false;
    desc.format = StoredFormat(texture, desc.format);
    desc.width = texture->width;
    desc.height = texture->height;
    desc.renderTarget = (texture->flags & DEVICE_TEXTURE_TARGET) != 0;
    desc.depth = (texture->flags & DEVICE_TEXTURE_DEPTH) != 0;
    desc.mipLevels = pixels != nullptr ? MipLevels(texture, mipMode) : 1;
    const int32_t samples = GR_D3D_GetMultisample();
    if (desc.renderTarget && samples > 1 && samples <= device->MaxSamples()) desc.samples = samples;
    const bool fillSeparately = SendsFillSeparately(texture, pixels, desc);
    // Any other reading of the whole copy needs every row's pixels.
    if (!fillSeparately && pixels == texture->pixels.get()) GR_Texture_FillRows(texture, 0, texture->height);
    GpuHandle handle = 0;
    const HResult hr = device->CreateTexture2D(desc, fillSeparately ? nullptr : pixels, &handle);
    GR_CHECK(hr, "GR_D3D_Device->CreateTexture2D");
    if (HR_Failed(hr)) return false;
    texture->handle = handle;
    if (fillSeparately) {
        const HResult written = UploadBlankCopy(device, texture);
        GR_CHECK(written, "GR_D3D_Context->UpdateSubresource");
        if (HR_Failed(written)) {
            device->Release(handle);
            texture->handle = 0;
            return false;
        }
    }
    GR_Texture_ForgetPendingChange(texture);  // the whole CPU copy is on the device now
    WhiteTexel_Learn(texture, pixels, pixels != nullptr && HoldsRgba8(desc.format) && !desc.renderTarget);
    texture->deviceHasMips = false;
    texture->multisampled = desc.samples > 1;
    texture->needsResolve = false;
    if (desc.mipLevels > 1) WriteMipChain(device, texture, pixels, desc.mipLevels);
    if (g_deviceReport != nullptr) g_deviceReport(*texture, true);
    return true;
}

size_t g_pageBytes = 0;
size_t g_pageBudget = GR_TEXTURE_PAGE_BUDGET;

bool BudgetHasRoom(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return true;
    const size_t bytes = size_t(width) * size_t(height) * 4u;
    return bytes <= g_pageBudget && g_pageBytes <= g_pageBudget - bytes;
}

// True when width x height decoded pixels fit what the budget has left; else a line (once
// for the texture) and false. Checked on the size the page's header gives, before decoding.
bool PageFitsBudget(const DeviceTexture* texture) {
    if (BudgetHasRoom(texture->width, texture->height)) return true;
    if (!texture->budgetRefused) {
        OutputConsole_Printf(
            "Texture page of %d x %d not loaded: decoded pages would pass their budget of %zu MiB\n",
            texture->width, texture->height, g_pageBudget >> 20);
        texture->budgetRefused = true;
    }
    return false;
}

// A page now on the device: its decoded bytes count against the budget until released.
void ChargePage(const DeviceTexture* texture) {
    texture->budgetBytes = size_t(texture->width) * size_t(texture->height) * 4u;
    g_pageBytes += texture->budgetBytes;
}

bool SetupFromPage(const DeviceTexture* texture, int32_t mipMode) {
    if (!PageFitsBudget(texture)) return false;
    PagePixels decoded;
    if (!TexturePage_DecodePixels(texture->page, texture->pageSize,
                                  (texture->flags & DEVICE_TEXTURE_UNSCALED) == 0, &decoded))
        return false;
    // The record was sized from the header; a decode that disagrees (a scaled page) wins.
    auto* record = const_cast<DeviceTexture*>(texture);
    record->width = decoded.width;
    record->height = decoded.height;
    const bool made =
        decoded.format == 11
            ? CreateOnDevice(texture, Widen(decoded.pixels, decoded.width, decoded.height).data(), mipMode)
            : CreateOnDevice(texture, decoded.pixels, mipMode);
    if (made) ChargePage(texture);
    return made;
}

// Block-compressed data are copied whole: blocks cannot be cut to a smaller image or given a
// filtering edge, so only the texture's own size is taken.
bool CopyBlocks(DeviceTexture* texture, int32_t w, int32_t h, const uint8_t* pixels, size_t length) {
    const size_t bytes = CpuCopyBytes(texture->format, texture->width, texture->height);
    BlockFormat block;
    BlockFormat_FromTextureFormat(texture->format, &block);
    if (pixels == nullptr || texture->pixels == nullptr || w != texture->width || h != texture->height ||
        length < BlockImage_Size(block, w, h)) {
        DebugConsole_Printf(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    GR_Texture_FillRows(texture, 0, texture->height);
    std::memcpy(texture->pixels.get(), pixels, std::min(bytes, length));
    if (texture->handle != 0) {
        GR_Texture_ReleaseDevice(texture);
        SetupD3DTexture(texture);
    }
    return true;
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

DeviceTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags,
                                 int32_t format) {
    DeviceTexture* texture = Track(new DeviceTexture);
    texture->format = format;
    if (width <= 0 || height <= 0) return texture;
    texture->mipLimit = mipLimit;
    if (flags & TEXTURE_CREATE_TARGET) {
        texture->flags |= DEVICE_TEXTURE_TARGET;
        texture->mipLimit = 0;
        if (flags & TEXTURE_CREATE_DEPTH) texture->flags |= DEVICE_TEXTURE_DEPTH;
    } else {
        width = std::min(width, GR_D3D_MaxTextureSize());
        height = std::min(height, GR_D3D_MaxTextureSize());
        texture->pixels.reset(new uint8_t[CpuCopyBytes(format, width, height)]());
    }
    if (flags & TEXTURE_CREATE_MIPMAPS) texture->flags |= DEVICE_TEXTURE_MIPMAPS;
    if (flags & TEXTURE_CREATE_KEEP) texture->flags |= DEVICE_TEXTURE_KEEP;
    texture->width = width;
    texture->height = height;
    return texture;
}

DeviceTexture* GR_Texture_CreateBlank(int32_t width, int32_t height, uint32_t fill) {
    if (width <= 0 || height <= 0) return nullptr;
    DeviceTexture* texture = Track(new DeviceTexture);
    width = std::min(width, GR_D3D_MaxTextureSize());
    height = std::min(height, GR_D3D_MaxTextureSize());
    const size_t bytes = CpuCopyBytes(6, width, height);
    auto* mapped = bytes >= kMappedBlankBytes ? static_cast<uint8_t*>(Host_MapZeroedPages(bytes)) : nullptr;
    if (mapped != nullptr) {
        texture->pixels = CpuPixels(mapped, CpuPixelsFree{bytes});
    } else {
        texture->pixels.reset(new uint8_t[bytes]());
    }
    texture->width = width;
    texture->height = height;
    texture->blankFill = fill;
    texture->blankRows.assign(size_t(height), true);
    return texture;
}

void GR_Texture_FillRows(const DeviceTexture* texture, int32_t y0, int32_t y1) {
    if (texture == nullptr || texture->blankRows.empty() || texture->pixels == nullptr) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, texture->height);
    auto* pixels = reinterpret_cast<uint32_t*>(texture->pixels.get());
    bool filled = false;
    for (int32_t y = y0; y < y1; ++y) {
        if (!texture->blankRows[size_t(y)]) continue;
        uint32_t* row = pixels + size_t(y) * size_t(texture->width);
        std::fill(row, row + texture->width, texture->blankFill);
        texture->blankRows[size_t(y)] = false;
        filled = true;
    }
    if (filled && std::find(texture->blankRows.begin(), texture->blankRows.end(), true) == texture->blankRows.end())
        texture->blankRows.clear();
}

DeviceTexture* TexturePage_CreateDecoder(const uint8_t* page, size_t size, TextureInfo* info, bool scaled) {
    PageInfo header;
    if (!TexturePage_ReadInfo(page, size, &header)) return nullptr;
    DeviceTexture* texture = Track(new DeviceTexture);
    texture->width = header.width;
    texture->height = header.height;
    texture->format = header.format;
    texture->page = page;
    texture->pageSize = size;
    if (!scaled) texture->flags |= DEVICE_TEXTURE_UNSCALED;
    *info = TextureInfo{header.width, header.height, header.bitsPerPixel, header.format};
    return texture;
}

DeviceTexture* GR_Texture_CreateFromPixels(const uint8_t* pixels, size_t length, int32_t width,
                                           int32_t height, TextureInfo* info) {
    DeviceTexture* texture = GR_Texture_Create(width, height, 0, 0, 6);
    *info = TextureInfo{texture->width, texture->height, 32, 6};
    Graphics_CopySurface(texture, width, height, pixels, length, 6);
    return texture;
}

bool Graphics_CopySurface(DeviceTexture* texture, int32_t w, int32_t h, const uint8_t* pixels, size_t length,
                          int32_t format) {
    if (texture->width <= 0 || texture->height <= 0 || w <= 0 || h <= 0) return true;
    if (format != texture->format) {
        DebugConsole_Printf(
            "Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    if (IsBlockFormat(format)) return CopyBlocks(texture, w, h, pixels, length);
    const int32_t bpp = GR_Texture_BytesPerPixel(format);
    // Pixels from elsewhere may have any colour: the device texture made next holds them all.
    texture->flags &= ~DEVICE_TEXTURE_WHITE;
    const size_t rows = size_t(std::min(texture->height, h));
    if (pixels == nullptr || texture->pixels == nullptr || length < size_t(bpp) * rows * size_t(w)) {
        DebugConsole_Printf(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    GR_Texture_FillRows(texture, 0, texture->height);
    Pixels_CopyWithEdge(texture->pixels.get(), texture->width, texture->height, pixels, w, int32_t(rows),
                        bpp);
    if (texture->handle != 0) {
        // The device takes whole textures: the old one is replaced by one with the new pixels.
        GR_Texture_ReleaseDevice(texture);
        SetupD3DTexture(texture);
    }
    return true;
}

bool SetupD3DTexture(const DeviceTexture* texture, int32_t mipMode) {
    if (texture == nullptr) return false;
    if (texture->handle != 0) return true;
    if (texture->width > kDeviceMaxTextureSize || texture->height > kDeviceMaxTextureSize) {
        const std::string text = Console_Format(
            "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
            "maximum "
            "allowable dimension (%d)\n",
            texture->width, texture->height, kDeviceMaxTextureSize);
        DebugConsole_Printf("%s", text.c_str());
        GR_D3D_ShowMessage(text.c_str());
        return false;
    }
    if (texture->width <= 0 || texture->height <= 0) return false;
    if (texture->page != nullptr) return SetupFromPage(texture, mipMode);
    BlockFormat block;
    if (BlockFormat_FromTextureFormat(texture->format, &block)) return CreateFromBlocks(texture, block);
    return CreateOnDevice(texture, texture->pixels.get(), mipMode);
}

bool GR_Texture_PrepareWithPixels(DeviceTexture* texture, const uint32_t* pixels, int32_t width,
                                  int32_t height) {
    if (texture == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    if (width > kDeviceMaxTextureSize || height > kDeviceMaxTextureSize) return false;
    if (texture->handle != 0) GR_Texture_ReleaseDevice(texture);
    texture->width = width;
    texture->height = height;
    // Pixels a decoder job made are a page like any other: they share the pages' budget.
    if (!PageFitsBudget(texture)) return false;
    if (!CreateOnDevice(texture, pixels, MIP_MODE_ANY)) return false;
    ChargePage(texture);
    return true;
}

bool GR_Texture_PageBudgetHasRoom(int32_t width, int32_t height) {
    return BudgetHasRoom(width, height);
}

bool GR_Texture_Prepare(const DeviceTexture* texture, bool resolve, int32_t mipMode) {
    if (texture == nullptr) return false;
    if (texture->handle != 0) {
        const bool allows = (texture->flags & DEVICE_TEXTURE_MIPMAPS) != 0;
        bool suits = true;
        if (mipMode == MIP_MODE_ON) suits = texture->deviceHasMips || !MipCapable(texture);
        if (mipMode == MIP_MODE_OFF) suits = !texture->deviceHasMips;
        if (mipMode == MIP_MODE_ALLOWED) suits = texture->deviceHasMips == (allows && MipCapable(texture));
        if (!suits) GR_Texture_ReleaseDevice(texture);
    }
    GR_Texture_WritePendingChange(texture);
    if (texture->handle == 0 && !SetupD3DTexture(texture, mipMode)) return false;
    if (resolve && texture->multisampled && texture->needsResolve) {
        VertexBuilder_Flush();
        if (GpuDevice* device = GR_D3D_Device()) device->ResolveTexture(texture->handle);
        texture->needsResolve = false;
    }
    return true;
}

void GR_Texture_ReleaseDevice(const DeviceTexture* texture) {
    if (texture == nullptr || texture->handle == 0) return;
    // The batch may still hold vertices over it: draw them while the texture exists.
    VertexBuilder_Flush();
    if (g_deviceReport != nullptr) g_deviceReport(*texture, false);
    if (GpuDevice* device = GR_D3D_Device()) device->Release(texture->handle);
    texture->handle = 0;
    GR_Texture_ForgetPendingChange(texture);
    WhiteTexel_Forget(texture);
    g_pageBytes -= std::min(g_pageBytes, texture->budgetBytes);
    texture->budgetBytes = 0;
    texture->budgetRefused = false;
}

size_t GR_Texture_PageBytes() {
    return g_pageBytes;
}

void GR_Texture_SetPageBudgetForTest(size_t bytes) {
    g_pageBudget = bytes != 0 ? bytes : GR_TEXTURE_PAGE_BUDGET;
}

void GR_Texture_SetDeviceReport(TextureDeviceReportFn report) {
    g_deviceReport = report;
}

void GR_Texture_Flush(const DeviceTexture* texture) {
    if (texture == nullptr) return;
    VertexBuilder_Flush();
    GR_D3D_ForgetTexture(texture);
    GR_Texture_ReleaseDevice(texture);
}

void GR_Texture_FlushAll(bool force) {
    for (const DeviceTexture* texture : AllTextures())
        if (force || (texture->flags & DEVICE_TEXTURE_KEEP) == 0) GR_Texture_Flush(texture);
}

void GR_Texture_Delete(DeviceTexture* texture) {
    if (texture == nullptr) return;
    if (texture != GR_D3D_ScreenTexture() && GR_D3D_IsRenderTarget(texture)) {
        Runtime_Error("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return;
    }
    GR_Texture_Flush(texture);
    std::vector<DeviceTexture*>& all = AllTextures();
    all.erase(std::remove(all.begin(), all.end(), texture), all.end());
    if (texture->ownsPage) {
        if (texture->releasePage != nullptr)
            texture->releasePage(texture->page);
        else
            delete[] texture->page;
    }
    delete texture;
}

bool GR_Texture_UploadRect(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (texture == nullptr || texture->pixels == nullptr) return false;
    ReadBox box;
    GpuDevice* device = GR_D3D_Device();
    if (texture->handle == 0 || device == nullptr ||
        !ReadRect_Clip(texture->width, texture->height, x, y, w, h, &box))
        return true;
    if (IsBlockFormat(texture->format)) {
        // The device holds the decoded image: it is made again from the whole CPU copy.
        GR_Texture_ReleaseDevice(texture);
        SetupD3DTexture(texture);
        return true;
    }
    GR_Texture_FillRows(texture, box.srcY, box.srcY + box.height);
    const size_t bpp = size_t(GR_Texture_BytesPerPixel(texture->format));
    std::vector<uint8_t> rows(size_t(box.width) * size_t(box.height) * bpp);
    const size_t pitch = size_t(texture->width) * bpp;
    for (int32_t row = 0; row < box.height; ++row)
        std::memcpy(rows.data() + size_t(row) * size_t(box.width) * bpp,
                    texture->pixels.get() + size_t(box.srcY + row) * pitch + size_t(box.srcX) * bpp,
                    size_t(box.width) * bpp);
    VertexBuilder_Flush();
    WhiteTexel_Forget(texture);
    GR_CHECK(
        device->UpdateTexture(texture->handle, 0, box.srcX, box.srcY, box.width, box.height, rows.data()),
        "GR_D3D_Context->UpdateSubresource");
    return true;
}

void GR_Texture_WriteRect(const uint8_t* pixels, const DeviceTexture* texture, int32_t x, int32_t y,
                          int32_t w, int32_t h) {
    VertexBuilder_Flush();
    ReadBox box;
    // Block-compressed rows cannot be written into the decoded device image.
    if (pixels == nullptr || texture == nullptr || IsBlockFormat(texture->format) ||
        !ReadRect_Clip(texture->width, texture->height, x, y, w, h, &box))
        return;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || !GR_Texture_Prepare(texture, true, MIP_MODE_ANY)) return;
    const size_t bpp = size_t(GR_Texture_BytesPerPixel(texture->format));
    const size_t pitch = size_t(w) * bpp;
    const uint8_t* first = pixels + size_t(box.destY) * pitch + size_t(box.destX) * bpp;
    WhiteTexel_Forget(texture);
    if (box.width == w) {
        GR_CHECK(device->UpdateTexture(texture->handle, 0, box.srcX, box.srcY, box.width, box.height, first),
                 "GR_D3D_Context->UpdateSubresource");
        return;
    }
    // Part of each row was cut off: row by row, skipping it.
    for (int32_t row = 0; row < box.height; ++row)
        GR_CHECK(device->UpdateTexture(texture->handle, 0, box.srcX, box.srcY + row, box.width, 1,
                                       first + size_t(row) * pitch),
                 "GR_D3D_Context->UpdateSubresource");
}

void GR_Texture_DrawCopy(const DeviceTexture* destination, float x, float y, const DeviceTexture* source,
                         float sx, float sy, float sw, float sh) {
    if (destination == nullptr || source == nullptr || source->width <= 0 || source->height <= 0) return;
    VertexBuilder_Flush();
    float world[16], view[16], projection[16];
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    GR_D3D_GetMatrix(MATRIX_VIEW, view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, projection);
    float copyView[16], copyProjection[16];
    View_BuildMatrices(0, 0, float(destination->width), float(destination->height), 0, copyView,
                       copyProjection);
    GR_D3D_SetMatrices(nullptr, copyView, copyProjection);
    const float corners[8] = {x, y, x + sw, y, x + sw, y + sh, x, y + sh};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const float w = float(source->width), h = float(source->height);
    Texture_WriteQuad(source, corners, sx / w, sy / h, (sx + sw) / w, (sy + sh) / h, white);
    VertexBuilder_Flush();
    GR_D3D_SetMatrices(world, view, projection);
    const ViewportRect& viewport = GR_D3D_GetDeviceViewport();
    GR_D3D_ApplyViewport(viewport.x, viewport.y, viewport.w, viewport.h);
}

bool GR_Texture_FormatSupported(int32_t format) {
    GpuTextureFormat device = GpuTextureFormat::RGBA8;
    if (GR_D3D_Device() != nullptr)
        return DeviceFormat(format, &device) && GR_D3D_Device()->FormatSupported(device);
    switch (format) {
        case 6:
        case 9:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<uint8_t[]> GR_Texture_ReadRect(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w,
                                               int32_t h) {
    VertexBuilder_Flush();
    ReadBox box;
    // A block-compressed texture is held decoded on the device: it has no pixels of its own
    // format to give back.
    if (texture == nullptr || IsBlockFormat(texture->format) ||
        !ReadRect_Clip(texture->width, texture->height, x, y, w, h, &box))
        return nullptr;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || !GR_Texture_Prepare(texture, true, MIP_MODE_ANY)) return nullptr;
    // Only the clipped box is read from the device; the rest of the block stays zero.
    const int32_t bpp = GR_Texture_BytesPerPixel(texture->format);
    std::vector<uint8_t> clipped(size_t(box.width) * size_t(box.height) * size_t(bpp));
    const HResult hr =
        device->ReadPixels(texture->handle, box.srcX, box.srcY, box.width, box.height, clipped.data());
    GR_CHECK(hr, "GR_D3D_Context->Map");
    if (HR_Failed(hr)) return nullptr;
    const std::vector<uint8_t> block =
        ReadRect_Gather(clipped.data(), size_t(box.width) * size_t(bpp), box, w, h, bpp);
    std::unique_ptr<uint8_t[]> out(new uint8_t[block.size()]);
    std::memcpy(out.get(), block.data(), block.size());
    return out;
}
