// The glyph cache of a font made from a font file: glyph images are rendered through
// FreeType only when first drawn, into equal cells of a texture the font owns. Cells are
// handed out from the tail of a list (the one assigned longest ago) and moved to its head;
// a cell whose glyph was drawn in this frame is reused only after the vertex batch is
// flushed. Every clear and copy is clipped to the texture.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "support/load_save.h"

class CFontKW;
struct DeviceTexture;

struct GlyphCell {
    int32_t glyph = -1;  // index of the glyph shown, -1 none
    int32_t x = 0, y = 0;
    int64_t lastUsed = -1;  // frame in which the glyph was last looked up
};

class GlyphCache {
public:
    GlyphCache() = default;
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Forgets every cell (flushing the batch first) and lays out new ones for the cell size.
    void Reset(CFontKW& font);
    // Renders glyph (an index into the font's glyphs) into a cell and gives the cell, or -1
    // when there is none to take.
    int32_t AddGlyph(CFontKW& font, size_t glyph, int64_t frame, bool antiAliased);
    void Touch(int32_t cell, int64_t frame) { cells[static_cast<size_t>(cell)].lastUsed = frame; }
    // Reads the face's metrics into glyph (an index into the font's glyphs) unless they were
    // read already. A face maps thousands of characters and a game draws a few dozen, so
    // each glyph's are read at its first lookup rather than all when the font is made.
    void ReadMetrics(CFontKW& font, size_t glyph) {
        if (glyph < unread.size() && unread[glyph] != 0) ReadUnreadMetrics(font, glyph);
    }

    FT_Face face = nullptr;
    // The font file, kept for the face's life: mapped, the block it was read into, or a
    // copy of the bytes it was given as.
    HostMappedFile faceMapping;
    LoadSaveBlock faceFile;
    std::vector<uint8_t> faceData;
    // Per glyph: its face glyph index while its metrics are unread, else 0.
    std::vector<FT_UInt> unread;
    DeviceTexture* texture = nullptr;
    int32_t textureId = -1;
    std::vector<GlyphCell> cells;
    std::list<int32_t> order;  // front: most recently assigned; back: next to reuse
    int32_t cellWidth = -1, cellHeight = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t padX = 2, padY = 2;
    bool sdf = false;
    int32_t spread = 8;

private:
    void ReadUnreadMetrics(CFontKW& font, size_t glyph);
    void ClearRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void CopyBitmap(const FT_Bitmap& bitmap, int32_t x, int32_t y, int32_t rows);
};

// FreeType 26.6 value to whole pixels, rounding up.
inline int32_t Font_Ceil26(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}
