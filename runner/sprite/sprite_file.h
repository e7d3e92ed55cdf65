// Sprites made from image files at run time: sprite_add and sprite_replace read a PNG,
// JPEG or GIF strip from the save area (first) or the game bundle and split it into
// frames; a name ending in ".json" is tried as a skeleton first. Web addresses are
// downloaded by the HTTP layer and decoded off the main thread (sprite/sprite_download.h).
//
// Main thread only, but for SpriteImage_Kind and SpriteImage_Decode, which any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CSprite;

// Which decoder reads a block of image bytes, by its first bytes.
enum class SpriteImageKind { Unknown, Png, Jpeg, Gif };
SpriteImageKind SpriteImage_Kind(const uint8_t* bytes, size_t size);
// The image's pixels (width x height, 32-bit, owned by the caller) by the decoder its first
// bytes choose; null for bytes none accepts or a size past the outside-image cap (checked
// on the header, before the pixels are allocated). Touches no shared state.
std::unique_ptr<uint32_t[]> SpriteImage_Decode(const uint8_t* bytes, size_t size, int32_t* width,
                                               int32_t* height);

// A new sprite in a slot appended to the table, loaded from a file or (a name beginning
// "http://" or "https://") from a download started here; a name ending ".qbs" (any case)
// is a vector data file. Its index, or -1 for no name, a file in neither folder or a
// failed load (the slot is then given back: the count is unchanged).
int32_t Sprite_AddFromFile(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           bool preload, int32_t xOrigin, int32_t yOrigin, bool placeholder);
// Loads a file into the sprite at index (an empty slot receives a new sprite); a web
// address starts a download and answers false at once. False for an index outside the
// table, a missing file or a failed load.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin);
// True when name begins with "http://" or "https://".
bool Sprite_IsWebAddress(const char* name);
// Every instance of the current room (active or deactivated) showing the sprite gets its
// bounding box marked stale and its collision entry refreshed.
void Sprite_RefreshInstances(int32_t sprite);
