/*
 * Turns a surface id into its texture and hands the drawing to the texture functions. Every call
 * goes through Find, so a surface that has a record but no texture at the moment is treated like
 * an unknown one. The work done here is converting degrees to radians and turning a wanted size
 * into scales; no state is kept.
 */
#include "graphics/surface_draw.h"

#include "code/script_error.h"
#include "graphics/surface.h"
#include "sprite/texture_draw.h"

namespace {

// Pi / 180: an angle of 90 degrees reaches the texture functions as about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// Null also for a record whose texture is -1, as it is during a resize, so callers may use the
// texture id unchecked.
const CSurface* Find(int32_t id) {
    const CSurface* record = GR_Surface_Get(id);
    return record != nullptr && record->texture >= 0 ? record : nullptr;
}

}  // namespace

void GR_Draw_Surface(int32_t id, float x, float y) {
    if (const CSurface* s = Find(id)) Texture_DrawSimple(s->texture, x, y);
}

void GR_Draw_Surface_Ext(int32_t id, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha) {
    if (const CSurface* s = Find(id))
        Texture_Draw(s->texture, 0, 0, x, y, xscale, yscale, angle * kDegreesToRadians, colour, alpha);
}

void GR_Draw_Surface_Stretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                               float alpha) {
    const CSurface* s = Find(id);
    // The surface's own size is checked because it is the divisor below. A 320 x 240 surface
    // stretched to 640 x 120 is drawn with scales 2 and 0.5.
    if (s == nullptr || width <= 0 || height <= 0 || s->width <= 0 || s->height <= 0) return;
    Texture_Draw(s->texture, 0, 0, x, y, width / static_cast<float>(s->width),
                 height / static_cast<float>(s->height), 0, colour, alpha);
}

bool GR_Draw_Surface_Part_Ext(int32_t id, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, uint32_t colour, float alpha) {
    const CSurface* s = Find(id);
    if (s == nullptr) {
        Runtime_ErrorText("Trying to use non-existing surface.");
        return false;
    }
    // The result is that of the texture draw, so false does not always mean that an error was
    // raised here.
    return Texture_DrawPart(s->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Draw_Surface_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) {
    if (const CSurface* s = Find(id))
        Texture_DrawGeneral(s->texture, left, top, width, height, x, y, xscale, yscale,
                            angle * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void GR_Draw_Surface_Tiled(int32_t id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                           float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                           float alpha) {
    if (const CSurface* s = Find(id))
        Texture_DrawTiled(s->texture, 0, 0, x, y, xscale, yscale, tileX, tileY, areaLeft, areaTop, areaWidth,
                          areaHeight, colour, alpha);
}
