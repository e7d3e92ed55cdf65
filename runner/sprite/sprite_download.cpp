#include "sprite/sprite_download.h"

#include <atomic>

#include "code/console.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "platform/job_worker.h"
#include "platform/memory_manager.h"
#include "sprite/sprite_file.h"

// One download's decode on a job worker. The job and the request share it, so either may
// be released first: the request with its record when the game ends during a decode, the
// job when the pool stops.
struct SpriteDownloadDecode {
    SpriteDownloadDecode(unsigned char* response, size_t length) : bytes(response), size(length) {}
    ~SpriteDownloadDecode() { MemoryManager::Free(bytes); }
    SpriteDownloadDecode(const SpriteDownloadDecode&) = delete;
    SpriteDownloadDecode& operator=(const SpriteDownloadDecode&) = delete;

    unsigned char* bytes;  // the response, taken over from its record; freed once decoded
    size_t size;
    // Written by the job before done is set; read by the main thread after it.
    std::unique_ptr<uint32_t[]> pixels;
    int32_t width = -1;
    int32_t height = -1;
    std::atomic<bool> done{false};
};

namespace {

constexpr int32_t kPrecise = 1, kRemoveBackground = 2, kSmooth = 4, kPreload = 8;
constexpr int32_t kPlaceholderSize = 64;

SpriteLoadOptions OptionsOf(const SpriteAddRequest& r) {
    const bool remove = (r.flags & kRemoveBackground) != 0;
    return {r.frames, (r.flags & kPrecise) != 0, remove, (r.flags & kSmooth) != 0, r.xOrigin, r.yOrigin,
            !remove};
}

// The job: decodes the response, lets its bytes go and marks the decode done.
void RunDecode(void* data) {
    const std::unique_ptr<std::shared_ptr<SpriteDownloadDecode>> held(
        static_cast<std::shared_ptr<SpriteDownloadDecode>*>(data));
    SpriteDownloadDecode& decode = **held;
    decode.pixels = SpriteImage_Decode(decode.bytes, decode.size, &decode.width, &decode.height);
    MemoryManager::Free(decode.bytes);
    decode.bytes = nullptr;
    decode.done.store(true, std::memory_order_release);
}

// A job queued before the pool started would wait there; once it has started, a job it
// accepts runs (the pool refuses one whose worker thread cannot start).
bool WorkersStarted() {
    return g_JobWorkerPool.Running();
}

// The dispatcher's visit of a record whose decode runs: once it is done the record is
// complete, and this same visit dispatches it.
void CompleteWhenDecoded(HTTP_REQ_CONTEXT* record) {
    const auto* request = static_cast<const SpriteAddRequest*>(record->userData);
    if (record->state != REQUEST_PREPARING || request == nullptr || request->decode == nullptr) return;
    if (request->decode->done.load(std::memory_order_acquire)) record->state = REQUEST_COMPLETE;
}

// The transfer's end: an image answered is handed to a job worker with the response bytes
// (the record keeps none). False, the record completing at once and decoding there, for an
// answer that is no image to decode or when no worker can take the job.
bool StartDecode(HTTP_REQ_CONTEXT_WIN32* record) {
    auto* request = static_cast<SpriteAddRequest*>(record->userData);
    const int32_t received = record->received;
    if (request == nullptr || record->httpStatus != 200 || received <= 0 || record->data == nullptr ||
        !WorkersStarted())
        return false;
    auto decode = std::make_shared<SpriteDownloadDecode>(record->data, static_cast<size_t>(received));
    record->data = nullptr;  // before the job can run: it frees the bytes
    record->capacity = 0;
    auto job = std::make_unique<std::shared_ptr<SpriteDownloadDecode>>(decode);
    if (g_JobWorkerPool.Submit(RunDecode, 0, job.get()) < 0) {
        record->data = decode->bytes;
        record->capacity = received;
        decode->bytes = nullptr;
        return false;
    }
    (void)job.release();  // the job owns its share now
    request->decode = std::move(decode);
    record->onPass = CompleteWhenDecoded;
    return true;
}

// The pixels of the response: the job's when it decoded them, else decoded here.
std::unique_ptr<uint32_t[]> TakePixels(HTTP_REQ_CONTEXT* record, SpriteAddRequest& request, int32_t* width,
                                       int32_t* height) {
    if (request.decode != nullptr) {
        SpriteDownloadDecode& decode = *request.decode;
        *width = decode.width;
        *height = decode.height;
        return std::move(decode.pixels);
    }
    if (record->data == nullptr) return nullptr;
    return SpriteImage_Decode(record->data, static_cast<size_t>(record->received), width, height);
}

}  // namespace

void Sprite_StartDownload(int32_t index, const char* url, const SpriteLoadOptions& o, bool preload,
                          bool placeholder) {
    auto* request =
        new SpriteAddRequest{index, o.frames, o.xOrigin, o.yOrigin,
                             (o.precise ? kPrecise : 0) | (o.removeBackground ? kRemoveBackground : 0) |
                                 (o.smooth ? kSmooth : 0) | (preload ? kPreload : 0)};
    Http_SetInUse();
    Http_Get(url, placeholder ? Sprite_AddWithPlaceholder : Sprite_Add, Sprite_ReleaseAddRequest, request,
             StartDecode);
}

int32_t Sprite_Add(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    auto* request = static_cast<SpriteAddRequest*>(userData);
    const int32_t received = record->received;
    const int32_t status = record->httpStatus;
    *map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(*map, "filename", record->url != nullptr ? record->url : "");
    AsyncEvent_MapAddReal(*map, "id", request->index);
    AsyncEvent_MapAddReal(*map, "http_status", status);
    AsyncEvent_MapAddReal(*map, "status", received > 0 ? 0 : -1);
    CSprite* sprite = Sprite_Get(request->index);
    if (status != 200 || received <= 0 || sprite == nullptr) return SPRITE_IMAGE_LOADED_EVENT;
    if (record->data == nullptr && request->decode == nullptr) return SPRITE_IMAGE_LOADED_EVENT;
    int32_t width = -1, height = -1;
    const std::unique_ptr<uint32_t[]> pixels = TakePixels(record, *request, &width, &height);
    const char* name = sprite->name;
    const SpriteLoadOptions o = OptionsOf(*request);
    if (pixels == nullptr)
        DebugConsole_Printf("Failed to decode data in Sprite_Add %s\n",
                            record->url != nullptr ? record->url : "");
    else
        sprite->LoadFromPixels(pixels.get(), width, height, o.frames, o.precise, o.removeBackground, o.smooth,
                               o.xOrigin, o.yOrigin, o.keepAlpha);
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
