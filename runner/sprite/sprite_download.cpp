#include "sprite/sprite_download.h"

#include "code/console.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "sprite/sprite_file.h"

namespace {

constexpr int32_t kPrecise = 1, kRemoveBackground = 2, kSmooth = 4, kPreload = 8;
constexpr int32_t kPlaceholderSize = 64;

SpriteLoadOptions OptionsOf(const SpriteAddRequest& r) {
    const bool remove = (r.flags & kRemoveBackground) != 0;
    return {r.frames, (r.flags & kPrecise) != 0, remove, (r.flags & kSmooth) != 0, r.xOrigin, r.yOrigin,
            !remove};
}

// Decodes the bytes into the sprite by their first bytes; a decoder that refuses them lets
// the later ones try.
bool Decode(CSprite& sprite, const uint8_t* bytes, size_t size, const SpriteLoadOptions& options) {
    const SpriteImageKind kind = SpriteImage_Kind(bytes, size);
    if (kind == SpriteImageKind::Jpeg && sprite.LoadFromJPEG(bytes, size, options)) return true;
    if (kind == SpriteImageKind::Gif && sprite.LoadFromGIF(bytes, size, options)) return true;
    return kind == SpriteImageKind::Png && sprite.LoadFromPNG(bytes, size, options);
}

}  // namespace

void Sprite_StartDownload(int32_t index, const char* url, const SpriteLoadOptions& o, bool preload,
                          bool placeholder) {
    auto* request =
        new SpriteAddRequest{index, o.frames, o.xOrigin, o.yOrigin,
                             (o.precise ? kPrecise : 0) | (o.removeBackground ? kRemoveBackground : 0) |
                                 (o.smooth ? kSmooth : 0) | (preload ? kPreload : 0)};
    Http_SetInUse();
    Http_Get(url, placeholder ? Sprite_AddWithPlaceholder : Sprite_Add, Sprite_ReleaseAddRequest, request);
}

int32_t Sprite_Add(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    const auto* request = static_cast<const SpriteAddRequest*>(userData);
    const int32_t received = record->received;
    const int32_t status = record->httpStatus;
    *map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(*map, "filename", record->url != nullptr ? record->url : "");
    AsyncEvent_MapAddReal(*map, "id", request->index);
    AsyncEvent_MapAddReal(*map, "http_status", status);
    AsyncEvent_MapAddReal(*map, "status", received > 0 ? 0 : -1);
    CSprite* sprite = Sprite_Get(request->index);
    if (status != 200 || received <= 0 || record->data == nullptr || sprite == nullptr)
        return SPRITE_IMAGE_LOADED_EVENT;
    const char* name = sprite->name;
    if (!Decode(*sprite, record->data, static_cast<size_t>(received), OptionsOf(*request)))
        DebugConsole_Printf("Failed to decode data in Sprite_Add %s\n",
                            record->url != nullptr ? record->url : "");
    sprite->name = name;
    sprite->index = request->index;
    Sprite_RefreshInstances(request->index);
    return SPRITE_IMAGE_LOADED_EVENT;
}

int32_t Sprite_AddWithPlaceholder(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    if (record->httpStatus == 200) return Sprite_Add(record, userData, map);
    Sprite_CreatePlaceholder(static_cast<const SpriteAddRequest*>(userData)->index);
    return SPRITE_IMAGE_LOADED_EVENT;
}

void Sprite_ReleaseAddRequest(HTTP_REQ_CONTEXT* record) {
    delete static_cast<SpriteAddRequest*>(record->userData);
    record->userData = nullptr;
}

SpriteAddRequest* Sprite_NewAsyncRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                         int32_t flags) {
    *index = Sprite_AddEmpty();
    return new SpriteAddRequest{*index, frames, xOrigin, yOrigin, flags};
}

int32_t Sprite_CreatePlaceholder(int32_t index) {
    const int32_t surface = GR_Surface_Create(kPlaceholderSize, kPlaceholderSize, -1, SURFACE_RGBA8UNORM);
    if (surface < 0) return -1;
    if (!GR_Surface_Set_Target(0, surface)) {
        GR_Surface_Free(surface, false);
        return -1;
    }
    const float r = kPlaceholderSize / 2.0f;
    GR_Draw_Circle(r, r, r, false);
    const std::unique_ptr<CBitmap32> bitmap =
        GR_Surface_Screenshot_Part(surface, 0, 0, kPlaceholderSize, kPlaceholderSize);
    GR_Surface_Reset_Target();
    GR_Surface_Free(surface, false);
    CSprite* sprite = Sprite_Get(index);
    if (bitmap == nullptr || sprite == nullptr) return index;
    sprite->CreateFromBitmap(*bitmap, true, true, true, false, 0, 0, false);
    return index;
}
