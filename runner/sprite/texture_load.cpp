/*
 * Decides whether a texture can be used now, asks for missing ones through the installed hooks,
 * and lends a fallback image when that fails. Texture_Get builds on Texture_EnsureLoaded, and the
 * device texture and UV queries build on Texture_Get. Without hooks nothing can be requested, so
 * only textures already present are ready. A borrowed device texture stays the lender's, so test
 * the borrowed flag before acting on one.
 */
#include "sprite/texture_load.h"

#include "code/console.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "platform/installed_services.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_table.h"

namespace {
TextureLoadHooks g_hooks;

bool IsAutomatic() {
    return g_hooks.isAutomatic == nullptr || g_hooks.isAutomatic();
}
// Without the hook the answer is 0, which sends Texture_EnsureLoaded down its single-texture path.
int32_t GroupLoadType(int32_t group) {
    return g_hooks.groupLoadType != nullptr ? g_hooks.groupLoadType(group) : 0;
}
// A borrowed image does not count, so the entry's own texture keeps being asked for.
bool Ready(const TextureEntry& entry) {
    return entry.deviceTexture != nullptr && !entry.borrowed;
}

// Lends entry the device texture of the fallback texture when that one can be loaded and
// owns its device texture.
bool Borrow(TextureEntry* entry, int32_t fallback, bool reportTrue) {
    // Forced and not by group: the fallback loads alone, even with automatic loading off. As
    // reportTrue can give true for a texture that is not there yet, the lender is checked again
    // below.
    if (!Texture_EnsureLoaded(fallback, reportTrue, true, false, false)) return false;
    const TextureEntry* lender = Texture_GetRecord(fallback);
    if (lender == nullptr || !Ready(*lender)) return false;
    entry->deviceTexture = lender->deviceTexture;
    entry->borrowed = true;
    return true;
}
}  // namespace

void Texture_SetLoadHooks(const TextureLoadHooks* hooks) {
    InstalledServices_Note(__func__);
    g_hooks = hooks != nullptr ? *hooks : TextureLoadHooks{};
}

const TextureLoadHooks& Texture_GetLoadHooks() {
    return g_hooks;
}

void TextureLoad_GroupUnloaded(int32_t group) {
    if (g_hooks.groupUnloaded != nullptr) g_hooks.groupUnloaded(group);
}

// True means usable, or merely requested when reportTrue is set. An unknown id gives false either
// way.
bool Texture_EnsureLoaded(int32_t id, bool reportTrue, bool force, bool synchronous, bool byGroup) {
    TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr) return false;
    // With automatic loading off, only forced calls and engine groups may start a request.
    if (!force && !entry->engineGroup && !IsAutomatic()) return Ready(*entry) || reportTrue;
    if (byGroup && GroupLoadType(entry->group) == 1) {
        // The group's flag answers for all its textures; the entry itself is not looked at.
        if (g_hooks.groupLoaded != nullptr && g_hooks.groupLoaded(entry->group)) return true;
        if (g_hooks.requestGroup != nullptr) g_hooks.requestGroup(entry->group, synchronous);
    } else {
        if (Ready(*entry)) return true;
        if (g_hooks.requestTexture != nullptr) g_hooks.requestTexture(id, synchronous);
    }
    // A request may have grown the table; the entry blocks themselves never move.
    entry = Texture_GetRecord(id);
    return (entry != nullptr && Ready(*entry)) || reportTrue;
}

// With reportTrue the entry may come back without a device texture, so callers must check for
// null.
TextureEntry* Texture_Get(int32_t id, bool reportTrue, bool force, bool synchronous, bool byGroup) {
    TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr) return nullptr;
    if (Texture_EnsureLoaded(id, reportTrue, force, synchronous, byGroup)) return entry;
    if (Ready(*entry)) {
        DebugConsole_Printf("State error for texture %d\n", id);
        return entry;
    }
    // When the default sprite's texture is this very entry, it is not ready and so cannot lend to
    // itself; the embedded image is tried next.
    const int32_t sprite = g_hooks.defaultSpriteTexture != nullptr ? g_hooks.defaultSpriteTexture() : -1;
    if (sprite >= 0 && Borrow(entry, sprite, true)) return entry;
    const EmbeddedImage* image = EmbeddedImages_GetFallback();
    if (image != nullptr && image->entry != nullptr && Borrow(entry, image->entry->texturePage, false))
        return entry;
    return nullptr;
}

DeviceTexture* Texture_GetDeviceTexture(int32_t id) {
    const TextureEntry* entry = Texture_Get(id, false, false, false, true);
    return entry != nullptr && !entry->borrowed ? entry->deviceTexture : nullptr;
}

// A width of 100 with a texel width of 1/128 gives 0.78125. An entry showing a borrowed image
// still answers with its own size.
float Texture_GetUVWidth(int32_t id) {
    const TextureEntry* entry = Texture_Get(id, false, false, false, true);
    return entry != nullptr ? static_cast<float>(entry->width) * entry->texelWidth : 1.0f;
}

float Texture_GetUVHeight(int32_t id) {
    const TextureEntry* entry = Texture_Get(id, false, false, false, true);
    return entry != nullptr ? static_cast<float>(entry->height) * entry->texelHeight : 1.0f;
}

void Texture_Prefetch(int32_t id) {
    // This device has no preload step: loading the texture is all there is to do.
    if (Texture_EnsureLoaded(id, false, false, false, true)) Texture_Get(id, false, true, false, true);
}

// The priority value is ignored; the call only triggers the load.
void Texture_SetPriority(int32_t id, int32_t) {
    Texture_Get(id, false, false, false, true);
}

void Texture_TouchGroup(int32_t id) {
    const TextureEntry* entry = Texture_GetRecord(id);
    if (entry != nullptr && g_hooks.groupTouched != nullptr) g_hooks.groupTouched(entry->group);
}

void Texture_UnbindAll(bool force) {
    GR_Texture_FlushAll(force);
}

bool Texture_IsSurfaceFormatSupported(int32_t format) {
    return GR_Texture_FormatSupported(format);
}
