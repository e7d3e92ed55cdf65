/*
 * Gives fonts their textures: checks the size, makes a device texture and files it in a slot of
 * the shared texture table, whose index is the id callers keep. Both creation paths end in
 * TakeSlot, the one place where a failed texture is deleted and -1 returned. Glyph writers then
 * fetch the device texture by id, change its CPU pixels and report the rectangle.
 */
#include "font/font_texture.h"

#include <cstring>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/texture_changes.h"
#include "sprite/texture_table.h"

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

// The texture table slot of a new font texture (which the table then owns); -1 for none.
int32_t TakeSlot(DeviceTexture* texture, int32_t w, int32_t h) {
    if (texture == nullptr || texture->pixels == nullptr) {
        if (texture != nullptr) GR_Texture_Delete(texture);
        return -1;
    }
    const int32_t id = Texture_AllocSlot();
    TextureEntry* entry = Texture_GetRecord(id);
    texture->id = id;
    entry->deviceTexture = texture;
    entry->width = entry->deviceWidth = static_cast<int16_t>(w);
    entry->height = entry->deviceHeight = static_cast<int16_t>(h);
    // Size of one texel in texture coordinates: a 256 wide texture gives 1/256 = 0.00390625.
    // SizeAllowed has already ruled out a zero divisor.
    entry->texelWidth = 1.0f / static_cast<float>(w);
    entry->texelHeight = 1.0f / static_cast<float>(h);
    return id;
}

bool SizeAllowed(int32_t w, int32_t h) {
    return w > 0 && h > 0 && w <= kDeviceMaxTextureSize && h <= kDeviceMaxTextureSize;
}

}  // namespace

int32_t FontTexture_Create(int32_t w, int32_t h, const uint8_t* rgba) {
    if (!SizeAllowed(w, h)) return -1;
    DeviceTexture* texture = GR_Texture_Create(w, h, 0, 0, 6);
    if (texture != nullptr && texture->pixels != nullptr && rgba != nullptr)
        std::memcpy(texture->pixels.get(), rgba, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return TakeSlot(texture, w, h);
}

int32_t FontTexture_CreateWhiteBlank(int32_t w, int32_t h) {
    if (!SizeAllowed(w, h)) return -1;
    DeviceTexture* texture = GR_Texture_CreateBlank(w, h, kTransparentWhite);
    // The flag is a promise about later writes too: a writer that stored any other colour could
    // lose it on the device.
    if (texture != nullptr) texture->flags |= DEVICE_TEXTURE_WHITE;
    return TakeSlot(texture, w, h);
}

DeviceTexture* FontTexture_Device(int32_t id) {
    TextureEntry* entry = Texture_GetRecord(id);
    return entry != nullptr ? entry->deviceTexture : nullptr;
}

void FontTexture_Changed(DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Texture_MarkChanged(texture, x, y, w, h);
}
