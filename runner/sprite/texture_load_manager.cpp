/*
 * Queues texture and group load requests and serves the texture table through the hooks in kHooks.
 * A submitted request takes its first step at once; an asynchronous one then stays queued, and
 * Update steps it until it is finished. Jobs report back through OnFileRead and OnPixelsDecoded,
 * which find the request by id and set the state the next step continues from. mutex_ guards the
 * queues, while g_drainLock serves only the job count that Shutdown waits on. InitMutex must run
 * before the table can request anything.
 */
#include "sprite/texture_load_manager.h"

#include <condition_variable>
#include <limits>
#include <mutex>

#include "code/console.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "platform/job_worker.h"
#include "sprite/sprite.h"
#include "sprite/texture_group.h"
#include "sprite/texture_table.h"

namespace {
// Shutdown waits here for the jobs still running on the workers.
std::mutex g_drainLock;
std::condition_variable g_drained;

// Goes back to 0 after the largest value instead of overflowing, which leaves -1 free to mean "no
// request".
int32_t NextId(int32_t* counter) {
    const int32_t id = *counter;
    *counter = id == std::numeric_limits<int32_t>::max() ? 0 : id + 1;
    return id;
}

// Jobs run only on started worker threads; none started, none is in flight.
bool WorkersRunning() {
    // Shutdown asks this before it waits: without a worker nothing would ever call back, and the
    // wait would not end.
    return g_JobWorkerPool.ThreadsStarted() > 0;
}

// ---- The texture table's hooks ----------------------------------------------------------
bool HookAutomatic() {
    return TextureLoadManager::Get().automatic;
}
// The -1 for an unknown group differs from load type 1, so Texture_EnsureLoaded requests such a
// texture on its own.
int32_t HookLoadType(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    return g != nullptr ? g->loadType : -1;
}
bool HookLoaded(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    return g != nullptr && g->loaded;
}
void HookRequestGroup(int32_t group, bool synchronous) {
    TextureLoadManager::Get().RequestGroup(group, synchronous);
}
void HookRequestTexture(int32_t texture, bool synchronous) {
    TextureLoadManager::Get().RequestTexture(texture, synchronous);
}
// The first frame of the default sprite: its page entry's texture, else its frame texture.
int32_t HookDefaultSprite() {
    const CSprite* sprite = Sprite_Get(TextureLoadManager::Get().defaultSprite);
    // Each -1 here makes Texture_Get move on to the embedded fallback image.
    if (sprite == nullptr) return -1;
    const uint8_t* entry = sprite->GetPageEntry(0);
    if (entry == nullptr) return -1;
    return reinterpret_cast<const TexturePageEntry*>(entry)->texturePage;
}
// One freed texture is enough to make both flags false, so the group's list needs no scan.
void HookUnloaded(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (g != nullptr) g->loaded = g->fetched = false;
}
void HookTouched(int32_t group) {
    TextureGroup_UpdateStatus(group);
}

const TextureLoadHooks kHooks = [] {
    TextureLoadHooks h;
    h.isAutomatic = HookAutomatic;
    h.groupLoadType = HookLoadType;
    h.groupLoaded = HookLoaded;
    h.requestGroup = HookRequestGroup;
    h.requestTexture = HookRequestTexture;
    h.defaultSpriteTexture = HookDefaultSprite;
    h.groupUnloaded = HookUnloaded;
    h.groupTouched = HookTouched;
    return h;
}();
}  // namespace

TextureLoadManager& TextureLoadManager::Get() {
    // Lives until the process ends; its lock exists from the start.
    static TextureLoadManager* manager = [] {
        auto* made = new TextureLoadManager;
        Mutex_Init(&made->mutex_, "TextureLoadMutex");
        return made;
    }();
    return *manager;
}

void TextureLoadManager::InitMutex() {
    Mutex_Init(&mutex_, "TextureLoadMutex");
    // Until this call the texture table has no hooks from here and sends no requests.
    Texture_SetLoadHooks(&kHooks);
}

int32_t TextureLoadManager::NextTextureRequestId() {
    return NextId(&nextTextureId_);
}
int32_t TextureLoadManager::NextGroupRequestId() {
    return NextId(&nextGroupId_);
}

std::unique_ptr<TextureRequest> TextureLoadManager::NewTextureRequest(int32_t texture, uint8_t kind) {
    auto request = std::make_unique<TextureRequest>();
    request->id = NextTextureRequestId();
    request->texture = texture;
    request->kind = kind;
    return request;
}

std::unique_ptr<GroupRequest> TextureLoadManager::NewGroupRequest(int32_t group, uint8_t kind) {
    auto request = std::make_unique<GroupRequest>();
    request->id = NextGroupRequestId();
    request->group = group;
    request->kind = kind;
    return request;
}

bool TextureLoadManager::SubmitTexture(std::unique_ptr<TextureRequest> request, bool async) {
    // Held over both the first step and the push. A job started by that step may call back from a
    // worker at once; it has to wait here until its request can be found in the queue.
    MutexGuard guard(&mutex_);
    const bool result = ProcessRequest(request.get(), async);
    // A synchronous request is not queued: it is freed on return, and no callback can find it by
    // id.
    if (async) textureRequests_.push_back(std::move(request));
    return result;
}

bool TextureLoadManager::SubmitGroup(std::unique_ptr<GroupRequest> request, bool async) {
    // Holds the lock over step and push as SubmitTexture does, so no other thread sees the request
    // between the two.
    MutexGuard guard(&mutex_);
    const bool result = ProcessGroupRequest(request.get(), async);
    if (async) groupRequests_.push_back(std::move(request));
    return result;
}

void TextureLoadManager::RequestGroup(int32_t group, bool synchronous) {
    // FindGroupRequest and SubmitGroup take the same mutex again, so it must allow nested locking
    // by one thread.
    MutexGuard guard(&mutex_);
    // Only an open prefetch stands in for this one; a plain load request does not bring the group
    // as far.
    if (FindGroupRequest(group, TEXTURE_REQUEST_PREFETCH) >= 0) return;
    // Queued only when the caller accepts it and the manager's asynchronous switch is on.
    SubmitGroup(NewGroupRequest(group, TEXTURE_REQUEST_PREFETCH), !synchronous && asynchronous);
}

void TextureLoadManager::RequestTexture(int32_t texture, bool synchronous) {
    MutexGuard guard(&mutex_);
    // Finished requests may sit in the queue until the next Update, so they must not block a new
    // one.
    for (const auto& r : textureRequests_)
        if (r->texture == texture && r->kind == TEXTURE_REQUEST_PREFETCH && r->state.load() != TRS_FINISHED) return;
    SubmitTexture(NewTextureRequest(texture, TEXTURE_REQUEST_PREFETCH), !synchronous && asynchronous);
}

// True only when a synchronous request completed the group within this call. A group that is
// unknown, already done, already requested or just queued gives false.
bool TextureLoadManager::LoadGroup(int32_t group, bool prefetch, bool async) {
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        DebugConsole_Printf("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loaded && (!prefetch || g->fetched)) return false;
    const uint8_t kind = prefetch ? TEXTURE_REQUEST_PREFETCH : TEXTURE_REQUEST_LOAD;
    {
        MutexGuard guard(&mutex_);
        // A plain load gives way to any open request, as a prefetch loads too; a prefetch gives
        // way only to another prefetch.
        if (FindGroupRequest(group, prefetch ? kind : -1) >= 0) return false;
    }
    SubmitGroup(NewGroupRequest(group, kind), async);
    if (async) return false;
    // Read again through g, because the synchronous submit above may have changed the flags.
    return g->loaded && (!prefetch || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        DebugConsole_Printf("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == TEXTURE_GROUP_IN_FILE) {
        DebugConsole_Printf("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                            g->name);
        return false;
    }
    // Cancelled before the frees, so that open requests for these textures are already marked when
    // their entries are emptied.
    CancelGroup(group, true);
    // The batch may still draw with the textures freed below.
    VertexBuilder_Flush();
    for (int32_t id : g->textures)
        if (Texture_GetRecord(id) != nullptr) Texture_Free(id);
    // Runs after the frees, so the flags describe the emptied entries.
    TextureGroup_UpdateStatus(group);
    return true;
}

void TextureLoadManager::Update() {
    {
        MutexGuard guard(&mutex_);
        // Textures step before groups, so a group request sees its textures' new states in the
        // same call. The lock is released between the two passes, which lets waiting callbacks in.
        for (auto it = textureRequests_.begin(); it != textureRequests_.end();) {
            ProcessRequest(it->get(), true);
            // The state is read after the step, so a request that finishes now leaves the queue
            // now. erase returns the following element, which keeps the loop valid.
            it = (*it)->state.load() == TRS_FINISHED ? textureRequests_.erase(it) : std::next(it);
        }
    }
    MutexGuard guard(&mutex_);
    for (auto it = groupRequests_.begin(); it != groupRequests_.end();) {
        ProcessGroupRequest(it->get(), true);
        it = (*it)->state.load() == GRS_FINISHED ? groupRequests_.erase(it) : std::next(it);
    }
}

// A negative kind matches both kinds. The result is an id and 0 is a valid one, so callers test
// for >= 0.
int32_t TextureLoadManager::FindGroupRequest(int32_t group, int32_t kind) {
    MutexGuard guard(&mutex_);
    for (const auto& r : groupRequests_)
        if (r->group == group && (kind < 0 || r->kind == kind) && r->state.load() != GRS_FINISHED) return r->id;
    return -1;
}

// The pointer lasts only while the request is queued. Hold mutex_ for as long as it is used, as
// the callbacks do; otherwise Update may erase the request meanwhile.
TextureRequest* TextureLoadManager::FindTextureRequest(int32_t id) {
    MutexGuard guard(&mutex_);
    for (const auto& r : textureRequests_)
        if (r->id == id) return r.get();
    return nullptr;
}

// Only sets flags; the requests stay queued until a later step finishes them. The cascade marks
// the requests of the texture's group but not that group's other textures.
void TextureLoadManager::CancelTexture(int32_t texture, bool cascade) {
    MutexGuard guard(&mutex_);
    for (const auto& r : textureRequests_)
        if (r->texture == texture) r->cancelled = true;
    const TextureEntry* entry = Texture_GetRecord(texture);
    if (cascade && entry != nullptr)
        for (const auto& g : groupRequests_)
            if (g->group == entry->group) g->cancelled = true;
}

void TextureLoadManager::CancelGroup(int32_t group, bool cascade) {
    MutexGuard guard(&mutex_);
    for (const auto& r : groupRequests_)
        if (r->group == group) CancelGroupRequest(r.get(), cascade);
}

// The cascade goes down from the group to its textures. It sets their flags directly instead of
// calling CancelTexture, so other group requests are not touched.
void TextureLoadManager::CancelGroupRequest(GroupRequest* request, bool cascade) {
    MutexGuard guard(&mutex_);
    request->cancelled = true;
    const TextureGroup* group = TextureGroup_Get(request->group);
    if (!cascade || group == nullptr) return;
    for (const auto& r : textureRequests_)
        for (int32_t id : group->textures)
            if (r->texture == id) r->cancelled = true;
}

// Called with mutex_ held. The count drops under g_drainLock, so Shutdown cannot miss the
// notification between testing the count and going to sleep.
void TextureLoadManager::JobDone(TextureRequest* r) {
    r->inFlight = false;
    std::lock_guard<std::mutex> hold(g_drainLock);
    --jobsInFlight_;
    g_drained.notify_all();
}

void TextureLoadManager::OnFileRead(LoadSaveBlock bytes, int32_t size, int32_t requestId) {
    MutexGuard guard(&mutex_);
    TextureRequest* r = FindTextureRequest(requestId);
    // The state must still be the one the job was started in, so a late or repeated call cannot
    // overwrite a request that has moved on.
    if (r == nullptr || !r->inFlight || r->state.load() != TRS_READING) return;  // dropped
    if (bytes != nullptr && size > 0) {
        r->bytes = std::move(bytes);
        r->size = size;
        // Set after bytes and size, so the new state is not visible before its data. A prefetch
        // continues at TRS_READ, any other kind directly at TRS_MAKE_TEXTURE.
        r->state.exchange(r->kind == TEXTURE_REQUEST_PREFETCH ? TRS_READ : TRS_MAKE_TEXTURE);
    } else {
        r->state.exchange(TRS_NO_FILE);
    }
    // Reached for a missing file too; otherwise the job count would stay up and Shutdown would
    // wait for good.
    JobDone(r);
}

void TextureLoadManager::OnPixelsDecoded(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height,
                                         int32_t requestId) {
    MutexGuard guard(&mutex_);
    TextureRequest* r = FindTextureRequest(requestId);
    if (r == nullptr || !r->inFlight || r->state.load() != TRS_DECODING) return;  // dropped
    // Null pixels or a width or height of 0 or less count as a failed decode, and nothing is
    // stored.
    if (pixels != nullptr && width > 0 && height > 0) {
        r->pixels = std::move(pixels);
        r->width = width;
        r->height = height;
        r->state.exchange(TRS_DECODED);
    } else {
        r->state.exchange(TRS_DECODE_FAILED);
    }
    JobDone(r);
}

void TextureLoadManager::Shutdown() {
    {
        // Released before the wait below: the callbacks need mutex_ to reach JobDone, so waiting
        // with it held would deadlock.
        MutexGuard guard(&mutex_);
        for (const auto& r : textureRequests_) r->cancelled = true;
        for (const auto& g : groupRequests_) g->cancelled = true;
    }
    // A decode reads its request's bytes: they stay until every running job called back.
    // Jobs the workers never ran (the pool already stopped) will not touch them.
    if (WorkersRunning()) {
        std::unique_lock<std::mutex> hold(g_drainLock);
        // The condition is tested before sleeping, so with no job in flight this returns at once.
        g_drained.wait(hold, [this] { return jobsInFlight_.load() <= 0; });
    }
    MutexGuard guard(&mutex_);
    textureRequests_.clear();
    groupRequests_.clear();
    // Jobs that never ran did not count themselves down; without the reset a later Shutdown could
    // wait for them.
    jobsInFlight_ = 0;
}

// Forces the load of this one texture without its group. The group index is returned even when the
// request was only queued and there is no device texture yet; -1 means an unknown id or a borrowed
// image.
int32_t TextureLoad_PrepareNow(int32_t id) {
    const TextureEntry* entry = Texture_Get(id, true, true, false, false);
    if (entry == nullptr || entry->borrowed) return -1;
    if (entry->deviceTexture != nullptr) GR_Texture_Prepare(entry->deviceTexture, false, MIP_MODE_ANY);
    return entry->group;
}

void TextureLoad_Flush(int32_t id) {
    const TextureEntry* entry = Texture_GetRecord(id);
    // Flushing a borrowed device texture would hit the lender's, so those are skipped.
    if (entry != nullptr && !entry->borrowed && entry->deviceTexture != nullptr) GR_Texture_Flush(entry->deviceTexture);
}

// Gives -1 for no such group, 0 unloaded, 1 loading, 2 loaded, 3 fetched. The checks run in the
// same order as StatusText in texture_group_debug.cpp; change both together so the overlay and
// this value agree.
int32_t TextureGroup_GetStatus(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) return -1;
    if (g->fetched) return 3;
    if (TextureLoadManager::Get().FindGroupRequest(group, -1) >= 0) return g->loaded ? 2 : 1;
    return g->loaded ? 2 : 0;
}
