/*
 * Keeps the table that maps texture ids to entries and creates entries from page bytes, encoded
 * images, raw pixels, alpha masks or blank surfaces. An id is an index into the table; most
 * creators build the device texture first and then pass it to Register, which appends a slot and
 * fills in the sizes. Lookups by id go through Texture_GetRecord, which rejects freed and
 * out-of-range ids. An entry either owns its device texture or borrows another entry's, and
 * freeing an owner first detaches its borrowers. Nothing here locks the table.
 */
#include "sprite/texture_table.h"

#include <cstring>
#include <memory>
#include <vector>

#include "graphics_api/gr_texture.h"
#include "image/bitmap32.h"
#include "sprite/texture_load.h"

namespace {
// Entries are held by pointer, so a TextureEntry* stays valid while the table grows; only clearing
// the table destroys entries.
std::vector<std::unique_ptr<TextureEntry>>& TextureSlots() {
    static std::vector<std::unique_ptr<TextureEntry>> table;
    return table;
}
// Read when a render target is created, so changing it leaves existing surfaces as they are.
bool g_surfaceDepthBuffers = true;

float Reciprocal(int32_t size) {
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

// Sizes of the entry from the device texture it now holds.
void TakeDeviceSizes(TextureEntry& entry, DeviceTexture* texture) {
    entry.deviceTexture = texture;
    entry.deviceWidth = static_cast<int16_t>(texture->width);
    entry.deviceHeight = static_cast<int16_t>(texture->height);
    // The texel size follows the device texture here, not the image: a 100 wide image in a 128
    // wide texture gets width 100 and texelWidth 1/128.
    entry.texelWidth = Reciprocal(texture->width);
    entry.texelHeight = Reciprocal(texture->height);
}

// A new id holding the texture with the given image size; the texture learns its id.
int32_t Register(DeviceTexture* texture, int32_t width, int32_t height) {
    const int32_t id = Texture_AllocSlot();
    TextureEntry& entry = *TextureSlots()[static_cast<size_t>(id)];
    texture->id = id;
    TakeDeviceSizes(entry, texture);
    entry.width = static_cast<int16_t>(width);
    entry.height = static_cast<int16_t>(height);
    return id;
}
}  // namespace

int32_t Texture_AllocSlot() {
    // Slots are never reused: a freed id a script still holds names nothing rather than
    // whichever texture would come next.
    std::vector<std::unique_ptr<TextureEntry>>& table = TextureSlots();
    table.push_back(std::make_unique<TextureEntry>());
    table.back()->inUse = true;
    return static_cast<int32_t>(table.size()) - 1;
}

// Always returns a new id, even for unreadable data, so a caller cannot detect failure by testing
// for -1. The bytes are not copied here.
int32_t Texture_CreateFromPage(const uint8_t* data, size_t size, bool scaled) {
    TextureInfo info;
    // Bytes of no known container make no device texture: the entry stays, 1 x 1.
    DeviceTexture* texture = data != nullptr ? TexturePage_CreateDecoder(data, size, &info, scaled) : nullptr;
    if (texture != nullptr) return Register(texture, info.width, info.height);
    const int32_t id = Texture_AllocSlot();
    TextureEntry& entry = *TextureSlots()[static_cast<size_t>(id)];
    entry.width = entry.height = 1;
    entry.deviceWidth = entry.deviceHeight = 1;
    entry.texelWidth = entry.texelHeight = 1.0f;
    return id;
}

int32_t Texture_CreateFromDevice(DeviceTexture* texture, int32_t width, int32_t height) {
    if (texture == nullptr) return -1;
    const int32_t id = Register(texture, width, height);
    TextureEntry& entry = *TextureSlots()[static_cast<size_t>(id)];
    // Replaces the device-based texel size set by Register with one based on the given image size.
    entry.texelWidth = Reciprocal(width);
    entry.texelHeight = Reciprocal(height);
    return id;
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* data, size_t size) {
    if (data == nullptr || width <= 0 || height <= 0) return -1;
    TextureInfo info;
    // The length alone decides: 16 x 16 with 1024 bytes is raw pixels, any other length is decoded
    // as an image file. Widening before the multiplication keeps large sizes from overflowing int.
    if (size == size_t(width) * size_t(height) * 4u)
        return Register(GR_Texture_CreateFromPixels(data, size, width, height, &info), width, height);
    // The caller's buffer may go away: the texture keeps its own copy of the encoded bytes.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::memcpy(copy.get(), data, size);
    DeviceTexture* texture = TexturePage_CreateDecoder(copy.get(), size, &info, true);
    if (texture == nullptr) return -1;
    texture->ownsPage = true;
    // Let go only once the texture owns the bytes; on the failed return above, the copy frees
    // itself.
    copy.release();
    return Register(texture, width, height);
}

int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (bitmap == nullptr || !bitmap->IsValid()) return -1;
    return Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(),
                                    reinterpret_cast<const uint8_t*>(bitmap->GetPixels()), bitmap->GetSize());
}

// Unlike Texture_CreateFromPage, a failure uses up no slot and returns -1.
int32_t Texture_CreateFromImage(const uint8_t* data, size_t size) {
    TextureInfo info;
    DeviceTexture* texture = data != nullptr ? TexturePage_CreateDecoder(data, size, &info, true) : nullptr;
    return texture != nullptr ? Register(texture, info.width, info.height) : -1;
}

int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
    if (alpha == nullptr || width <= 0 || height <= 0) return -1;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // White with the mask in the top byte: alpha 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{alpha[i]} << 24 | 0xFFFFFFu;
    const int32_t id = Register(GR_Texture_Create(width, height, 0, 0, 6), width, height);
    TextureEntry* entry = Texture_Get(id, false, true, true, true);
    // A borrowed texture is refused because copying into it would overwrite another entry's
    // pixels.
    if (entry == nullptr || entry->borrowed ||
        !Graphics_CopySurface(entry->deviceTexture, width, height,
                              reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4u, 6)) {
        Texture_Free(id);
        return -1;
    }
    return id;
}

int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget, uint32_t extraFlags,
                       int32_t format) {
    uint32_t flags = 0;
    if (renderTarget) {
        // extraFlags moves up past the low three bits, so 1 becomes 8; without renderTarget it is
        // ignored.
        flags = TEXTURE_CREATE_TARGET | extraFlags << 3;
        if (g_surfaceDepthBuffers) flags |= TEXTURE_CREATE_DEPTH;
    }
    return Register(GR_Texture_Create(width, height, 0, flags, format), width, height);
}

void Texture_SetSurfaceDepthBuffers(bool on) {
    g_surfaceDepthBuffers = on;
}

// A non-null result means only that the slot is in use; its device texture may still be null or
// borrowed.
TextureEntry* Texture_GetRecord(int32_t id) {
    std::vector<std::unique_ptr<TextureEntry>>& table = TextureSlots();
    if (id < 0 || static_cast<size_t>(id) >= table.size() || !table[static_cast<size_t>(id)]->inUse)
        return nullptr;
    return table[static_cast<size_t>(id)].get();
}

// Counts freed slots too, so it is the upper bound for ids and not the number of live textures.
int32_t Texture_GetCount() {
    return static_cast<int32_t>(TextureSlots().size());
}

void Texture_Free(int32_t id) {
    TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr) return;
    if (!entry->borrowed && entry->deviceTexture != nullptr) {
        // Entries drawing with this texture in its place must not keep a freed pointer.
        for (const std::unique_ptr<TextureEntry>& other : TextureSlots()) {
            if (other->borrowed && other->deviceTexture == entry->deviceTexture) {
                other->deviceTexture = nullptr;
                other->borrowed = false;
            }
        }
        GR_Texture_Delete(entry->deviceTexture);
        entry->deviceTexture = nullptr;
    }
    TextureLoad_GroupUnloaded(entry->group);
    // Only an entry without a page number dies here. One with a page keeps its slot and id, so a
    // later request can load it again.
    if (entry->pageNumber == -1) entry->inUse = false;
}

void Texture_FreeAll() {
    // Device textures are deleted before the entries go. Clearing the table makes ids start again
    // at 0, so old ids and entry pointers must not be kept.
    for (size_t i = 0; i < TextureSlots().size(); ++i) Texture_Free(static_cast<int32_t>(i));
    TextureSlots().clear();
}

// Drops the entries without calling GR_Texture_Delete or notifying groups, unlike Texture_FreeAll.
void Texture_FreeTable() {
    TextureSlots().clear();
}
