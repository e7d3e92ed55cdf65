// Textures that fonts own: a slot of the texture table with an ordinary RGBA device
// texture (CPU copy kept), made from pixels, zeroed or blank white, and the upload of a
// changed part.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;

// A new texture id of w x h RGBA pixels (copied; null for a blank, zeroed texture); -1 when
// the size is not positive or past the device's limit.
int32_t FontTexture_Create(int32_t w, int32_t h, const uint8_t* rgba);
// A new texture id of w x h RGBA pixels all white and fully transparent, whose rows take
// memory only once they are written (GR_Texture_CreateBlank: writers call
// GR_Texture_FillRows first); -1 as above. Its writers keep every texel white, changing
// alpha alone, so the device may store the alpha only (DEVICE_TEXTURE_WHITE).
int32_t FontTexture_CreateWhiteBlank(int32_t w, int32_t h);
// The device texture of a texture id, or null.
DeviceTexture* FontTexture_Device(int32_t id);
// The rectangle (x, y, w, h) of the CPU copy changed: it reaches the device texture before
// the texture's next use, as one update of the part changed since the last (quads already
// batched sample other cells; a reused one flushed before this).
void FontTexture_Changed(DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
