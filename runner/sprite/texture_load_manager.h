// The texture load manager: turns requests for textures and texture groups into device
// textures. Page files are read and PNG / "fioq" / "2zoq" pages decoded on the job workers;
// everything that touches textures runs on the main thread, one step per pending request
// per frame in Update (asynchronous mode) or to completion at once (synchronous mode).
//
// Workers name a request only by its id, under TextureLoadMutex; a result for a request
// that is gone is dropped. A request cancelled while its file read or decode is in flight
// keeps its bytes until that job has called back (the decoder reads them), then releases
// them at its next step and finishes as cancelled.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/mutex.h"
#include "support/load_save.h"

enum TextureRequestKind : uint8_t {
    TEXTURE_REQUEST_LOAD = 0,      // a device texture decoded at its first draw
    TEXTURE_REQUEST_PREFETCH = 1,  // decoded on a worker, device objects made at once
};

// Steps of a texture request.
enum TextureRequestState : int32_t {
    TRS_NEW = 0,
    TRS_FIND = 1,
    TRS_READING = 2,
    TRS_READ = 3,
    TRS_DECODING = 4,
    TRS_MAKE_TEXTURE = 5,
    TRS_DECODED = 6,
    TRS_PREFETCH = 7,
    TRS_DONE = 8,
    TRS_CANCELLED = 9,
    TRS_FINISHED = 10,
    TRS_NO_TEXTURE = 11,
    TRS_NO_FILE = 12,
    TRS_DECODE_FAILED = 13,
};

// Steps of a group request.
enum GroupRequestState : int32_t {
    GRS_NEW = 0,
    GRS_WAITING = 1,
    GRS_DONE = 2,
    GRS_CANCELLED = 3,
    GRS_FINISHED = 4,
    GRS_INVALID = 5,
    GRS_ERROR = 6,
};

struct TextureRequest {
    int32_t id = 0;
    int32_t texture = -1;
    uint8_t kind = TEXTURE_REQUEST_LOAD;
    std::string fileName;
    LoadSaveBlock bytes;
    int32_t size = 0;
    std::unique_ptr<uint32_t[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t decoder = -1;  // 1 PNG, 2 "fioq"/"2zoq" once a decode is queued
    std::atomic<int32_t> state{TRS_NEW};
    bool cancelled = false;
    bool inFlight = false;  // a worker job holds the request's id (and reads its bytes)
    bool known = false;     // the texture was valid when the request started
};

struct GroupRequest {
    int32_t id = 0;
    int32_t group = -1;
    uint8_t kind = TEXTURE_REQUEST_LOAD;
    std::atomic<int32_t> state{GRS_NEW};
    bool cancelled = false;
};

class TextureLoadManager {
public:
    // The one manager of the runner (made on first use with the defaults).
    static TextureLoadManager& Get();

    // Makes TextureLoadMutex (once) and installs the texture table's load hooks.
    void InitMutex();

    // Settings.
    bool automatic = true;     // textures outside engine groups load on demand
    bool debug = false;        // the debug overlay lists the groups
    bool asynchronous = true;  // requests advance in Update, reads and decodes on workers
    int32_t defaultSprite = -1;

    // Loads the group: false for an invalid group ("... not found" logged), one already
    // loaded (and fetched when prefetching), one already pending, and any asynchronous
    // start. A synchronous load returns whether the group ended loaded (and fetched).
    bool LoadGroup(int32_t group, bool prefetch, bool async);
    // Frees the textures of an on-demand group after cancelling its requests.
    bool UnloadGroup(int32_t group);
    // Once per frame on the main thread: one step for every pending request; finished
    // ones are removed.
    void Update();

    // Asks for a group or a single texture unless a prefetch request for it is pending.
    void RequestGroup(int32_t group, bool synchronous);
    void RequestTexture(int32_t texture, bool synchronous);

    // Advance a request: one step for an asynchronous request (the first call lists it),
    // to completion otherwise (the caller then deletes it). The result of the last step.
    bool ProcessRequest(TextureRequest* request, bool async);
    bool ProcessGroupRequest(GroupRequest* request, bool async);

    // The first pending group request of the group (of the kind, when kind >= 0), or -1.
    int32_t FindGroupRequest(int32_t group, int32_t kind);
    TextureRequest* FindTextureRequest(int32_t id);
    // Mark requests cancelled: the texture's (and with cascade its group's), the group's
    // (and with cascade their textures').
    void CancelTexture(int32_t texture, bool cascade);
    void CancelGroup(int32_t group, bool cascade);
    void CancelGroupRequest(GroupRequest* request, bool cascade);

    // Worker callbacks, found by request id.
    void OnFileRead(LoadSaveBlock bytes, int32_t size, int32_t requestId);
    void OnPixelsDecoded(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height, int32_t requestId);

    // Shutdown: every request cancelled, jobs still running on the workers waited for,
    // then every request released. Requests made afterwards work as before.
    void Shutdown();

    // Counts and state for the status table and tests.
    size_t PendingTextureRequests() const { return textureRequests_.size(); }
    size_t PendingGroupRequests() const { return groupRequests_.size(); }
    // Sets the next request ids (tests of the wrap back to 0).
    void SetNextRequestIds(int32_t texture, int32_t group) {
        nextTextureId_ = texture;
        nextGroupId_ = group;
    }
    int32_t NextTextureRequestId();
    int32_t NextGroupRequestId();
    Mutex* LoadMutex() { return &mutex_; }

private:
    TextureLoadManager() = default;

    // One step of a texture request; false when the step ends the request unsuccessfully.
    bool StepTexture(TextureRequest* request, bool async, bool* result);
    bool StepGroup(GroupRequest* request, bool async, bool* result);
    void StepFind(TextureRequest* r, bool async);
    void StepRead(TextureRequest* r);
    void StepMake(TextureRequest* r, bool withPixels);
    void StepPrefetch(TextureRequest* r);
    bool AlreadyOwned(TextureRequest* r, bool allowPrefetch);
    std::unique_ptr<TextureRequest> NewTextureRequest(int32_t texture, uint8_t kind);
    std::unique_ptr<GroupRequest> NewGroupRequest(int32_t group, uint8_t kind);
    // Runs a new request: asynchronously its first step, then the manager lists and owns
    // it; synchronously to its end, then it is deleted. The synchronous result.
    bool SubmitTexture(std::unique_ptr<TextureRequest> request, bool async);
    bool SubmitGroup(std::unique_ptr<GroupRequest> request, bool async);
    void JobDone(TextureRequest* r);

    Mutex mutex_;  // "TextureLoadMutex"
    std::list<std::unique_ptr<TextureRequest>> textureRequests_;
    std::list<std::unique_ptr<GroupRequest>> groupRequests_;
    int32_t nextTextureId_ = 0;
    int32_t nextGroupId_ = 0;
    // Jobs on the workers that will call back; Shutdown waits for them.
    std::atomic<int32_t> jobsInFlight_{0};
};

// Fetches the texture now (loading it synchronously when needed) and makes its device
// objects; its group, or -1 when only a fallback (or nothing) came.
int32_t TextureLoad_PrepareNow(int32_t id);
// Releases the device objects of the texture's own device texture (kept for a re-make).
void TextureLoad_Flush(int32_t id);

// The status of a group: -1 invalid, 3 fetched, else (with a pending group request) 2
// loaded or 1 loading, else 2 loaded or 0 unloaded.
int32_t TextureGroup_GetStatus(int32_t group);
