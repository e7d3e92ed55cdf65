/*
 * Copies pixels back from surface textures and from the screen texture, then turns them into a
 * bitmap, a script value or a PNG file. The paths share one pattern: find the texture, check
 * format and size, read a block of bytes, convert it. The bitmap and PNG paths accept rgba8unorm
 * only, which gives them four bytes per pixel, while the single-pixel path leaves the format to
 * Value_FromPixel.
 */
#include "graphics/surface_read.h"

#include <algorithm>
#include <cstring>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "graphics/pixel_value.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_screen_read.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "image/bitmap32.h"
#include "sprite/texture_table.h"
#include "support/png_write.h"

namespace {

const DeviceTexture* SurfaceTexture(int32_t id) {
    const CSurface* record = GR_Surface_Get(id);
    return record != nullptr ? Texture_GetDeviceTexture(record->texture) : nullptr;
}

}  // namespace

// Each side is compared by itself, so no product is formed that could overflow. With a limit of
// 16384, 16384 x 1 passes and 16385 x 1 does not.
bool Surface_SizeAllowed(int64_t width, int64_t height) {
    const int64_t limit = GR_D3D_MaxTextureSize();
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

std::unique_ptr<CBitmap32> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width,
                                                      int32_t height) {
    if (GR_D3D_Device() == nullptr) return nullptr;
    // Batched drawing has to reach the surface before its pixels are read, or the bitmap would
    // lack it.
    VertexBuilder_Flush();
    const DeviceTexture* texture = SurfaceTexture(id);
    if (texture == nullptr) return nullptr;
    if (texture->format != SURFACE_RGBA8UNORM) {
        DebugConsole_Printf("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                            GR_Surface_Format_Name(texture->format),
                            GR_Surface_Format_Name(SURFACE_RGBA8UNORM));
        return nullptr;
    }
    if (!Surface_SizeAllowed(width, height)) return nullptr;
    // Only reports; the read goes on. The sums are widened to 64 bits because x + width can pass
    // the int32_t range.
    if (x < 0 || y < 0 || int64_t{x} + width > texture->width || int64_t{y} + height > texture->height) {
        DebugConsole_Printf(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, width,
            height);
    }
    // The read block is zero outside the texture, so the outside stays transparent black.
    std::unique_ptr<uint8_t[]> block = GR_Texture_ReadRect(texture, x, y, width, height);
    // Starting from zeros means a read that returns no block still gives a bitmap, wholly
    // transparent black.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    if (block != nullptr) std::memcpy(pixels.data(), block.get(), pixels.size() * 4u);
    auto bitmap =
        std::make_unique<CBitmap32>(CBitmap32::FromPixels(pixels.data(), width, height, false, false, true));
    return bitmap->IsValid() ? std::move(bitmap) : nullptr;
}

bool Surface_ReadPixel(RValue* result, int32_t id, int32_t x, int32_t y) {
    // Set before any check, so the early exits leave a valid real 0 and not an unset value.
    Value_InitReal(result, 0.0);
    const DeviceTexture* texture = SurfaceTexture(id);
    if (!GR_Surface_Exists(id)) {
        Runtime_ErrorText("Trying to use non-existing surface.");
        return false;
    }
    // The surface exists but has no device texture, so this fails without a runtime error.
    if (texture == nullptr) return false;
    std::unique_ptr<uint8_t[]> pixel = GR_Texture_ReadRect(texture, x, y, 1, 1);
    // A read that yields no block counts as success, and the script gets the 0 set above.
    if (pixel == nullptr) return true;
    if (Value_FromPixel(result, pixel.get(), texture->format) < 0) {
        Runtime_Error("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                      GR_Surface_Format_Name(texture->format));
        return false;
    }
    return true;
}

bool Surface_SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                      const char* who) {
    if (!GR_Surface_Exists(id)) {
        Runtime_ErrorText("Trying to use non-existing surface.");
        return false;
    }
    // A surface without a device texture reports format 0 and is stopped by the check below, so
    // the texture passed to the read is not null.
    const int32_t format = GR_Surface_Get_Format(id);
    if (format != SURFACE_RGBA8UNORM) {
        Runtime_Error("%s: surface format is %s but must be %s", who, GR_Surface_Format_Name(format),
                      GR_Surface_Format_Name(SURFACE_RGBA8UNORM));
        return false;
    }
    if (!Surface_SizeAllowed(width, height)) return false;
    std::unique_ptr<uint8_t[]> block = GR_Texture_ReadRect(SurfaceTexture(id), x, y, width, height);
    return block != nullptr && write_png_file(name, block.get(), width, height) == 1;
}

bool Screen_SavePart(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* who) {
    const DeviceTexture* screen = GR_D3D_ScreenTexture();
    if (screen == nullptr) return false;
    // Clipping is done in 64 bits so that extreme script values cannot overflow. On a 640 wide
    // screen, x = -10 with width 100 becomes x = 0 with width 90, and x = 600 with width 100 keeps
    // 40.
    int64_t x0 = x, y0 = y, w = width, h = height;
    if (x0 < 0) w += x0, x0 = 0;
    if (y0 < 0) h += y0, y0 = 0;
    w = std::min<int64_t>(w, screen->width - x0);
    h = std::min<int64_t>(h, screen->height - y0);
    // Nothing is left when the rectangle lies wholly off the screen or had no positive size to
    // begin with.
    if (w <= 0 || h <= 0) return false;
    if (screen->format != SURFACE_RGBA8UNORM) {
        Runtime_Error("%s trying to save screen from surface with unsupported format %s", who,
                      GR_Surface_Format_Name(screen->format));
        return false;
    }
    const auto iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
    int32_t format = 0;
    std::unique_ptr<uint8_t[]> block =
        GR_D3D_ReadScreenRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), iw, ih, &format);
    // The read reports its own format, which is checked again because the loop below relies on
    // four bytes per pixel.
    if (block == nullptr || format != SURFACE_RGBA8UNORM) return false;
    // Byte 3 of each pixel is its alpha; forcing it to 255 keeps alpha left behind by drawing from
    // making the picture see-through.
    for (size_t i = 0; i < size_t(iw) * size_t(ih); ++i) block[i * 4 + 3] = 255;
    return write_png_file(name, block.get(), iw, ih) == 1;
}
