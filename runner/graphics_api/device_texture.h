// The renderer's texture record: format, size, the CPU copy of its pixels or the encoded
// page bytes it is decoded from, and the device texture made from them on first use.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gpu.h"

// Mip modes of preparing a texture: none asked, off, on, or as the texture allows.
constexpr int32_t MIP_MODE_ANY = -1;
constexpr int32_t MIP_MODE_OFF = 0;
constexpr int32_t MIP_MODE_ON = 1;
constexpr int32_t MIP_MODE_ALLOWED = 2;

// Flags of a device texture.
constexpr uint32_t DEVICE_TEXTURE_UNSCALED = 0x2;    // a page the decoder must not scale
constexpr uint32_t DEVICE_TEXTURE_MIPMAPS = 0x10;    // mipmaps allowed
constexpr uint32_t DEVICE_TEXTURE_KEEP = 0x100;      // kept by non-forced flushes
constexpr uint32_t DEVICE_TEXTURE_DEPTH = 0x200;     // render target with a depth buffer
constexpr uint32_t DEVICE_TEXTURE_TARGET = 0x10000;  // render target (no CPU copy)
// An 8-bit RGBA texture whose every texel its owner writes is white, only alpha varying (a
// glyph cache): the device may keep the alpha alone (GpuTextureFormat::WhiteA8). Any write
// of pixels from elsewhere (Graphics_CopySurface) takes the flag off.
constexpr uint32_t DEVICE_TEXTURE_WHITE = 0x20000;

// Creation flags of GR_Texture_Create.
constexpr uint32_t TEXTURE_CREATE_TARGET = 0x2;
constexpr uint32_t TEXTURE_CREATE_DEPTH = 0x4;
constexpr uint32_t TEXTURE_CREATE_MIPMAPS = 0x20;
constexpr uint32_t TEXTURE_CREATE_KEEP = 0x40;

// The largest side of a texture the device makes.
constexpr int32_t kDeviceMaxTextureSize = 16384;

// Frees a CPU copy: with delete[], or for one made of fresh zero pages (mappedBytes of them,
// GR_Texture_CreateBlank) by giving the pages back.
struct CpuPixelsFree {
    size_t mappedBytes = 0;
    void operator()(uint8_t* pixels) const;
};
using CpuPixels = std::unique_ptr<uint8_t[], CpuPixelsFree>;

struct DeviceTexture {
    int32_t format = 6;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLimit = 0;
    int32_t id = -1;
    uint32_t flags = 0;
    // The device texture (0 until first needed). Made lazily by binding a const record, so
    // it is a cache of the record rather than part of its value.
    mutable GpuHandle handle = 0;
    mutable bool deviceHasMips = false;  // the device texture has a mip chain
    mutable bool multisampled = false;   // a render target drawn through a multisampled twin
    mutable bool needsResolve = false;   // the twin was drawn into since the last resolve
    // A decoded page's bytes charged against the pages' budget while it is on the device,
    // and whether the budget has refused it (said once, not at every bind).
    mutable size_t budgetBytes = 0;
    mutable bool budgetRefused = false;
    // The centre of an opaque white texel of the device texture, in texture coordinates
    // (negative while none is known), and whether its eight neighbours are opaque white too,
    // so that filtered sampling there gives white as well. Learnt when the device texture is
    // made from pixels, forgotten when it goes or is written into: a fill in white can then
    // join a batch of this texture by sampling there.
    mutable float whiteU = -1.0f, whiteV = -1.0f;
    mutable bool whiteFiltered = false;
    // The rectangle [changedX0, changedX1) x [changedY0, changedY1) of the CPU copy written
    // since the device texture took its pixels (empty while changedX0 >= changedX1). It is
    // written into the device texture before the texture is next used (texture_changes.h),
    // so that a small change costs a sub-rectangle update, not a new device texture.
    mutable int32_t changedX0 = 0, changedY0 = 0, changedX1 = 0, changedY1 = 0;
    // CPU copy: width x height pixels of the format's size (ordinary textures).
    CpuPixels pixels;
    // A CPU copy made blank (GR_Texture_CreateBlank): each row marked here still holds
    // blankFill (8-bit RGBA) in value only, its memory never written, so a large texture of
    // which only a few rows get pixels costs those rows alone. Every write and every read of
    // rows goes through GR_Texture_FillRows first, which gives them their fill (a read of the
    // whole copy when the device texture is made sends the fill from elsewhere instead).
    // Empty: every row holds its pixels. Giving a row its fill changes no value: mutable.
    mutable std::vector<bool> blankRows;
    uint32_t blankFill = 0;
    // Encoded page bytes when pending (borrowed from the data file or the built-in images
    // unless ownsPage).
    const uint8_t* page = nullptr;
    size_t pageSize = 0;
    bool ownsPage = false;
    // Frees an owned page made by another allocator (page files read through the file
    // layer); null: the page was made with new[].
    void (*releasePage)(const uint8_t* page) = nullptr;
};

// Stages and render-target levels.
constexpr int32_t kTextureStages = 8;
constexpr int32_t kRenderTargetSlots = 4;
constexpr int32_t kRenderTargetLevels = 9;

// Binds a texture (null = none) to a stage and tells the state layer; a texture without
// device objects gets them first (a page is decoded then), and one whose device objects
// cannot be made binds as none. Without force: the texture already bound is not bound
// again, and inside a pushed render-target level a texture that is one of the level's
// targets is refused with a console line.
void GR_D3D_BindTexture(int32_t stage, const DeviceTexture* texture, bool force);
// GR_D3D_BindTexture without force (what drawing uses).
void GR_D3D_SetTexture(int32_t stage, const DeviceTexture* texture);
// The texture bound to a stage (null for none or a stage out of range).
const DeviceTexture* GR_D3D_GetStageTexture(int32_t stage);
// Empties every stage.
void GR_D3D_UnbindAllTextures();
// Binds so far this frame; the count restarts at 0.
int32_t GR_D3D_TakeTextureBinds();

// Render targets: a stack of levels 0..8, each with four colour slots and a depth source
// (slot 0's texture). Every filled slot is drawn into at once (pixel-shader output n into
// slot n), all with the depth source's depth buffer.
// Stores the texture in a slot of the current level (null empties it) and binds the level;
// false for a slot out of range.
bool GR_D3D_SetRenderTarget(int32_t slot, const DeviceTexture* texture);
// Slot 0 (null = the back buffer).
void GR_D3D_SetRenderTarget(const DeviceTexture* texture);
// A new level, a copy of the current one; false when level 8 is current.
bool GR_D3D_PushRenderTargets();
// Back to the level below (level 0 stays) and binds it.
bool GR_D3D_PopRenderTargets();
// Binds the current level: its filled slots (their device objects made first, unbound from
// any stage) with the depth source's depth buffer, or the back buffer when nothing is set.
void GR_D3D_ApplyRenderTargets();
// The current level.
int32_t GR_D3D_GetRenderTargetLevel();
// True when the texture is a colour target of any level.
bool GR_D3D_IsRenderTarget(const DeviceTexture* texture);
// Takes the texture out of every slot, depth source and stage (before it loses its device
// objects).
void GR_D3D_ForgetTexture(const DeviceTexture* texture);
// The current render target (slot 0 of the current level, null = the back buffer), a slot
// of the current level, the level's depth source, and the size drawn into (the first filled
// slot's, else the back buffer's).
const DeviceTexture* GR_D3D_GetRenderTarget();
const DeviceTexture* GR_D3D_GetRenderTarget(int32_t slot);
const DeviceTexture* GR_D3D_GetDepthSource();
void GR_D3D_RenderTargetSize(int32_t* w, int32_t* h);

// The largest texture side the device makes: its own limit, at most kDeviceMaxTextureSize
// (that limit without a device).
int32_t GR_D3D_MaxTextureSize();
