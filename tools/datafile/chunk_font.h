// Encoder of fonts: the FONT chunk (one entry per font: names, size, style, range word,
// the texture-page item of its glyph page, scales; from format version 17 the ascender
// offset, ascender and SDF spread; then the glyph records with their kerning pairs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct FontKerningEntry {
    int16_t character = 0;
    int16_t amount = 0;
};

struct FontGlyphEntry {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0, shift = 0, offset = 0;
    std::vector<FontKerningEntry> kerning;
};

// The 22-byte texture-page item (eleven 16-bit fields).
struct FontPageItem {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t frameWidth = 0, frameHeight = 0, texture = 0;
};

struct FontEntry {
    std::string name;
    std::string faceName;
    float size = 12.0f;  // written as a float from version 17 (may be stored negated), else an integer
    bool bold = false, italic = false;
    uint32_t rangeStart = 32;  // bits 0-15 first character, 16-23 character set, 24-31 anti-aliasing + 1
    uint32_t rangeEnd = 127;
    std::optional<FontPageItem> page;  // written inside the FONT chunk
    std::optional<Target> pageEntry;   // or a TPAG item written elsewhere (wins over page)
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0;
    std::vector<FontGlyphEntry> glyphs;  // written in this order (the reader wants them ascending)
};

struct FontChunk {
    std::vector<std::optional<FontEntry>> fonts;  // absent: entry offset 0
    int32_t formatVersion = 17;
};

ChunkWriter& Font_Encode(ImageBuilder& builder, const FontChunk& fonts);

}  // namespace datafile
