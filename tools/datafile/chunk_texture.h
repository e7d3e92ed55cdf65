// Encoders of the texture chunks: TPAG (22-byte texture-page entries) and TXTR (texture
// pages: seven words each, with the page image embedded after the list or left out).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// Eleven signed 16-bit fields, in file order.
struct TexturePageItem {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t frameWidth = 0, frameHeight = 0;
    int16_t texturePage = 0;  // +20: the TXTR page index
    Label at;                 // when valid: bound to the entry (sprites refer to it)
};

// Append a TPAG chunk: a list of the entries followed by the entries.
ChunkWriter& Tpag_Encode(ImageBuilder& builder, const std::vector<TexturePageItem>& entries);

struct TexturePage {
    uint32_t flags = 0;       // +0
    uint32_t keptValue = 0;   // +4
    int32_t width = 0;        // +12 (low 16 bits used)
    int32_t height = 0;       // +16
    uint32_t groupIndex = 0;  // +20
    // The page image; absent: not embedded (size 0, offset 0).
    std::optional<std::vector<uint8_t>> image;
    std::optional<uint32_t> imageSizeOverride;  // damaged fixtures: +8 written instead
};

// Append a TXTR chunk: a list of seven-word entries, then the embedded images.
ChunkWriter& Txtr_Encode(ImageBuilder& builder, const std::vector<TexturePage>& pages);

// A named texture-page entry the runner looks up for its own needs (particle shapes, the
// fallback texture): the entry is one of the TPAG list's (bound by its label).
struct EmbeddedImageItem {
    std::string name;
    Label entry;  // none: the record names no entry
};

// Append an EMBI chunk (version 1): the count, then name and entry offsets per image.
ChunkWriter& Embi_Encode(ImageBuilder& builder, const std::vector<EmbeddedImageItem>& images);

}  // namespace datafile
