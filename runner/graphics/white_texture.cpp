#include "graphics/white_texture.h"

#include <cstdint>

#include "graphics_api/gr_texture.h"

// The record lives for the whole process: deleting it during static destruction could
// reach a device that is already gone.
static DeviceTexture* g_white = nullptr;

const DeviceTexture* GR_WhiteTexture() {
    if (g_white == nullptr) {
        const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        TextureInfo info;
        g_white = GR_Texture_CreateFromPixels(pixel, sizeof pixel, 1, 1, &info);
    }
    return g_white;
}

void GR_WhiteTexture_ReleaseDevice() {
    if (g_white != nullptr) GR_Texture_ReleaseDevice(g_white);
}
