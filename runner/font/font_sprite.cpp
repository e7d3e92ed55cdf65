/*
 * Turns the frames of a sprite into a font's glyph records and draws lines of text from those
 * frames. Font_MakeFromSprite pairs characters with frames and sorts the records; the add and
 * replace functions hand its result to the font table, and those given a first character spell out
 * the whole string beforehand. The font keeps the sprite's index, not a pointer, so each drawing
 * function looks the sprite up again and draws nothing when it is gone. Drawing walks a
 * zero-terminated text with a pen that moves on by each glyph's shift.
 */
#include "font/font_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_internal.h"
#include "font/font_table.h"
#include "graphics_api/colour.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/utf8.h"

namespace {

constexpr uint32_t kSpace = 32;

// The characters first, first + 1, ... one per frame of the sprite, as UTF-8.
std::string Consecutive(int32_t sprite, int32_t first) {
    const CSprite* s = Sprite_Get(sprite);
    const int32_t frames = s != nullptr ? std::max(s->frameCount, 0) : 0;
    // Four bytes is the longest UTF-8 form of a character, so three frames get 12 bytes and one
    // spare; the string is cut afterwards to what the cursor passed.
    std::string text(static_cast<size_t>(frames) * 4 + 1, '\0');
    char* cursor = text.data();
    for (int32_t k = 0; k < frames; ++k) UTF8_PutChar(&cursor, static_cast<uint32_t>(first + k));
    text.resize(static_cast<size_t>(cursor - text.data()));
    return text;
}

// The advance and box offset of glyph j: the width of the frame's pixels when
// proportional (a vector frame's bounds, else its page entry's cropped rectangle).
void Metrics(const CSprite& s, int32_t j, bool proportional, int32_t separation, FontGlyph* g) {
    // Only a bitmap sprite is asked for a page entry. A frame without one, unless it is a vector
    // frame, falls through to the full sprite width below, even when proportional.
    const bool vector = s.kind == SPRITE_KIND_VECTOR;
    const uint8_t* bytes = s.kind == SPRITE_KIND_BITMAP ? s.GetPageEntry(j) : nullptr;
    if (j < s.frameCount && proportional && (vector || bytes != nullptr)) {
        float left = 0.0f, right = 0.0f;
        if (vector) {
            const SpriteRect rect = s.GetFrameRect(j);
            left = rect.left;
            right = rect.right;
        } else {
            TexturePageEntry e;
            std::memcpy(&e, bytes, sizeof e);
            left = e.targetX;
            right = static_cast<float>(e.targetX + e.targetWidth);
        }
        // A cropped rectangle at x 3, 10 wide, with separation 2 gives shift 12 and offset -3: the
        // frame is drawn 3 to the left, so its first pixels start at the pen. Fractions from
        // vector bounds are cut towards zero.
        g->shift = static_cast<int16_t>(std::trunc(right - left + static_cast<float>(separation)));
        g->offset = static_cast<int16_t>(std::trunc(-left));
        return;
    }
    g->shift = static_cast<int16_t>(std::trunc(static_cast<float>(s.width) + static_cast<float>(separation)));
    g->offset = 0;
}

// Where a rotated line starts: moved up by the ascender offset, then by the sprite's
// origin rotated as the glyph offsets are (its y scaled by sx as well).
void RotatedStart(const CFontKW& font, const CSprite& s, float x, float y, float sx, float sy, float sn,
                  float c, float* px, float* py) {
    // The line runs along (c, -sn) and its downward direction is (sn, c). At 90 degrees and scale
    // 1, an origin of (4, 6) and an ascender offset of 2 start the line at (x + 4, y - 4).
    const float ox = static_cast<float>(s.xOrigin) * sx, oy = static_cast<float>(s.yOrigin) * sx;
    *px = x - static_cast<float>(font.ascenderOffset) * sn * sy + ox * c + oy * sn;
    *py = y - static_cast<float>(font.ascenderOffset) * c * sy - ox * sn + oy * c;
}

}  // namespace

std::unique_ptr<CFontKW> Font_MakeFromSprite(int32_t sprite, const char* characters, bool proportional,
                                             int32_t separation) {
    auto font = std::make_unique<CFontKW>();
    const CSprite* s = Sprite_Get(sprite);
    // Failure is an invalid font, not a null one: the callers read its valid flag without testing
    // the pointer.
    if (s == nullptr || s->pageEntries.empty()) {
        font->valid = false;
        return font;
    }
    font->name = s->name != nullptr ? s->name : "";
    font->sprite = sprite;
    std::vector<uint16_t> points;
    const char* cursor = characters != nullptr ? characters : "";
    while (*cursor != 0) points.push_back(static_cast<uint16_t>(UTF8_GetChar(&cursor)));
    const bool addSpace = std::find(points.begin(), points.end(), kSpace) == points.end();
    // Characters and frames pair up by position until the shorter list ends: five characters on
    // three frames make three glyphs, and three characters on five frames leave two frames unused.
    const size_t drawn = std::min(points.size(), static_cast<size_t>(std::max(s->frameCount, 0)));
    int16_t widest = 0;
    for (size_t j = 0; j < drawn; ++j) {
        FontGlyph g;
        g.character = points[j];
        g.width = static_cast<int16_t>(j);
        g.height = static_cast<int16_t>(s->height);
        Metrics(*s, static_cast<int32_t>(j), proportional, separation, &g);
        if (g.character != kSpace) widest = std::max(widest, g.shift);
        font->glyphs.push_back(std::move(g));
    }
    // The added space needs no frame of its own: its frame index is one past the last used, and
    // the drawing functions skip spaces and only move the pen.
    if (addSpace) {
        FontGlyph space;
        space.character = kSpace;
        space.width = static_cast<int16_t>(drawn);
        space.height = static_cast<int16_t>(s->height);
        space.shift = widest;
        font->glyphs.push_back(std::move(space));
    }
    // Each record carries its frame index, so sorting does not break the pairing. Being stable,
    // the sort keeps repeated characters in frame order: "ABA" becomes A of frame 0, A of frame 2,
    // then B.
    std::stable_sort(font->glyphs.begin(), font->glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    font->first = font->glyphs.empty() ? 0 : font->glyphs.front().character;
    font->last = font->first + static_cast<int32_t>(font->glyphs.size());
    font->lineHeight = s->height;
    return font;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    // The temporary string lives until the call returns, which is as long as its characters are
    // needed. A missing sprite gives an empty string here and then an invalid font.
    return Font_AddSpriteExt(sprite, Consecutive(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return Font_AppendNew(Font_MakeFromSprite(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_ReplaceSpriteExt(index, sprite, Consecutive(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    // Font_ReplaceSlot does not check the index, so it is checked here. An empty slot inside the
    // table is accepted and filled.
    if (index < 0 || index >= Font_SlotCount()) return false;
    // Built completely before the slot is touched, so a failure cannot lose the old font.
    std::unique_ptr<CFontKW> font = Font_MakeFromSprite(sprite, characters, proportional, separation);
    if (!font->valid) return false;
    Font_ReplaceSlot(index, std::move(font));
    return true;
}

void SpriteFont_Draw(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                     uint32_t colour, float alpha, bool spaced, float spacing) {
    const CSprite* s = Sprite_Get(font.sprite);
    if (s == nullptr || text == nullptr) return;
    // With line height 20, ascender 12, ascender offset 2 and scale 1, spaced text starts at y + 6
    // and other text at y - 2.
    const float top = spaced
                          ? y + static_cast<float>(font.lineHeight - font.ascender - font.ascenderOffset) * sy
                          : y - static_cast<float>(font.ascenderOffset) * sy;
    float px = x + static_cast<float>(s->xOrigin) * sx;
    const float py = top + static_cast<float>(s->yOrigin) * sy;
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = font.GetGlyph(*ch);
        // A character without a glyph leaves the pen where it is and takes no spacing either.
        if (g == nullptr) continue;
        if (*ch != kSpace)
            s->Draw(g->width, px + static_cast<float>(g->offset) * sx, py, sx, sy, 0.0f, colour, alpha);
        px += static_cast<float>(g->shift) * sx;
        // The spacing is added as given, not scaled by sx, and follows spaces and the last
        // character too.
        if (spaced) px += spacing;
    }
}

void SpriteFont_DrawRotated(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                            float angle, uint32_t colour, float alpha) {
    const CSprite* s = Sprite_Get(font.sprite);
    if (s == nullptr || text == nullptr) return;
    // Degrees to radians: the factor is pi / 180.
    const float theta = angle * 0.017453292f;
    const float sn = std::sin(theta), c = std::cos(theta);
    float px = 0.0f, py = 0.0f;
    RotatedStart(font, *s, x, y, sx, sy, sn, c, &px, &py);
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = font.GetGlyph(*ch);
        if (g == nullptr) continue;
        const float along = static_cast<float>(g->offset) * sx;
        if (*ch != kSpace) s->Draw(g->width, px + along * c, py - along * sn, sx, sy, angle, colour, alpha);
        // At 90 degrees, a shift of 10 and sx 2 move the pen by 20 in negative y and leave x as it
        // was, up to rounding.
        const float advance = static_cast<float>(g->shift) * sx;
        px += advance * c;
        py -= advance * sn;
    }
}

// Draws the line in two passes, as a glyph's corner colours depend on its place in the whole line:
// the first measures the width, the second draws.
void SpriteFont_DrawColour(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                           float angle, const uint32_t (&k)[4], float alpha, bool transformed) {
    const CSprite* s = Sprite_Get(font.sprite);
    if (s == nullptr || text == nullptr) return;
    float lineWidth = 0.0f;
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = font.GetGlyph(*ch);
        // The sum loses its fraction after each glyph: shifts of 5 and 5 at a font scale of 1.5
        // give 7, then 14. The gradient is measured with the font's scaleX, while the pen below
        // moves by sx.
        lineWidth =
            static_cast<float>(static_cast<int32_t>(lineWidth + (g != nullptr ? g->shift : 0) * font.scaleX));
    }
    const float theta = transformed ? angle * 0.017453292f : 0.0f;
    const float sn = std::sin(theta), c = std::cos(theta);
    float px = x, py = y - static_cast<float>(font.ascenderOffset) * sy;
    if (transformed) RotatedStart(font, *s, x, y, sx, sy, sn, c, &px, &py);
    float before = 0.0f;  // the line's width drawn so far, for the corner colours
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = font.GetGlyph(*ch);
        if (g == nullptr) continue;
        const float advance = static_cast<float>(g->shift) * font.scaleX;
        if (*ch != kSpace) {
            // The glyph's left and right edges as fractions of the line: width 40, 10 already
            // passed and an advance of 20 give 0.25 and 0.75. One glyph's f1 is the next one's f0,
            // so neighbours meet in the same colour. A width of zero would divide by zero, hence
            // the test.
            const float f0 = lineWidth > 0 ? before / lineWidth : 0.0f;
            const float f1 = lineWidth > 0 ? (before + advance) / lineWidth : 0.0f;
            const float along = static_cast<float>(g->offset) * sx;
            // The whole frame is drawn. Its corners blend k[0] to k[1] along one edge and k[3] to
            // k[2] along the opposite one.
            s->DrawGeneral(g->width, 0, 0, static_cast<float>(s->width), static_cast<float>(s->height),
                           px + along * c, py - along * sn, sx, sy, transformed ? angle : 0.0f,
                           Colour_Merge(k[0], k[1], f0), Colour_Merge(k[0], k[1], f1),
                           Colour_Merge(k[3], k[2], f1), Colour_Merge(k[3], k[2], f0), alpha);
        }
        // The plain colour form counts spaces in the gradient; the transformed one does not.
        if (*ch != kSpace || !transformed) before += advance;
        // Without a transform sn is 0 and c is 1, so the same step moves the pen along x only.
        const float step = static_cast<float>(g->shift) * sx;
        px += step * c;
        py -= step * sn;
    }
}
