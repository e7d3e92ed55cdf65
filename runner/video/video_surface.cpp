/*
 * Keeps one table of image operations behind VideoSurface_Ops, with surface-backed functions in
 * the place of each member a caller leaves null. The table is built on first use and overwritten
 * in place by VideoSurface_SetOpsForTest, so a reference taken earlier sees the new functions.
 */
#include "video/video_surface.h"

#include <cstddef>

#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/texture_table.h"

namespace {

// The frame is a surface without a depth buffer, drawn with the surface built-ins.
int32_t SurfaceCreate(int32_t width, int32_t height) {
    // The depth setting is shared state, so its old value goes back after the create; otherwise
    // surfaces made later would also lack depth.
    const bool depthWasDisabled = GR_Surface_GetDepthDisabled();
    GR_Surface_SetDepthDisabled(true);
    const int32_t id = GR_Surface_Create(width, height, -1, SURFACE_RGBA8UNORM);
    GR_Surface_SetDepthDisabled(depthWasDisabled);
    return id;
}

void SurfaceFree(int32_t id) {
    GR_Surface_Free(id, true);
}

// The frame's pixels go straight into the render target (it keeps no CPU copy).
bool SurfaceUpload(int32_t id, const uint8_t* rgba, int32_t width, int32_t height) {
    if (!GR_Surface_Exists(id)) return false;
    const TextureEntry* entry = Texture_GetRecord(GR_Surface_Get_Texture(id));
    // The pixels are written as they are, so a texture of another format is refused as well as a
    // missing one.
    const DeviceTexture* texture = entry != nullptr ? entry->deviceTexture : nullptr;
    if (texture == nullptr || texture->format != SURFACE_RGBA8UNORM) return false;
    GR_Texture_WriteRect(rgba, texture, 0, 0, width, height);
    return true;
}

VideoSurfaceOps WithDefaults(const VideoSurfaceOps& ops) {
    VideoSurfaceOps out = ops;
    if (out.create == nullptr) out.create = SurfaceCreate;
    if (out.free == nullptr) out.free = SurfaceFree;
    if (out.exists == nullptr) out.exists = GR_Surface_Exists;
    if (out.upload == nullptr) out.upload = SurfaceUpload;
    return out;
}

VideoSurfaceOps& Ops() {
    static VideoSurfaceOps ops = WithDefaults({});
    return ops;
}

}  // namespace

// Nulls are filled from the surface defaults, not from the operations in use, so an empty
// VideoSurfaceOps undoes an earlier replacement.
void VideoSurface_SetOpsForTest(const VideoSurfaceOps& ops) {
    Ops() = WithDefaults(ops);
}

const VideoSurfaceOps& VideoSurface_Ops() {
    return Ops();
}
