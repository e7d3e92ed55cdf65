/*
 * Keeps the table of surface records and makes, remakes and frees the render-target textures
 * behind them. Freeing, resizing and emptying the table all go through GR_Surface_ReleaseTexture,
 * which first takes a surface off the current targets. The application surface's id, size and
 * pending resize sit in one state beside the table, and size queries for that id read this state
 * and not the record. Freeing or resizing a single surface flushes the vertex builder first, so
 * quads already batched still find its texture.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "code/script_error.h"
#include "graphics/app_surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

namespace {

struct SurfaceTable {
    SurfaceTable() { records.reserve(128); }
    std::unordered_map<int32_t, std::unique_ptr<CSurface>> records;
    int32_t nextId = 0;
};
SurfaceTable& Table() {
    static SurfaceTable table;
    return table;
}

// The id starts as SURFACE_NONE, which is negative as an int32_t and so equals no allocated id.
// The size is kept apart from the record, so it can stand at 1 x 1 while the surface has no
// texture.
struct AppSurfaceState {
    int32_t id = SURFACE_NONE;
    int32_t width = -1;
    int32_t height = -1;
    int32_t pendingWidth = -1;
    int32_t pendingHeight = -1;
    bool pendingResize = false;
};
AppSurfaceState& App() {
    static AppSurfaceState state;
    return state;
}
bool g_depthDisabled = false;

// Takes the counter, steps over ids still in the table and leaves the counter one past the result.
// With 0 and 1 created and 0 freed, the next id is 2, so a stale 0 does not start to mean another
// surface.
int32_t AllocateId() {
    SurfaceTable& t = Table();
    int32_t id = t.nextId;
    while (GR_Surface_Exists(id)) ++id;
    t.nextId = id + 1;
    return id;
}

// The render-target texture of a surface; -1 when the device cannot make it.
int32_t MakeTexture(int32_t width, int32_t height, int32_t format) {
    if (width <= 0 || height <= 0) return -1;
    const int32_t texture = Texture_Create(width, height, true, 0, format);
    // Without a device the set-up is skipped and the texture id is still returned; with one, a
    // failed set-up frees the texture again.
    if (GR_D3D_Device() != nullptr && !SetupD3DTexture(Texture_GetDeviceTexture(texture))) {
        Texture_Free(texture);
        return -1;
    }
    return texture;
}

}  // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format) {
    SurfaceTable& t = Table();
    CSurface* record = nullptr;
    if (id < 0) {
        id = AllocateId();
        // The record lives on the heap, so the raw pointer stays good after the move into the map
        // and through a rehash.
        auto owned = std::make_unique<CSurface>();
        owned->id = id;
        owned->texture = 0;
        record = owned.get();
        t.records[id] = std::move(owned);
    } else {
        record = GR_Surface_Get(id);
        if (record == nullptr) return -1;
    }
    const int32_t texture = MakeTexture(width, height, format);
    if (texture < 0) {
        if (id == App().id) AppSurface_SetSize(1, 1);
        t.records.erase(id);
        return -1;
    }
    record->texture = texture;
    record->width = width;
    record->height = height;
    if (id == App().id) AppSurface_SetSize(width, height);
    return id;
}

CSurface* GR_Surface_ReleaseTexture(int32_t id) {
    CSurface* record = GR_Surface_Get(id);
    if (record == nullptr) return nullptr;
    // One surface may sit in several slots. A reset replaces all slots at once, so the loop stops
    // at the first match.
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot) {
        if (GR_Surface_Get_Target_Ext(slot) == id) {
            GR_Surface_Reset_Target();
            break;
        }
    }
    if (record->texture >= 0) Texture_Free(record->texture);
    return record;
}

void GR_Surface_Free(int32_t id, bool force) {
    if (!force && id == App().id) return;
    if (!GR_Surface_Exists(id)) return;
    VertexBuilder_Flush();
    GR_Surface_ReleaseTexture(id);
    Table().records.erase(id);
    if (id == App().id) App().id = SURFACE_NONE;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    // A later reset would go back to the targets saved on the stack, so the texture must not be
    // swapped while a saved or current target names this id.
    if (GR_Surface_IsInStack(id)) {
        Runtime_ErrorText(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from "
            "the "
            "surface stack.");
        return false;
    }
    VertexBuilder_Flush();
    CSurface* record = GR_Surface_ReleaseTexture(id);
    if (record == nullptr) return false;
    // The record counts as having no texture until Create fills it in. For an application surface
    // going from 640 x 480 to 1280 x 720 the size variables pass through 1 x 1, and stay there if
    // the new texture cannot be made.
    record->texture = -1;
    record->width = 0;
    if (id == App().id) AppSurface_SetSize(1, 1);
    return GR_Surface_Create(width, height, id, SURFACE_RGBA8UNORM) >= 0;
}

void GR_Surface_FreeAll() {
    SurfaceTable& t = Table();
    std::vector<int32_t> ids;
    ids.reserve(t.records.size());
    for (const auto& [id, record] : t.records) ids.push_back(id);
    for (int32_t id : ids) GR_Surface_ReleaseTexture(id);
    t.records.clear();
    App().id = SURFACE_NONE;
}

bool GR_Surface_Exists(int32_t id) {
    return GR_Surface_Get(id) != nullptr;
}

CSurface* GR_Surface_Get(int32_t id) {
    const SurfaceTable& t = Table();
    const auto it = t.records.find(id);
    return it != t.records.end() ? it->second.get() : nullptr;
}

int32_t GR_Surface_Get_Width(int32_t id) {
    if (id == App().id) return App().width;
    const CSurface* record = GR_Surface_Get(id);
    return record != nullptr ? record->width : -1;
}

int32_t GR_Surface_Get_Height(int32_t id) {
    if (id == App().id) return App().height;
    const CSurface* record = GR_Surface_Get(id);
    return record != nullptr ? record->height : -1;
}

int32_t GR_Surface_Get_Texture(int32_t id) {
    const CSurface* record = GR_Surface_Get(id);
    return record != nullptr ? record->texture : -1;
}

int32_t GR_Surface_Get_Format(int32_t id) {
    const CSurface* record = GR_Surface_Get(id);
    const DeviceTexture* texture = record != nullptr ? Texture_GetDeviceTexture(record->texture) : nullptr;
    // 0 is none of the SURFACE_ constants, so GR_Surface_Format_Name turns it into
    // "surface_unknown".
    return texture != nullptr ? texture->format : 0;
}

const char* GR_Surface_Format_Name(int32_t format) {
    switch (format) {
        case SURFACE_RGBA8UNORM:
            return "surface_rgba8unorm";
        case SURFACE_R16FLOAT:
            return "surface_r16float";
        case SURFACE_R32FLOAT:
            return "surface_r32float";
        case SURFACE_RGBA4UNORM:
            return "surface_rgba4unorm";
        case SURFACE_R8UNORM:
            return "surface_r8unorm";
        case SURFACE_RG8UNORM:
            return "surface_rg8unorm";
        case SURFACE_RGBA16FLOAT:
            return "surface_rgba16float";
        case SURFACE_RGBA32FLOAT:
            return "surface_rgba32float";
        default:
            return "surface_unknown";
    }
}

bool GR_Surface_IsValidFormat(int32_t format) {
    return format == SURFACE_RGBA8UNORM || (format >= SURFACE_R16FLOAT && format <= SURFACE_RGBA32FLOAT);
}

int32_t GR_Surface_Count() {
    return static_cast<int32_t>(Table().records.size());
}

std::vector<int32_t> GR_Surface_Ids() {
    std::vector<int32_t> ids;
    ids.reserve(Table().records.size());
    for (const auto& [id, record] : Table().records) ids.push_back(id);
    // The map yields its ids in no fixed order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void GR_Surface_SetDepthDisabled(bool disabled) {
    g_depthDisabled = disabled;
    Texture_SetSurfaceDepthBuffers(!disabled);
}

bool GR_Surface_GetDepthDisabled() {
    return g_depthDisabled;
}

int32_t AppSurface_GetId() {
    return App().id;
}

void AppSurface_SetId(int32_t id) {
    App().id = id;
}

void AppSurface_SetSize(int32_t width, int32_t height) {
    App().width = width;
    App().height = height;
}

void AppSurface_GetRecordedSize(int32_t* width, int32_t* height) {
    *width = App().width;
    *height = App().height;
}

// Holds one size only: a second request before the first is taken overwrites it.
void AppSurface_RequestResize(int32_t width, int32_t height) {
    App().pendingWidth = width;
    App().pendingHeight = height;
    App().pendingResize = true;
}

bool AppSurface_TakePendingResize(int32_t* width, int32_t* height) {
    AppSurfaceState& a = App();
    if (!a.pendingResize) return false;
    a.pendingResize = false;
    *width = a.pendingWidth;
    *height = a.pendingHeight;
    return true;
}

void GR_Surface_Reset() {
    // The stack goes first: with the targets back at -1, the releases in FreeAll match no slot and
    // do not try to pop. FreeAll leaves the id counter alone, so it is rewound here and ids start
    // at 0 again.
    SurfaceStack_Clear();
    GR_Surface_FreeAll();
    Table().nextId = 0;
    App() = AppSurfaceState{};
    AppSurface_ResetDrawRect();
    GR_Surface_SetDepthDisabled(false);
}
