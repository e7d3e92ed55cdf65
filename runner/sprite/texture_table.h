// The texture table: every image the runner can draw is addressed by a texture id, the
// index of a TextureEntry in one process-wide table. Texture pages of the data file get
// their entries when the TXTR chunk is read; surfaces, font pages, run-time frames and
// built-in images get theirs at run time.
//
// Drawing code asks for a texture with Texture_Get, which loads it on demand through the
// texture-group load manager (TextureLoadHooks) and, while it is not loaded, lends it the
// device texture of a fallback (borrowed, never freed through the borrower).
//
// Main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// A device texture (graphics_api/device_texture.h), owned by its entry unless borrowed.
struct DeviceTexture;
class CBitmap32;

// A rectangle of a texture page as the data file's texture-page list stores it (22 bytes,
// little-endian), used in place in the loaded data file. The stored (cropped) pixels are
// the source rectangle; they are drawn at (targetX, targetY) inside a frame of
// boundingWidth x boundingHeight.
struct [[gnu::packed]] TexturePageEntry {
    int16_t sourceX;
    int16_t sourceY;
    int16_t sourceWidth;
    int16_t sourceHeight;
    int16_t targetX;
    int16_t targetY;
    int16_t targetWidth;
    int16_t targetHeight;
    int16_t boundingWidth;
    int16_t boundingHeight;
    int16_t texturePage;  // in the file the page index; once loaded, that page's texture id
};
static_assert(sizeof(TexturePageEntry) == 22 && alignof(TexturePageEntry) == 1);
static_assert(std::endian::native == std::endian::little, "page entries are read in place");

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

// What the table asks of the texture-group load manager. A null member takes the default
// that holds while no manager is installed: automatic mode, every group loaded at start
// (load type 0), no default sprite, and load requests that do nothing.
struct TextureLoadHooks {
    bool (*isAutomatic)() = nullptr;
    // 1 for a group loaded from page files on demand, 0 for one loaded at start, -1 for
    // no such group.
    int32_t (*groupLoadType)(int32_t group) = nullptr;
    bool (*groupLoaded)(int32_t group) = nullptr;
    // Asks for a group or a texture (the manager skips one already pending); a synchronous
    // request is done when the call returns.
    void (*requestGroup)(int32_t group, bool synchronous) = nullptr;
    void (*requestTexture)(int32_t id, bool synchronous) = nullptr;
    // The texture id of the default sprite's first frame, or -1.
    int32_t (*defaultSpriteTexture)() = nullptr;
    // A texture of the group was freed: the group is no longer loaded.
    void (*groupUnloaded)(int32_t group) = nullptr;
    // A texture of the group gained or lost its device objects.
    void (*groupTouched)(int32_t group) = nullptr;
};
// Installs the manager's hooks (null: the defaults above).
void Texture_SetLoadHooks(const TextureLoadHooks* hooks);
const TextureLoadHooks& Texture_GetLoadHooks();

// ---- Table and records ----------------------------------------------------------------

// A new texture id, its slot marked in use: always a new slot at the end (group -1, page
// number -1); freed slots are never handed out again.
int32_t Texture_AllocSlot();
// The texture of a data-file page. With page bytes (borrowed, they must outlive the
// texture) a pending device texture sized from the page's header; without (a page in its
// own file) a 1 x 1 entry with no device texture. Page number -1 until the reader stores it.
int32_t Texture_CreateFromPage(const uint8_t* data, size_t size, bool scaled);
// Registers an existing device texture, which the entry then owns.
int32_t Texture_CreateFromDevice(DeviceTexture* texture, int32_t width, int32_t height);
// width x height 32-bit RGBA pixels when size is width x height x 4, else an encoded image
// (copied); -1 when it is neither.
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* data, size_t size);
// The bitmap's pixels as a texture; -1 for no bitmap or an invalid one.
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
// An encoded image (PNG or a page format), borrowed: the bytes must outlive the texture.
// Sized from the image; -1 for bytes of no known format.
int32_t Texture_CreateFromImage(const uint8_t* data, size_t size);
// width x height white pixels whose alpha is the byte array (row by row); -1 on failure.
int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
// A texture made on the device: an ordinary one, or a render target (with a depth buffer
// while surface depth buffers are on) with extra creation flags. The entry keeps the
// requested size; device size and texel sizes are those of the texture actually made.
int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget, uint32_t extraFlags, int32_t format);
// Whether render targets made by Texture_Create get a depth buffer (on by default).
void Texture_SetSurfaceDepthBuffers(bool on);

// The entry of id, or null for an id out of range or a slot not in use. Never loads.
TextureEntry* Texture_GetRecord(int32_t id);
// Slots in the table.
int32_t Texture_GetCount();
// Releases the entry's own device texture (a borrowed one stays; entries that borrowed
// it lose it), marks its group not loaded, and frees a run-time texture's slot (a
// data-file texture keeps its slot and can be loaded again).
void Texture_Free(int32_t id);
// Shutdown: Texture_Free for every slot, then the table is emptied.
void Texture_FreeAll();
// Empties the table without touching device textures (a new device was started).
void Texture_FreeTable();

// ---- Loading on demand ----------------------------------------------------------------

// Whether the texture can be drawn now (it has a device texture of its own); if not, the
// load manager is asked for it. Returns ready, or reportTrue. False for an id not in use.
bool Texture_EnsureLoaded(int32_t id, bool reportTrue, bool force, bool synchronous, bool byGroup);
// The entry to draw id with: loaded on demand, else lent a fallback's device texture (the
// default sprite's, then the embedded fallback image's); null when nothing can be drawn.
// Most callers pass (id, false, false, false, true).
TextureEntry* Texture_Get(int32_t id, bool reportTrue, bool force, bool synchronous, bool byGroup);
// The texture's own device texture (null when missing or borrowed).
DeviceTexture* Texture_GetDeviceTexture(int32_t id);
// The fraction of the device texture the image covers (1 without an entry).
float Texture_GetUVWidth(int32_t id);
float Texture_GetUVHeight(int32_t id);
// Loads the texture ahead of its first draw.
void Texture_Prefetch(int32_t id);
// The device has no priority: only fetches the entry.
void Texture_SetPriority(int32_t id, int32_t priority);
// Releases the device objects of every device texture (device reset, window resize);
// without force, textures marked keep stay.
void Texture_UnbindAll(bool force);
// Whether surfaces of the format can be made.
bool Texture_IsSurfaceFormatSupported(int32_t format);
// Tells the load manager that the texture's device objects changed.
void Texture_TouchGroup(int32_t id);
