// The reader of the data file's EXTN chunk: the extension packages with their files,
// functions and options. Every text it keeps is copied out of the data image.
//
// Layout (little-endian 32-bit words; offsets count from the start of the image, 0 for
// absent): payload = package count N, N package offsets. Package = id text, name, third
// text, file list offset, option list offset. File list = count F, F file offsets. File =
// file name, finalisation name, initialisation name, kind, function count K, K function
// offsets. Function = name, id, kind, result type, external name, argument count A, A
// argument types. Option list = count O, O option offsets. Option = name, Base64 value,
// kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

// Function ids above this are refused as damaged data (ids size the per-id call tables).
constexpr int32_t EXTENSION_MAX_FUNCTION_ID = (1 << 20) - 1;

// Builds the package array from the chunk at payloadOffset (payloadSize bytes) of the
// image. A damaged chunk (an offset or count outside the image, a text without its end,
// a function id outside 0 to EXTENSION_MAX_FUNCTION_ID) leaves the array empty and
// returns false with *error naming the record; nothing is read outside the image.
bool Extension_ReadChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
