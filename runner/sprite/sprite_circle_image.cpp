/*
 * Draws a disc on a temporary surface, reads its pixels back and gives them to an existing sprite,
 * which is changed only once the pixels are in hand.
 */
#include "sprite/sprite_circle_image.h"

#include <memory>

#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "image/bitmap32.h"
#include "sprite/sprite.h"

int32_t Sprite_MakeCircleImage(int32_t index) {
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return -1;
    constexpr int32_t kSize = SPRITE_CIRCLE_IMAGE_SIZE;
    const int32_t surface = GR_Surface_Create(kSize, kSize, -1, SURFACE_RGBA8UNORM);
    if (surface < 0) return -1;
    if (!GR_Surface_Set_Target_Main(surface)) {
        GR_Surface_Free(surface, true);
        return -1;
    }
    // A new render target's contents are undefined: the corners must stay transparent.
    GR_Draw_Clear_Alpha(0, 0.0f);
    constexpr float kCentre = kSize / 2.0f;
    GR_Draw_Circle(kCentre, kCentre, kCentre, false);
    const std::unique_ptr<CBitmap32> pixels = GR_Surface_Screenshot_Part(surface, 0, 0, kSize, kSize);
    // The target is reset and the surface freed before the pixels are checked, so a failed
    // read-back leaves neither behind.
    GR_Surface_Reset_Target();
    GR_Surface_Free(surface, true);
    if (pixels == nullptr) return -1;
    sprite->CreateFromBitmap(*pixels, false, false, false, false, 0, 0, true);
    return index;
}
