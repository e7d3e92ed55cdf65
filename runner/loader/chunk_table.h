// The full pass's chunk table: which reader each chunk identifier is handed to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

// A chunk reader: the payload at payloadOffset (payloadSize bytes) of image. False with
// *error set refuses the file; false with *error empty is a chunk the reader ignores.
using ChunkReader = bool (*)(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// The reader of a chunk identifier in the full pass, or null for an identifier the table
// does not know.
ChunkReader ChunkTable_Find(uint32_t id);
