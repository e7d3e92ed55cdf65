// Sprites from web addresses: the image is downloaded on an HTTP request thread and decoded
// on a job worker, so a large or slow image never holds the game's step; the dispatch after
// the decode has ended makes the sprite's frames and textures from the pixels on the main
// thread and posts the "Image Loaded" event (Other event 60) with "filename", "id",
// "http_status" and "status". Until then the sprite is an empty 1 x 1 sprite. Without a
// running job worker, and for an extension that completes a sprite itself through
// Sprite_Add, the bytes are decoded on the main thread at the completion.
//
// Main thread only (the HTTP layer calls the hooks and completions there).
#pragma once

#include <cstdint>
#include <memory>

#include "sprite/sprite.h"

struct HTTP_REQ_CONTEXT;
struct SpriteDownloadDecode;

// The Image Loaded event's number.
constexpr int32_t SPRITE_IMAGE_LOADED_EVENT = 60;

// What a download needs to finish its sprite. Flag bits: 1 precise, 2 remove background,
// 4 smooth, 8 preload.
struct SpriteAddRequest {
    int32_t index = -1;
    int32_t frames = 1;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t flags = 0;
    // The decode handed to a job worker (shared with the job, which may outlive the
    // request at shutdown); null while none was started.
    std::shared_ptr<SpriteDownloadDecode> decode;
};

// Starts the GET of url for the sprite at index; placeholder gives the sprite a disc when
// the answer is not 200.
void Sprite_StartDownload(int32_t index, const char* url, const SpriteLoadOptions& options, bool preload,
                          bool placeholder);
// The completion of a download: the result map, then the pixels its job decoded (or the
// bytes decoded here, by their first bytes) made into the sprite's frames ("Failed to
// decode data in Sprite_Add %s\n" when no decoder accepts them) and the sprite's instances
// refreshed. Always 60.
int32_t Sprite_Add(HTTP_REQ_CONTEXT* record, void* request, int32_t* map);
// As Sprite_Add for status 200; otherwise the sprite becomes the placeholder and the event
// carries no map.
int32_t Sprite_AddWithPlaceholder(HTTP_REQ_CONTEXT* record, void* request, int32_t* map);
// Releases the record's sprite-add request (the HTTP layer's clean-up hook).
void Sprite_ReleaseAddRequest(HTTP_REQ_CONTEXT* record);
// Appends an empty sprite (its index through *index) and returns a request for it, for a
// native extension that downloads the image itself and completes it with Sprite_Add.
SpriteAddRequest* Sprite_NewAsyncRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                         int32_t flags);
// Fills the sprite at index with the placeholder: a 64 x 64 disc of radius 32 in the draw
// colour, drawn on a surface and read back. Its index, or -1 when the surface cannot be
// made the target.
int32_t Sprite_CreatePlaceholder(int32_t index);
