/*
 * Writes each font as one block: the fixed fields, a list of glyph offsets, the glyph records and,
 * where wanted, the texture-page item. Labels are reserved before the fields that point at them,
 * since both the page item and the glyphs come later in the output.
 */
#include "datafile/chunk_font.h"

#include <cstring>

namespace datafile {

ChunkWriter& Font_Encode(ImageBuilder& builder, const FontChunk& fonts) {
    ChunkWriter& c = builder.AddChunk("FONT");
    std::vector<Label> entries;
    std::vector<Target> offsets;
    for (const auto& f : fonts.fonts) {
        entries.push_back(builder.NewLabel());
        offsets.push_back(f ? Target::At(entries.back()) : Target::None());
    }
    c.List(offsets);
    const bool newLayout = fonts.formatVersion >= 17;
    for (size_t i = 0; i < fonts.fonts.size(); ++i) {
        if (!fonts.fonts[i]) continue;
        const FontEntry& f = *fonts.fonts[i];
        // Created for every font but targeted and bound only when the page item is written inside
        // this chunk.
        const Label page = builder.NewLabel();
        std::vector<Label> glyphs;
        std::vector<Target> glyphOffsets;
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            glyphs.push_back(builder.NewLabel());
            glyphOffsets.push_back(Target::At(glyphs.back()));
        }
        c.Mark(entries[i]).Str(f.name).Str(f.faceName);
        if (newLayout) {
            c.F32(f.size);
        } else {
            // The cast drops the fraction, so a size of 12.7 is stored as 12.
            c.I32(static_cast<int32_t>(f.size));
        }
        c.U32(f.bold ? 1 : 0).U32(f.italic ? 1 : 0).U32(f.rangeStart).U32(f.rangeEnd);
        c.Offset(f.pageEntry ? *f.pageEntry : f.page ? Target::At(page) : Target::None()).F32(f.scaleX).F32(f.scaleY);
        if (newLayout) c.I32(f.ascenderOffset).I32(f.ascender).I32(f.sdfSpread);
        c.List(glyphOffsets);
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphEntry& e = f.glyphs[g];
            // A glyph takes 16 bytes plus 4 for each kerning pair, so glyph records keep 4-byte
            // alignment.
            c.Mark(glyphs[g]).U16(e.character).I16(e.x).I16(e.y).I16(e.width).I16(e.height).I16(e.shift);
            c.I16(e.offset).U16(static_cast<uint16_t>(e.kerning.size()));
            for (const FontKerningEntry& k : e.kerning) c.I16(k.character).I16(k.amount);
        }
        // Must mirror the choice made for the page offset above: when pageEntry is set, nothing
        // points at this label.
        if (f.page && !f.pageEntry) {
            const FontPageItem& p = *f.page;
            c.Mark(page).I16(p.sourceX).I16(p.sourceY).I16(p.sourceWidth).I16(p.sourceHeight);
            c.I16(p.targetX).I16(p.targetY).I16(p.targetWidth).I16(p.targetHeight);
            c.I16(p.frameWidth).I16(p.frameHeight).I16(p.texture).Align(4);
        }
    }
    return c;
}

}  // namespace datafile
