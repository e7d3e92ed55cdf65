/*
 * Renders glyphs of a font file on demand into a grid of equal cells and records in the font where
 * each one landed. AddGlyph drives the work: it rasterises through FreeType, enlarges the grid if
 * the glyph does not fit, takes the cell at the tail of the order list, clears it, copies the
 * coverage as alpha and marks the area changed. The font's glyph positions and its cellOf table
 * must stay in step with the cells, so whatever evicts a glyph resets both.
 */
#include "font/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "font/font.h"
#include "font/font_texture.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"

namespace {

// White, fully transparent. Every texel written here stays white, only its alpha varying: the
// texture is made for that (FontTexture_CreateWhiteBlank), and the device may keep alpha alone.
constexpr uint32_t kClearPixel = 0x00FFFFFFu;

}  // namespace

GlyphCache::~GlyphCache() {
    // The destructor body runs before the members are destroyed, so the face is closed while the
    // font file's memory it reads from still exists.
    if (face != nullptr) FT_Done_Face(face);
}

void GlyphCache::Reset(CFontKW& font) {
    // Quads already batched sample the old layout, so they must be drawn before its cells are
    // given to other glyphs.
    VertexBuilder_Flush();
    for (const GlyphCell& c : cells) {
        if (c.glyph < 0) continue;
        FontGlyph& g = font.glyphs[static_cast<size_t>(c.glyph)];
        g.x = g.y = -1;
        font.cellOf[static_cast<size_t>(c.glyph)] = -1;
    }
    cells.clear();
    order.clear();
    if (cellWidth <= 0 || cellHeight <= 0) return;
    // Each cell carries its padding on both sides: a 20 x 28 cell with padding 2 takes 24 x 32, so
    // a 1024 x 1024 texture holds 42 across and 32 down, 1344 cells.
    const int32_t across = textureWidth / (cellWidth + 2 * padX);
    const int32_t down = textureHeight / (cellHeight + 2 * padY);
    // At least one cell exists even when it is larger than the texture; the clipping in ClearRect
    // and CopyBitmap keeps writes inside.
    const int32_t count = std::max(1, across * down);
    int32_t x = padX, y = padY;
    for (int32_t i = 0; i < count; ++i) {
        cells.push_back({-1, x, y, -1});
        order.push_back(i);
        x += cellWidth + 2 * padX;
        if (x > textureWidth - cellWidth) {
            x = padX;
            y += cellHeight + 2 * padY;
        }
    }
}

void GlyphCache::ReadUnreadMetrics(CFontKW& font, size_t glyph) {
    const FT_UInt index = unread[glyph];
    // Cleared before the load, so a glyph that fails is not tried again at each lookup and keeps
    // the metrics it had.
    unread[glyph] = 0;
    if (face == nullptr || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return;
    const FT_Glyph_Metrics& gm = face->glyph->metrics;
    const FT_Pos ascender = face->size->metrics.ascender;
    FontGlyph& g = font.glyphs[glyph];
    g.width = static_cast<int16_t>(Font_Ceil26(gm.width));
    // Height runs from the top of the line to the bottom of the glyph: ascender 1216, height 640
    // and bearing 704 give 1152 in 26.6 units, which is 18 pixels.
    g.height = static_cast<int16_t>(Font_Ceil26(ascender + gm.height - gm.horiBearingY));
    g.shift = static_cast<int16_t>(Font_Ceil26(gm.horiAdvance));
    g.offset = static_cast<int16_t>(Font_Ceil26(gm.horiBearingX));
}

void GlyphCache::ClearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (texture == nullptr || texture->pixels == nullptr) return;
    const int32_t x0 = std::max(0, x), y0 = std::max(0, y);
    const int32_t x1 = std::min(textureWidth, x + w), y1 = std::min(textureHeight, y + h);
    GR_Texture_FillRows(texture, y0, y1);
    auto* pixels = reinterpret_cast<uint32_t*>(texture->pixels.get());
    for (int32_t row = y0; row < y1; ++row) {
        // Taking the larger of x0 and x1 makes a rectangle beyond the right edge an empty range
        // instead of a reversed one.
        std::fill(
            pixels + static_cast<size_t>(row) * static_cast<size_t>(textureWidth) + static_cast<size_t>(x0),
            pixels + static_cast<size_t>(row) * static_cast<size_t>(textureWidth) +
                static_cast<size_t>(std::max(x0, x1)),
            kClearPixel);
    }
}

void GlyphCache::CopyBitmap(const FT_Bitmap& b, int32_t x, int32_t y, int32_t rows) {
    if (texture == nullptr || texture->pixels == nullptr || b.buffer == nullptr) return;
    GR_Texture_FillRows(texture, y, y + rows);
    auto* pixels = texture->pixels.get();
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t ty = y + r;
        if (ty < 0 || ty >= textureHeight) continue;
        // The offset is signed because FreeType's pitch is negative for bitmaps stored bottom row
        // first.
        const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        for (int32_t c = 0; c < static_cast<int32_t>(b.width); ++c) {
            const int32_t tx = x + c;
            if (tx < 0 || tx >= textureWidth) continue;
            uint8_t alpha = 0;
            switch (b.pixel_mode) {
                case FT_PIXEL_MODE_MONO:
                    // Eight pixels per byte, highest bit first: column 10 is byte 1, mask 0x20.
                    alpha = (src[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
                    break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V:
                    alpha = src[c];
                    break;
                case FT_PIXEL_MODE_GRAY2:
                    // Four pixels per byte; multiplying by 85 spreads 0..3 over 0..255. Column 5
                    // is byte 1 shifted right by 4.
                    alpha = static_cast<uint8_t>(((src[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 85);
                    break;
                case FT_PIXEL_MODE_GRAY4:
                    // Two pixels per byte, high half first; multiplying by 17 maps 15 to 255.
                    alpha = static_cast<uint8_t>(((src[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 17);
                    break;
                default:
                    return;  // colour bitmaps and none write nothing
            }
            uint8_t* p =
                pixels +
                (static_cast<size_t>(ty) * static_cast<size_t>(textureWidth) + static_cast<size_t>(tx)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha;
        }
    }
}

int32_t GlyphCache::AddGlyph(CFontKW& font, size_t glyph, int64_t frame, bool antiAliased) {
    FontGlyph& g = font.glyphs[glyph];
    bool loaded = false;
    if (face != nullptr) {
        // A character the face lacks gives index 0, so the face's missing-glyph image is rendered.
        const FT_UInt index = FT_Get_Char_Index(face, g.character);
        loaded = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                 FT_Render_Glyph(face->glyph, antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
        if (loaded && sdf) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
    }
    int32_t top = 0;
    if (loaded) {
        const FT_GlyphSlot slot = face->glyph;
        top = std::max(0, Font_Ceil26(face->size->metrics.ascender - slot->metrics.horiBearingY));
        const int32_t needW = static_cast<int32_t>(slot->bitmap.width);
        const int32_t needH = top + static_cast<int32_t>(slot->bitmap.rows);
        // Cells only grow, and growing drops every cached glyph. Reset leaves the face's slot
        // alone, so the bitmap just rendered is still there to copy. If the first glyph has an
        // empty bitmap, the width becomes 0 and no cells are laid out.
        if (cellWidth < needW || cellHeight < needH) {
            cellWidth = std::max(cellWidth, needW);
            cellHeight = std::max(cellHeight, needH);
            Reset(font);
        }
    }
    // Without cells (nothing rendered yet and this glyph failed) the glyph stays imageless.
    if (order.empty()) return -1;
    // Reuse follows assignment order, not last use: with three cells the list starts 0, 1, 2 and
    // hands out 2, 1, 0, then 2 again.
    const int32_t cell = order.back();
    order.pop_back();
    order.push_front(cell);
    GlyphCell& c = cells[static_cast<size_t>(cell)];
    if (c.glyph >= 0) {
        // Quads drawn this frame may still be waiting in the batch and would otherwise show the
        // new glyph's image.
        if (c.lastUsed == frame) VertexBuilder_Flush();
        FontGlyph& old = font.glyphs[static_cast<size_t>(c.glyph)];
        old.x = old.y = -1;
        font.cellOf[static_cast<size_t>(c.glyph)] = -1;
    }
    c.glyph = static_cast<int32_t>(glyph);
    c.lastUsed = frame;
    g.x = static_cast<int16_t>(c.x);
    g.y = static_cast<int16_t>(c.y);
    // The padding is cleared as well, so no remains of the previous glyph border the new one.
    ClearRect(c.x - padX, c.y - padY, cellWidth + 2 * padX, cellHeight + 2 * padY);
    // A glyph that failed to load still holds the cell, blank, with its earlier metrics.
    if (loaded) {
        const FT_GlyphSlot slot = face->glyph;
        g.width = static_cast<int16_t>(slot->bitmap.width);
        g.shift = static_cast<int16_t>(Font_Ceil26(slot->advance.x));
        g.offset = static_cast<int16_t>(Font_Ceil26(slot->metrics.horiBearingX));
        g.height = static_cast<int16_t>(top + static_cast<int32_t>(slot->bitmap.rows));
        CopyBitmap(slot->bitmap, c.x, c.y + top,
                   std::min(static_cast<int32_t>(slot->bitmap.rows), cellHeight - top));
    }
    FontTexture_Changed(texture, c.x - padX, c.y - padY, cellWidth + 2 * padX, cellHeight + 2 * padY);
    return cell;
}
