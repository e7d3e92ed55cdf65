// The two request state machines of the texture load manager. Every step runs on the main
// thread; an asynchronous step that hands work to a job worker sets the waiting state
// first and returns, and the worker's callback moves the request on under the mutex.
#include <cstdint>

#include "code/console.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "image/page_decode_job.h"
#include "image/texture_page_format.h"
#include "platform/job_worker.h"
#include "platform/memory_manager.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"

namespace {
// The id itself is stored in the pointer value (id 7 becomes address 7), never a pointer to the
// request, so a callback that arrives after its request was deleted has nothing dangling to
// follow. It must not be dereferenced.
void* ContextOf(int32_t requestId) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(requestId));
}
int32_t RequestIdOf(void* context) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(context));
}

// Runs when the read completes and passes on only the id, so the manager can look the request up
// again and drop the result if it is gone.
void OnRead(LoadSaveBlock data, int32_t size, void* context) {
    TextureLoadManager::Get().OnFileRead(std::move(data), size, RequestIdOf(context));
}
void OnDecoded(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height, void* context) {
    TextureLoadManager::Get().OnPixelsDecoded(std::move(pixels), width, height, RequestIdOf(context));
}
// Frees a page block that StepMake has moved from a request to a device texture, so the block must
// be one that MemoryManager::Free accepts.
void ReleaseBlock(const uint8_t* page) {
    MemoryManager::Free(const_cast<uint8_t*>(page));
}

// Must not run while a job is in flight, because the decoder reads r->bytes directly. The callers
// keep to this by acting only in states where no worker holds the request.
void Release(TextureRequest* r) {
    r->bytes.reset();
    r->size = 0;
    r->pixels.reset();
}
void Set(TextureRequest* r, int32_t state) {
    r->state.exchange(state);
}
// A borrowed pointer belongs to another entry and only stands in for this texture, so it does not
// count as loaded. The entry must not be null.
bool OwnsDevice(const TextureEntry* entry) {
    return entry->deviceTexture != nullptr && !entry->borrowed;
}
// Keeps the image size and the device size apart and takes the texel size from the image: a width
// of 256 gives 1/256, and a width of 0 gives 0 instead of a division by zero.
void StoreSizes(TextureEntry* entry, const DeviceTexture* texture, int32_t width, int32_t height) {
    entry->width = static_cast<int16_t>(width);
    entry->height = static_cast<int16_t>(height);
    entry->deviceWidth = static_cast<int16_t>(texture->width);
    entry->deviceHeight = static_cast<int16_t>(texture->height);
    entry->texelWidth = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    entry->texelHeight = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
}
}  // namespace

// A request whose texture already has its own device texture needs no file: its bytes
// go, and it ends (after making the device objects for a prefetch, when asked).
bool TextureLoadManager::AlreadyOwned(TextureRequest* r, bool allowPrefetch) {
    // No null check is needed here: StepTexture has already ended requests whose entry is gone in
    // each state that calls this.
    const TextureEntry* entry = Texture_GetRecord(r->texture);
    if (!OwnsDevice(entry)) return false;
    Release(r);
    // From TRS_DECODED the caller passes false, so even a prefetch goes straight to TRS_DONE and
    // its decoded pixels are dropped.
    Set(r, allowPrefetch && r->kind == TEXTURE_REQUEST_PREFETCH ? TRS_PREFETCH : TRS_DONE);
    return true;
}

// Looks for the page in the save area first and in the bundle second, so a saved file replaces the
// shipped one. The save file is read on the spot even in asynchronous mode; only the bundle read
// goes to a worker.
void TextureLoadManager::StepFind(TextureRequest* r, bool async) {
    TextureEntry* entry = Texture_GetRecord(r->texture);
    r->fileName = TextureGroup_PageFileName(entry->group, entry->indexInGroup, entry->pageNumber);
    if (r->fileName.empty()) {
        DebugConsole_Printf("Texture %d: its page file name leaves the game's folders and is refused\n",
                            r->texture);
        Set(r, TRS_NO_FILE);
        return;
    }
    int32_t size = 0;
    LoadSaveBlock bytes;
    // Without a save area nothing can be there (and asking would log a refusal).
    if (Game_GetSaveDirectory()[0] != '\0' && LoadSave_SaveFileExists(r->fileName.c_str())) {
        bytes = LoadSave_ReadSaveFile(r->fileName.c_str(), &size);
    } else if (async) {
        // State, flag and count are set before the read is queued, so that a quick callback finds
        // them in place and the state it sets is not overwritten afterwards.
        Set(r, TRS_READING);
        r->inFlight = true;
        ++jobsInFlight_;
        if (!LoadSave_ReadBundleFileAsync(r->fileName.c_str(), OnRead, ContextOf(r->id))) {
            // A read that was not queued will never call back, so its job is closed here;
            // otherwise Shutdown would wait for it.
            JobDone(r);
            Set(r, TRS_NO_FILE);
        }
        return;
    } else {
        bytes = LoadSave_ReadBundleFile(r->fileName.c_str(), &size);
    }
    // An empty file is treated like a missing one.
    if (bytes == nullptr || size <= 0) {
        Set(r, TRS_NO_FILE);
        return;
    }
    r->bytes = std::move(bytes);
    r->size = size;
    // Only an asynchronous prefetch goes on to TRS_READ and a worker decode. A synchronous
    // request, or a plain load, hands over the encoded bytes directly.
    Set(r, !async || r->kind == TEXTURE_REQUEST_LOAD ? TRS_MAKE_TEXTURE : TRS_READ);
}

void TextureLoadManager::StepRead(TextureRequest* r) {
    // This pointer is given to the decode job without a copy, so r->bytes has to stay untouched
    // until OnPixelsDecoded has run.
    const auto* page = reinterpret_cast<const uint8_t*>(r->bytes.get());
    const size_t size = static_cast<size_t>(r->size);
    const PageKind kind = TexturePage_Kind(page, size);
    // A page the budget has no room for is not decoded ahead: it is made pending here, and
    // binding it says why it does not load (its pixels would be thrown away anyway).
    PageInfo info;
    const bool fits = TexturePage_ReadInfo(page, size, &info) && GR_Texture_PageBudgetHasRoom(info.width, info.height);
    if (fits && (kind == PageKind::Png || kind == PageKind::Qoif || kind == PageKind::PackedQoif)) {
        // As with the file read, everything the callback relies on is set before the job is
        // queued, and JobDone closes the job if queuing fails.
        Set(r, TRS_DECODING);
        r->decoder = kind == PageKind::Png ? 1 : 2;
        r->inFlight = true;
        ++jobsInFlight_;
        const bool queued = kind == PageKind::Png
                                ? PagePng_QueueDecode(g_JobWorkerPool, page, size, OnDecoded, ContextOf(r->id), true)
                                : PageQoif_QueueDecode(g_JobWorkerPool, page, size, OnDecoded, ContextOf(r->id));
        if (queued) return;
        JobDone(r);
    }
    // No decoder job takes it (a "RAW " page) or none could be queued: made here.
    Set(r, TRS_MAKE_TEXTURE);
}

// Hands the page bytes to a new device texture of the entry; with decoded pixels, the
// device objects are made from them at once.
void TextureLoadManager::StepMake(TextureRequest* r, bool withPixels) {
    TextureEntry* entry = Texture_GetRecord(r->texture);
    DebugConsole_Printf("Loaded texture - %s - %d(%08x)\n", r->fileName.c_str(), r->size,
                        static_cast<uint32_t>(r->size));
    TextureInfo info;
    const auto* page = reinterpret_cast<const uint8_t*>(r->bytes.get());
    DeviceTexture* texture = TexturePage_CreateDecoder(page, static_cast<size_t>(r->size), &info, false);
    if (texture == nullptr) {
        // Bytes no page decoder knows: the page is as good as missing.
        Release(r);
        Set(r, TRS_NO_FILE);
        return;
    }
    // Ownership of the page moves here: the texture is told to free it through ReleaseBlock, then
    // the request lets go without freeing. Skipping either half would leak the block or free it
    // twice.
    texture->ownsPage = true;
    texture->releasePage = ReleaseBlock;
    (void)r->bytes.release();
    r->size = 0;
    texture->id = r->texture;
    entry->deviceTexture = texture;
    entry->borrowed = false;
    entry->loadError = 0;
    StoreSizes(entry, texture, info.width, info.height);
    if (withPixels && r->pixels != nullptr) {
        // If this fails the request still ends as done: the texture keeps its page bytes and the
        // sizes read from the page.
        if (GR_Texture_PrepareWithPixels(texture, r->pixels.get(), r->width, r->height))
            StoreSizes(entry, texture, r->width, r->height);
        r->pixels.reset();
        Set(r, TRS_DONE);
        return;
    }
    Set(r, r->kind == TEXTURE_REQUEST_PREFETCH ? TRS_PREFETCH : TRS_DONE);
}

// The entry may be null, because StepTexture lets a freed texture through in TRS_PREFETCH. The
// request ends as done whether or not device objects were made.
void TextureLoadManager::StepPrefetch(TextureRequest* r) {
    const TextureEntry* entry = Texture_GetRecord(r->texture);
    if (entry != nullptr && OwnsDevice(entry)) GR_Texture_Prepare(entry->deviceTexture, false, MIP_MODE_ANY);
    Set(r, TRS_DONE);
}

// Performs one transition and returns true while another step can follow at once, false when the
// request has finished or is waiting for a worker. A synchronous load of a bundled page takes four
// calls: NEW to FIND, to MAKE_TEXTURE, to DONE, to FINISHED. The result is written only by the
// last one.
bool TextureLoadManager::StepTexture(TextureRequest* r, bool async, bool* result) {
    const int32_t state = r->state.load();
    TextureEntry* entry = Texture_GetRecord(r->texture);
    // TRS_READING and TRS_DECODING are left out on purpose: a cancelled request, or one whose
    // texture was freed, must keep its bytes until the worker has called back, and is caught at
    // the next step.
    const bool cancellable = state == TRS_FIND || state == TRS_READ || state == TRS_MAKE_TEXTURE ||
                             state == TRS_DECODED || state == TRS_PREFETCH;
    if (cancellable && r->cancelled) {
        Release(r);
        Set(r, TRS_CANCELLED);
        return true;
    }
    if (cancellable && state != TRS_PREFETCH && entry == nullptr) {
        Release(r);
        Set(r, TRS_NO_TEXTURE);
        return true;
    }
    switch (state) {
        case TRS_NEW:
            r->known = entry != nullptr;
            Set(r, r->known ? TRS_FIND : TRS_NO_TEXTURE);
            return true;
        case TRS_FIND:
            if (!AlreadyOwned(r, true)) StepFind(r, async);
            return true;
        case TRS_READ:
            if (AlreadyOwned(r, true)) return true;
            if (r->bytes == nullptr) Set(r, TRS_NO_FILE);
            else StepRead(r);
            return true;
        case TRS_MAKE_TEXTURE:
        case TRS_DECODED:
            if (AlreadyOwned(r, state == TRS_MAKE_TEXTURE)) return true;
            if (r->bytes == nullptr) Set(r, TRS_NO_FILE);
            else StepMake(r, state == TRS_DECODED);
            return true;
        case TRS_PREFETCH:
            StepPrefetch(r);
            return true;
        case TRS_DONE:
        case TRS_CANCELLED:
            if (entry != nullptr) TextureGroup_UpdateStatus(entry->group);
            *result = r->known;
            Set(r, TRS_FINISHED);
            return false;
        case TRS_NO_TEXTURE:
        case TRS_NO_FILE:
        case TRS_DECODE_FAILED:
            Release(r);
            if (entry != nullptr) {
                // The error stays on the entry until a later StepMake succeeds and clears it.
                if (state != TRS_NO_TEXTURE) entry->loadError = -1;
                TextureGroup_UpdateStatus(entry->group);
            }
            *result = false;
            Set(r, TRS_FINISHED);
            return false;
        default:  // reading, decoding (a worker will call back) or finished
            return false;
    }
}

bool TextureLoadManager::StepGroup(GroupRequest* r, bool async, bool* result) {
    TextureGroup* group = TextureGroup_Get(r->group);
    switch (r->state.load()) {
        case GRS_NEW:
            if (group != nullptr) {
                // Ids without a live entry are skipped, so they start no request that could only
                // fail.
                for (int32_t texture : group->textures) {
                    if (Texture_GetRecord(texture) == nullptr) continue;
                    SubmitTexture(NewTextureRequest(texture, r->kind), async);
                }
            }
            r->state.exchange(group != nullptr ? GRS_WAITING : GRS_INVALID);
            return true;
        case GRS_WAITING:
            // The order matters: cancellation wins over everything, and an error wins over a
            // loaded group. A prefetch also waits for fetched, while a plain load is done once the
            // group is loaded.
            if (r->cancelled) r->state.exchange(GRS_CANCELLED);
            else if (group == nullptr) r->state.exchange(GRS_INVALID);
            else if (group->error) r->state.exchange(GRS_ERROR);
            else if (group->loaded && (r->kind == TEXTURE_REQUEST_LOAD || group->fetched)) r->state.exchange(GRS_DONE);
            // Synchronously every texture request has run to its end: nothing will change.
            else if (!async) r->state.exchange(GRS_ERROR);
            else return false;
            return true;
        case GRS_DONE:
        case GRS_CANCELLED:
            *result = true;
            r->state.exchange(GRS_FINISHED);
            return false;
        case GRS_INVALID:
        case GRS_ERROR:
            *result = false;
            r->state.exchange(GRS_FINISHED);
            return false;
        default:
            return false;
    }
}

// Holds the mutex for the whole step, so callbacks cannot change the request midway. An
// asynchronous call returns false both while the request is pending and when it failed; the state
// tells them apart.
bool TextureLoadManager::ProcessRequest(TextureRequest* request, bool async) {
    MutexGuard guard(&mutex_);
    bool result = false;
    if (async) {
        StepTexture(request, true, &result);
        return result;
    }
    // The loop also stops on a step that made no progress, such as a request waiting for a worker.
    // Spinning here would hold the mutex that the callback needs.
    while (request->state.load() != TRS_FINISHED)
        if (!StepTexture(request, false, &result) && request->state.load() != TRS_FINISHED) break;
    return result;
}

bool TextureLoadManager::ProcessGroupRequest(GroupRequest* request, bool async) {
    MutexGuard guard(&mutex_);
    bool result = false;
    if (async) {
        StepGroup(request, true, &result);
        return result;
    }
    // This ends because a synchronous GRS_WAITING step always picks a final state: at most NEW,
    // WAITING, an outcome, then FINISHED.
    while (request->state.load() != GRS_FINISHED)
        if (!StepGroup(request, false, &result) && request->state.load() != GRS_FINISHED) break;
    return result;
}
