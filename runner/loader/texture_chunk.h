// The TXTR chunk: a list of texture-page records of seven words {flags, kept value,
// image size, width, height, texture group, image offset (0: the page lives in its own
// file)}. Each page becomes a texture (sprite/texture_table.h); then every entry of the
// TPAG list has its page field (the i16 at offset 20) rewritten from the page index to
// that page's texture id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bytes of a TXTR record.
constexpr uint32_t TEXTURE_CHUNK_ENTRY_SIZE = 28;

// Makes the textures of the TXTR payload at payloadOffset of image and rewrites the page
// field of the TPAG entries at texturePageEntries (file offsets, each 22 bytes inside the
// image). Every record and embedded page image must lie inside the file; a damaged chunk
// makes no texture and rewrites nothing: false with *error "damaged data file: TXTR: ...".
// A TPAG entry naming no page refuses the chunk the same way. *textureIds receives the id
// of each page.
bool TXTR_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize,
               const std::vector<uint32_t>& texturePageEntries, std::vector<int32_t>* textureIds,
               std::string* error);
