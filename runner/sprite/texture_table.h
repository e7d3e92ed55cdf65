// The texture table: every image the runner can draw is addressed by a texture id, the
// index of a TextureEntry in one process-wide table. Texture pages of the data file get
// their entries here when the TXTR chunk is read: a page inside the data file gets a
// device texture waiting to be decoded at its first draw, sized from the page's header; a
// page kept in its own file has none, and its sizes are those the data file gives.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// A device texture (graphics_api/device_texture.h), owned by its entry unless borrowed.
struct DeviceTexture;

struct TextureEntry {
    DeviceTexture* deviceTexture = nullptr;  // null while the page is not loaded
    int16_t width = 0;                       // image size in pixels
    int16_t height = 0;
    float texelWidth = 0.0f;  // 1 / device width: pixel to texture coordinate
    float texelHeight = 0.0f;
    int16_t deviceWidth = 0;  // size of the device texture
    int16_t deviceHeight = 0;
    int32_t mipLevels = 0;     // the TXTR word kept with a page
    int32_t pageNumber = -1;   // TXTR index; -1 for textures made at run time
    int32_t indexInGroup = 0;  // number of this page inside its texture group
    int32_t group = -1;        // texture group index, -1 for none
    int32_t loadError = 0;     // -1 when the page file is missing or cannot be decoded
    bool inUse = false;        // the slot holds a live texture
    bool borrowed = false;     // the device texture belongs to another texture
    bool engineGroup = false;  // the texture's group is one of the engine's own
};

// A new texture id, its slot marked in use: the first slot not in use (its entry cleared
// to group -1, page number -1), else a new slot at the end.
int32_t Texture_AllocSlot();
// The texture of a data-file page (the TXTR reader's Texture_CreateFromImage): an entry in
// use, page number -1 until the reader stores it. Pages are not decoded yet, so the entry
// is the 1 x 1 entry of a page without device texture whether data is given or not.
int32_t Texture_CreateFromPage(const uint8_t* data, size_t size, bool scaled);
// The entry of id, or null for an id out of range or a slot not in use.
TextureEntry* Texture_GetRecord(int32_t id);
// Slots in the table.
int32_t Texture_GetCount();
// Marks a run-time texture's slot free (a data-file texture keeps its slot).
void Texture_Free(int32_t id);
// Releases every entry and empties the table (shutdown, device start).
void Texture_FreeAll();
