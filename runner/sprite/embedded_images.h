// The data file's embedded images: named texture-page entries the runner looks up for its
// own needs (particle shapes, the fallback texture drawn while a page is not loaded).
// Names and entries stay in the loaded data file.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sprite/texture_table.h"

struct EmbeddedImage {
    const char* name = nullptr;
    TexturePageEntry* entry = nullptr;  // null when the record names none
};

// Reads the list {version 1, count, count x {name offset, entry offset}} at payloadOffset
// of the image (offsets from the file's start, 0 for none). Every name must end inside the
// file and every entry lie inside it; anything else, or another version, refuses the chunk
// (false, *error set) and leaves no images.
bool EmbeddedImages_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize,
                         std::string* error);
// The first image named name, or with substring set, the first whose name contains it.
const EmbeddedImage* EmbeddedImages_Find(const char* name, bool substring);
// Chooses the fallback image: the first whose name contains "fallbacktexture", or none.
void EmbeddedImages_FindFallback();
// The chosen fallback image, or null.
const EmbeddedImage* EmbeddedImages_GetFallback();
// Forgets every image and the fallback.
void EmbeddedImages_Clear();
