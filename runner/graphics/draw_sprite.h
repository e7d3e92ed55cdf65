// The sprite drawing entry points that compiled game code calls directly, each with the
// calling instance first, and the instance being drawn (read by skeleton sprites).
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

// A frame below 0 means the instance's image index. A sprite index naming no sprite raises
// "Unable to render sprite %d\n".
void GR_Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y);
void GR_Draw_Sprite_Ext(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, float alpha);
// Scale 1, white, the draw alpha.
void GR_Draw_Sprite_Part(CInstance* self, int32_t sprite, float frame, float left, float top, float width,
                         float height, float x, float y);
// The instance's own sprite with its image index, position, scales, angle, blend and alpha;
// "Trying to draw non-existing sprite." when it has none.
void GR_Draw_Self(CInstance* self);
// GR_Draw_Self for a caller that has found the instance's sprite already.
void GR_Draw_SelfWithSprite(CInstance* self, const CSprite& sprite);

// The instance being drawn, or null.
CInstance* GR_Drawing_Instance();
// Makes instance (or none) the one being drawn and returns the one it replaces.
CInstance* GR_Swap_Drawing_Instance(CInstance* instance);
