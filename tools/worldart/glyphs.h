// Glyph art: the sprite fonts (one frame per character of the font's glyph string, in its
// order) and the two key glyph sheets (a grid of key caps per frame, frame 1 the caps pressed).
#pragma once

#include <cstdint>
#include <string>

#include "worldart/canvas.h"

namespace worldart {

inline constexpr int32_t kFontGlyphWidth = 7, kFontGlyphHeight = 9;

// A strip of 7 x 9 frames, one per code point of the UTF-8 glyph string: a 5 x 7 glyph in
// fill with a one-pixel outline. Code points without a glyph get an outlined box.
Canvas Glyphs_FontStrip(const std::string& utf8, uint32_t fill, uint32_t outline);
// The key glyph sheet: two 64 x 64 frames side by side, four by four 16 x 16 key caps.
Canvas Glyphs_KeySheet();
// The small key glyph sheet: two 32 x 36 frames side by side, four by four 8 x 9 key caps.
Canvas Glyphs_KeySheetMini();

}  // namespace worldart
