// Textures that fonts own: a slot of the texture table with an ordinary RGBA device
// texture (CPU copy kept), made from pixels or blank, and the upload of a changed part.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;

// A new texture id of w x h RGBA pixels (copied; null for a blank, zeroed texture); -1 when
// the size is not positive or past the device's limit.
int32_t FontTexture_Create(int32_t w, int32_t h, const uint8_t* rgba);
// The device texture of a texture id, or null.
DeviceTexture* FontTexture_Device(int32_t id);
// The CPU copy changed: the device texture is made again from it at its next use.
void FontTexture_Changed(DeviceTexture* texture);
