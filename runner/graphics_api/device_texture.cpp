/*
 * Mirrors what the device has bound, one texture for each stage and a stack of render-target
 * levels, and passes each change on to it. Binding prepares a texture before its handle reaches
 * the device; target changes edit the current level, and GR_D3D_ApplyRenderTargets then binds that
 * level as a whole. The two halves meet over textures that are both sampled and drawn into: an
 * unforced bind refuses a target of a pushed level, and applying a level empties the stages that
 * hold its targets. The records are borrowed pointers, so GR_D3D_ForgetTexture must run before one
 * goes away.
 */
#include "graphics_api/device_texture.h"

#include <algorithm>

#include "code/console.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/texture_changes.h"
#include "graphics_api/vertex_builder.h"
#include "host/memory_pages.h"

namespace {
struct TargetLevel {
    const DeviceTexture* slots[kRenderTargetSlots] = {};
    const DeviceTexture* depth = nullptr;
};
// Entries above g_level are left over from popped levels. The next push overwrites them with a
// copy of the level below.
TargetLevel g_levels[kRenderTargetLevels];
int32_t g_level = 0;
const DeviceTexture* g_stages[kTextureStages] = {};
int32_t g_binds = 0;

// Whether a pushed level draws into the texture, with the console line refusing it.
const char* TargetConflict(const DeviceTexture* texture) {
    if (g_level == 0 || texture == nullptr) return nullptr;
    const TargetLevel& level = g_levels[g_level];
    for (const DeviceTexture* slot : level.slots)
        if (slot == texture) return "Trying to set texture that is also bound as surface - bailing...\n";
    if (level.depth == texture)
        return "Trying to set texture that is also bound as depth buffer - bailing...\n";
    return nullptr;
}

// The record, the device and the state layer change together. If g_stages kept the old pointer,
// the early return in GR_D3D_BindTexture would skip a bind the device needs.
void BindNone(GpuDevice* device, int32_t stage) {
    g_stages[stage] = nullptr;
    device->SetTexture(stage, 0);
    D3DStateManager_SetStageTexture(stage, false);
}
}  // namespace

void CpuPixelsFree::operator()(uint8_t* pixels) const {
    // The two kinds of memory come from different allocators, so the size stored with the deleter
    // decides which one gets the pixels back.
    if (mappedBytes != 0) {
        Host_UnmapZeroedPages(pixels, mappedBytes);
    } else {
        delete[] pixels;
    }
}

void GR_D3D_BindTexture(int32_t stage, const DeviceTexture* texture, bool force) {
    if (stage < 0 || stage >= kTextureStages) return;
    if (!force) {
        // A bound texture with a change its device texture lacks is prepared again, which
        // writes the change in.
        if (texture != nullptr && texture == g_stages[stage] && texture->handle != 0 &&
            !GR_Texture_HasPendingChange(texture))
            return;
        // A refusal leaves the stage's previous texture in place; it does not empty the stage.
        if (const char* conflict = TargetConflict(texture)) {
            DebugConsole_Printf("%s", conflict);
            return;
        }
    }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    // Skipped and refused binds have returned by now and are not counted, but one that ends up as
    // none below is.
    ++g_binds;
    const int32_t mipMode =
        RenderStateCache::GetCommittedSamplerState(RenderState_Cache(), stage, SS_mipenable);
    if (texture == nullptr || !GR_Texture_Prepare(texture, true, mipMode)) {
        BindNone(device, stage);
        return;
    }
    g_stages[stage] = texture;
    device->SetTexture(stage, texture->handle);
    D3DStateManager_SetStageTexture(stage, true);
}

void GR_D3D_SetTexture(int32_t stage, const DeviceTexture* texture) {
    GR_D3D_BindTexture(stage, texture, false);
}

const DeviceTexture* GR_D3D_GetStageTexture(int32_t stage) {
    return stage >= 0 && stage < kTextureStages ? g_stages[stage] : nullptr;
}

void GR_D3D_UnbindAllTextures() {
    // With a device present, this adds eight to the bind count.
    for (int32_t stage = 0; stage < kTextureStages; ++stage) GR_D3D_BindTexture(stage, nullptr, true);
}

int32_t GR_D3D_TakeTextureBinds() {
    const int32_t binds = g_binds;
    g_binds = 0;
    return binds;
}

bool GR_D3D_SetRenderTarget(int32_t slot, const DeviceTexture* texture) {
    // Vertices still batched belong to the old target, so they are drawn before the level changes.
    VertexBuilder_Flush();
    if (slot < 0 || slot >= kRenderTargetSlots) return false;
    TargetLevel& level = g_levels[g_level];
    level.slots[slot] = texture;
    // Depth follows slot 0 alone: emptying slot 0 drops the depth source even while slots 1 to 3
    // stay filled.
    if (slot == 0) level.depth = texture;
    GR_D3D_ApplyRenderTargets();
    return true;
}

void GR_D3D_SetRenderTarget(const DeviceTexture* texture) {
    GR_D3D_SetRenderTarget(0, texture);
}

bool GR_D3D_PushRenderTargets() {
    // From level 0, eight pushes succeed and a ninth is refused with nothing changed, so a caller
    // should pop only after a push that returned true.
    if (g_level == kRenderTargetLevels - 1) return false;
    // The new level equals the old one, so nothing has to be flushed or bound here.
    g_levels[g_level + 1] = g_levels[g_level];
    ++g_level;
    return true;
}

bool GR_D3D_PopRenderTargets() {
    VertexBuilder_Flush();
    // At level 0 the pop still flushes and binds the level again, and reports true.
    if (g_level > 0) --g_level;
    GR_D3D_ApplyRenderTargets();
    return true;
}

void GR_D3D_ApplyRenderTargets() {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    const TargetLevel& level = g_levels[g_level];
    GpuHandle colours[kRenderTargetSlots] = {};
    for (int32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
        const DeviceTexture* target = level.slots[slot];
        if (target == nullptr) continue;
        SetupD3DTexture(target);
        // Set as soon as the target is bound, without waiting for a draw.
        if (target->multisampled) target->needsResolve = true;
        // A texture is never sampled while it is drawn into.
        for (int32_t stage = 0; stage < kTextureStages; ++stage)
            if (g_stages[stage] == target) BindNone(device, stage);
        // Read after SetupD3DTexture, because the handle may be 0 until then.
        colours[slot] = target->handle;
    }
    // The depth source's depth buffer (none when it was made without one).
    GpuHandle depth = 0;
    if (level.depth != nullptr && SetupD3DTexture(level.depth)) depth = level.depth->handle;
    device->SetRenderTargets(colours, kRenderTargetSlots, depth);
}

int32_t GR_D3D_GetRenderTargetLevel() {
    return g_level;
}

bool GR_D3D_IsRenderTarget(const DeviceTexture* texture) {
    if (texture == nullptr) return false;
    // Lower levels count too, since a pop makes them the current target again. The depth source is
    // not looked at.
    for (int32_t i = 0; i <= g_level; ++i)
        if (std::find(std::begin(g_levels[i].slots), std::end(g_levels[i].slots), texture) !=
            std::end(g_levels[i].slots))
            return true;
    return false;
}

void GR_D3D_ForgetTexture(const DeviceTexture* texture) {
    if (texture == nullptr) return;
    // Goes through all nine levels, not just those up to the current one, so that no entry keeps a
    // pointer to the record.
    for (TargetLevel& level : g_levels) {
        for (const DeviceTexture*& slot : level.slots)
            if (slot == texture) slot = nullptr;
        if (level.depth == texture) level.depth = nullptr;
    }
    GpuDevice* device = GR_D3D_Device();
    for (int32_t stage = 0; stage < kTextureStages; ++stage) {
        if (g_stages[stage] != texture) continue;
        if (device != nullptr) {
            BindNone(device, stage);
        } else {
            g_stages[stage] = nullptr;
        }
    }
}

const DeviceTexture* GR_D3D_GetRenderTarget() {
    return g_levels[g_level].slots[0];
}

const DeviceTexture* GR_D3D_GetRenderTarget(int32_t slot) {
    return slot >= 0 && slot < kRenderTargetSlots ? g_levels[g_level].slots[slot] : nullptr;
}

const DeviceTexture* GR_D3D_GetDepthSource() {
    return g_levels[g_level].depth;
}

void GR_D3D_RenderTargetSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    const TargetLevel& level = g_levels[g_level];
    // With slots {null, 256x128, null, null} the size is 256x128. With no slot filled and no
    // device it stays 0x0.
    const DeviceTexture* const* first =
        std::find_if(std::begin(level.slots), std::end(level.slots), [](const DeviceTexture* t) { return t != nullptr; });
    if (first != std::end(level.slots)) {
        const DeviceTexture* target = *first;
        *w = target->width;
        *h = target->height;
    } else if (GpuDevice* device = GR_D3D_Device()) {
        device->BackBufferSize(w, h);
    }
}

int32_t GR_D3D_MaxTextureSize() {
    GpuDevice* device = GR_D3D_Device();
    // A device limit of 32768 gives 16384, and one of 8192 stays 8192.
    return device != nullptr ? std::min(device->MaxTextureSize(), kDeviceMaxTextureSize)
                             : kDeviceMaxTextureSize;
}
