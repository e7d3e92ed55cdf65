// What the sprite loader and the instance code call of the skeleton runtime: building a
// skeleton sprite's data, and installing the instance hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CSprite;

// Builds the sprite's skeleton data from its skeleton block (available bytes of the data
// image from block). False with a message only for a block that runs past the image; texts
// the runtime refuses leave the sprite without valid skeleton data (logged).
bool Skeleton_LoadSpriteBlock(CSprite* sprite, const uint8_t* block, size_t available, std::string* error);
// Builds a skeleton sprite from "<name>.atlas" and "<name>.json" beside path; false when
// the files cannot be read or are refused.
bool Skeleton_LoadSpriteFiles(CSprite* sprite, const char* path);
// Installs the skeleton entries of the instance engine hooks and turns y-down on; the count
// of refused skeleton texts starts again at 0.
void Skeleton_Init();

// Skeleton texts refused while the game loaded: how many, and the last one's message. The
// start-up reports them together once the game has started.
void Skeleton_NoteLoadError(const std::string& message);
int32_t Skeleton_LoadErrorCount();
const std::string& Skeleton_LastLoadError();
