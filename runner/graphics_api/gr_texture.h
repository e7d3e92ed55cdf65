// Device textures: made as records, given device objects on first use (decoding a pending
// page then), filled from CPU pixels, read back and deleted.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics_api/device_texture.h"

// What a page or pixel block turned into (Part of the texture table's entries).
struct TextureInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 32;
    int32_t format = 6;
};

// Bytes per pixel of a surface format's CPU copy.
int32_t GR_Texture_BytesPerPixel(int32_t format);

// A new record: 0 x 0 with no memory when a side is 0; a render target (TEXTURE_CREATE_TARGET)
// keeps its size and has no CPU copy; any other texture is clamped to the device limit and
// gets a zeroed CPU copy. The caller owns it and frees it with GR_Texture_Delete.
// Block-compressed formats (1 to 5) hold their 4 x 4 blocks in the CPU copy (filled whole by
// Graphics_CopySurface); the device gets them decoded to 8-bit RGBA, so they are sampled
// but neither read back nor written by rectangle.
DeviceTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags,
                                 int32_t format);

// A new 8-bit RGBA texture (format 6) whose every pixel is fill, clamped to the device limit
// as GR_Texture_Create clamps: its CPU copy holds each row's fill in value only until the row
// is first written or read (DeviceTexture::blankRows), so a large texture costs the memory
// of the rows given pixels alone. Null when a side is not positive. Freed with
// GR_Texture_Delete.
DeviceTexture* GR_Texture_CreateBlank(int32_t width, int32_t height, uint32_t fill);
// Gives the rows [y0, y1) of a blank CPU copy (clipped to it) their fill where they have none
// yet, before they are written or read; nothing for any other texture.
void GR_Texture_FillRows(const DeviceTexture* texture, int32_t y0, int32_t y1);

// A pending texture over encoded page bytes ("RAW ", PNG, "fioq", "2zoq"), sized from the
// header; null for any other container. The bytes are not copied.
DeviceTexture* TexturePage_CreateDecoder(const uint8_t* page, size_t size, TextureInfo* info, bool scaled);

// An ordinary texture holding a copy of width x height 32-bit pixels.
DeviceTexture* GR_Texture_CreateFromPixels(const uint8_t* pixels, size_t length, int32_t width,
                                           int32_t height, TextureInfo* info);

// Copies w x h pixels of the texture's format into its CPU copy with the filtering edge,
// and into the device texture when it has one. False (with its console line) for another
// format or too few bytes.
bool Graphics_CopySurface(DeviceTexture* texture, int32_t w, int32_t h, const uint8_t* pixels, size_t length,
                          int32_t format);

// Makes the device texture from the page, the CPU copy, or nothing (render targets, drawn
// through a multisampled twin while the device's multisample level is above 1). A side
// past the device limit is refused with its message. An ordinary 8-bit RGBA texture gets a
// mip chain (built on the CPU) with mip mode on, or with mode "allowed" when it allows
// mipmaps. False when no device texture exists.
bool SetupD3DTexture(const DeviceTexture* texture, int32_t mipMode = MIP_MODE_ANY);
// Makes sure the texture has a device texture that suits the mip mode, remaking one that
// does not (any suits MIP_MODE_ANY); with resolve, a multisampled render target drawn into
// since its last resolve is resolved. False when no device texture exists.
bool GR_Texture_Prepare(const DeviceTexture* texture, bool resolve, int32_t mipMode);
// Makes the device texture of a pending page from pixels decoded elsewhere (8-bit RGBA,
// width x height, which become the record's size); the page stays for a later re-make.
// False without a device, for a size the device cannot make and for pixels past the
// pages' budget (said once, as for pages decoded here).
bool GR_Texture_PrepareWithPixels(DeviceTexture* texture, const uint32_t* pixels, int32_t width,
                                  int32_t height);
// Releases the device texture; the record keeps its pixels or page, so it can be made again.
void GR_Texture_ReleaseDevice(const DeviceTexture* texture);
// Bytes of decoded texture pages on the device together may not pass: a page that would
// is not made (a line says so, once) and draws as no texture until others are released.
constexpr size_t GR_TEXTURE_PAGE_BUDGET = size_t{2} << 30;
// Bytes of decoded pages now on the device.
size_t GR_Texture_PageBytes();
// Whether a page of width x height decoded pixels fits what the budget has left now (a
// decode that could not be made into a texture is not worth starting).
bool GR_Texture_PageBudgetHasRoom(int32_t width, int32_t height);
// Test seam: another budget (0: GR_TEXTURE_PAGE_BUDGET again), so a test can fill it with
// small pages instead of gigabytes.
void GR_Texture_SetPageBudgetForTest(size_t bytes);
// Told when a texture's device objects are made (made true) and when they are released
// (made false); null tells nobody. The texture debug messages listen here.
using TextureDeviceReportFn = void (*)(const DeviceTexture& texture, bool made);
void GR_Texture_SetDeviceReport(TextureDeviceReportFn report);
// Takes the texture out of the batch, the render targets and the stages and releases its
// device texture; its pixels or page stay, so its next use makes it again.
void GR_Texture_Flush(const DeviceTexture* texture);
// GR_Texture_Flush for every texture made here; without force, textures marked keep stay.
void GR_Texture_FlushAll(bool force);
// Releases the device texture, the CPU copy, owned page bytes and the record. A texture
// that is still a render target is refused with a runtime error and kept.
void GR_Texture_Delete(DeviceTexture* texture);

// Sends the rectangle of the CPU copy to the device texture (when it has one). False
// without a texture or CPU copy.
bool GR_Texture_UploadRect(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Writes w x h pixels of the texture's format straight into the device texture at (x, y),
// clipped to it.
// The CPU copy is left as it was.
void GR_Texture_WriteRect(const uint8_t* pixels, const DeviceTexture* texture, int32_t x, int32_t y,
                          int32_t w, int32_t h);
// Draws the rectangle (sx, sy, sw, sh) of source at (x, y) of destination, which the
// caller has made the current render target; the view and matrices are put back after.
void GR_Texture_DrawCopy(const DeviceTexture* destination, float x, float y, const DeviceTexture* source,
                         float sx, float sy, float sw, float sh);
// Whether surfaces of the format can be made: with a device, those it can make, sample,
// draw into and blend; without, formats 6, 9, 10, 12, 13, 14 and 15.
bool GR_Texture_FormatSupported(int32_t format);

// The rectangle (x, y, w, h) of the texture as a zeroed w x h block with the part on the
// texture filled in (pixels of its format, rows from the top); null when nothing of it lies on
// the texture or the device cannot read it.
std::unique_ptr<uint8_t[]> GR_Texture_ReadRect(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w,
                                               int32_t h);
