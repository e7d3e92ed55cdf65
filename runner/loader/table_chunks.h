// The small chunks the loader keeps as tables: STRG (the string records), GLOB and KWEN
// (code ids of the global and the game-end scripts), FEAT (feature names) and TPAG (the
// texture-page entries, used in place). Each reader checks its payload whole and fills
// its table only when all of it is sound; "damaged data file: <chunk>: ..." otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

// Bytes of a texture-page entry (eleven i16 fields).
constexpr uint32_t TEXTURE_PAGE_ENTRY_SIZE = 22;

// STRG: a count and the file offsets of string records {u32 length, bytes, NUL}. Each
// record must lie inside the file and end in its NUL.
bool STRG_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<uint32_t>* offsets,
               std::string* error);
// STRG_Load that reads no byte of [keepOutBegin, keepOutEnd), so it may run while another
// thread rewrites that range. Returns false with *touched set (and *error untouched) when a
// record's length word or NUL lies there: the chunk must then be loaded once that range is
// done. Otherwise as STRG_Load, with *touched cleared.
bool STRG_LoadOutside(ImageSpan image, size_t payloadOffset, size_t payloadSize, size_t keepOutBegin,
                      size_t keepOutEnd, std::vector<uint32_t>* offsets, bool* touched, std::string* error);
// GLOB and KWEN: a count and that many i32 code ids; with codeCount >= 0 every id must
// name a code below it.
bool CodeIdList_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunk,
                     int32_t codeCount, std::vector<int32_t>* ids, std::string* error);
// FEAT: a count and that many string references (null for 0).
bool FEAT_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<const char*>* names,
               std::string* error);
// TPAG: a list of entry offsets; every entry lies inside the chunk (the TXTR reader
// rewrites them in place).
bool TPAG_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<uint32_t>* entries,
               std::string* error);
