// Fonts made from the frames of a sprite: one glyph per frame, each drawn through the
// sprite's own drawing. The glyph record is read differently from other fonts: its width
// field holds the frame index, its height field the sprite's height; x and y are unused and
// there is no kerning or SDF.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class CFontKW;

// The sprite constructor: the characters (UTF-8) in frame order, a space added when none is
// among them (as wide as the widest glyph); proportional glyphs take their frame's width.
// Invalid when the sprite does not exist or has no page entries.
std::unique_ptr<CFontKW> Font_MakeFromSprite(int32_t sprite, const char* characters, bool proportional,
                                             int32_t separation);

// New fonts from a sprite (font_add_sprite / _ext): the index, or -1 when the font is invalid.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// The font at index replaced by one made from the sprite (the slot keeps its name); false
// for an index outside the table or an invalid font (the old one stays).
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);

// Drawing a line of a sprite font (CFontKW's drawing operations call these for fonts
// whose sprite is set); colours and alpha as there.
void SpriteFont_Draw(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                     uint32_t colour, float alpha, bool spaced, float spacing);
void SpriteFont_DrawRotated(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                            float angle, uint32_t colour, float alpha);
void SpriteFont_DrawColour(CFontKW& font, float x, float y, const uint32_t* text, float sx, float sy,
                           float angle, const uint32_t (&corners)[4], float alpha, bool transformed);
