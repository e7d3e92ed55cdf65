#include "video/video_surface.h"

#include <cstddef>

#include "graphics_api/gr_texture.h"
#include "sprite/texture_table.h"

namespace {

constexpr int32_t kRgba8Format = 6;

int32_t TextureCreate(int32_t width, int32_t height) {
    return Texture_Create(width, height, false, 0, kRgba8Format);
}

void TextureFree(int32_t id) {
    Texture_Free(id);
}

bool TextureExists(int32_t id) {
    return Texture_GetRecord(id) != nullptr;
}

bool TextureUpload(int32_t id, const uint8_t* rgba, int32_t width, int32_t height) {
    TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr || entry->borrowed || entry->deviceTexture == nullptr) return false;
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return Graphics_CopySurface(entry->deviceTexture, width, height, rgba, length, kRgba8Format);
}

VideoSurfaceOps WithDefaults(const VideoSurfaceOps& ops) {
    VideoSurfaceOps out = ops;
    if (out.create == nullptr) out.create = TextureCreate;
    if (out.free == nullptr) out.free = TextureFree;
    if (out.exists == nullptr) out.exists = TextureExists;
    if (out.upload == nullptr) out.upload = TextureUpload;
    return out;
}

VideoSurfaceOps& Ops() {
    static VideoSurfaceOps ops = WithDefaults({});
    return ops;
}

}  // namespace

void VideoSurface_Install(const VideoSurfaceOps& ops) {
    Ops() = WithDefaults(ops);
}

const VideoSurfaceOps& VideoSurface_Ops() {
    return Ops();
}
