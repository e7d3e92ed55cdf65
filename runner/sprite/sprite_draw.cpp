// Drawing a sprite's frames: frame selection, culling against the view, and the textured
// quad or nine-slice mesh that draws the frame.
#include <algorithm>
#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "graphics/draw_state.h"
#include "graphics_api/matrix.h"
#include "graphics_api/view.h"
#include "object/instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace {

bool g_cullingOff = false;

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// count is positive.
int32_t Wrap(int64_t frame, int32_t count) {
    const auto m = static_cast<int32_t>(frame % count);
    return m < 0 ? m + count : m;
}

// A float frame as an integer (rounded down or truncated), NaN and huge values kept finite.
int64_t FrameNumber(float frame, bool roundDown) {
    if (!std::isfinite(frame)) return 0;
    const float f = roundDown ? std::floor(frame) : std::trunc(frame);
    return static_cast<int64_t>(std::clamp(f, -9.0e18f, 9.0e18f));
}

// A frame that may be drawn: the sprite has frames, and a sequence-driven sprite draws
// nothing for a negative frame.
bool Drawable(const CSprite& s, int64_t frame) {
    return s.frameCount > 0 && !(s.sequence != nullptr && frame < 0);
}

void DrawError(const CSprite& s, int number) {
    const char* name = s.name != nullptr ? s.name : "";
    if (number == 0)
        DebugConsole_Printf("Error attempting to draw sprite %s\n", name);
    else
        DebugConsole_Printf("Error attempting to draw sprite (%d) %s\n", number, name);
}

void RefuseNineSlice() {
    Runtime_Error("This function can't be used to draw sprites that have nine-slice drawing enabled");
}

// The frame's page entry, read in place from the loaded data (drawing may repair a zero
// target size in it).
TexturePageEntry* Entry(const CSprite& sprite, int32_t frame) {
    return reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(sprite.GetPageEntry(frame)));
}

}  // namespace

void Sprite_SetCullingOff(bool off) {
    g_cullingOff = off;
}

bool Sprite_IsCullingOff() {
    return g_cullingOff;
}

bool Sprite_SphereVisible(float x, float y, float radius) {
    if (g_cullingOff) return true;
    // Every sprite drawn asks: the matrix's scale is worked out once per matrix change.
    const WorldCull world = GR_D3D_GetWorldCull();
    float centre[3];
    Matrix_TransformPoint(world.world, x, y, Draw_State().depth, centre);
    const float r = radius * world.scale;
    const FrustumPlanes& planes = GR_D3D_GetFrustumPlanes();
    for (const auto& p : planes.plane)
        if (p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3] < -r) return false;
    return true;
}

void CSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) const {
    if (kind == SPRITE_KIND_SKELETON) {
        if (skeleton != nullptr && skeleton->IsValid())
            skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    // Culled first: most sprites an effect draws lie outside the view, and the frame's
    // number is only needed for those that do not.
    const float radius = static_cast<float>(cullRadius) * std::max(std::fabs(xscale), std::fabs(yscale));
    if (!Sprite_SphereVisible(x, y, radius)) return;
    const int64_t number = FrameNumber(frame, true);
    if (!Drawable(*this, number)) return;
    const int32_t f = Wrap(number, frameCount);
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVector(f, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, xscale, yscale, angle, colour,
                   alpha);
        return;
    }
    if (kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) {
        nineSlice->Draw(x, y, static_cast<float>(width) * xscale, static_cast<float>(height) * yscale, angle,
                        colour, alpha, f, *this, false);
        return;
    }
    if (!TPE_Draw(Entry(*this, f), static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y,
                         xscale, yscale, angle * kDegreesToRadians, colour, alpha))
        DrawError(*this, 0);
}

void CSprite::DrawSimple(float frame, float x, float y) const {
    const int64_t number = FrameNumber(frame, false);
    if (!Drawable(*this, number) || kind == SPRITE_KIND_SKELETON) return;
    const int32_t f = Wrap(number, frameCount);
    if (!Sprite_SphereVisible(x, y, static_cast<float>(cullRadius))) return;
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVector(f, static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF,
                   1.0f);
        return;
    }
    if (kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) {
        nineSlice->Draw(x, y, static_cast<float>(width), static_cast<float>(height), 0.0f, 0xFFFFFF, 1.0f, f,
                        *this, false);
        return;
    }
    if (!TPE_Draw(Entry(*this, f), static_cast<float>(xOrigin), static_cast<float>(yOrigin), x, y,
                         1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f))
        DrawError(*this, 7);
}

void CSprite::DrawInstance(CInstance* instance) const {
    if (instance == nullptr) return;
    const float frame = instance->GetImageIndex();
    const float xscale = instance->imageXScale, yscale = instance->imageYScale;
    if (kind == SPRITE_KIND_SKELETON)  // the skeleton path is the plain draw's
        return Draw(frame, instance->x, instance->y, xscale, yscale, instance->imageAngle,
                    instance->imageBlend, instance->imageAlpha);
    if (frameCount <= 0 || kind != SPRITE_KIND_BITMAP) return;  // vector frames are not drawn
    const int32_t f = Wrap(FrameNumber(frame, false), frameCount);
    const float radius = static_cast<float>(cullRadius) * std::max(std::fabs(xscale), std::fabs(yscale));
    if (!Sprite_SphereVisible(instance->x, instance->y, radius)) return;
    if (HasEnabledNineSlice()) {
        nineSlice->Draw(instance->x, instance->y, static_cast<float>(width) * xscale,
                        static_cast<float>(height) * yscale, instance->imageAngle, instance->imageBlend,
                        instance->imageAlpha, f, *this, false);
        return;
    }
    if (!TPE_Draw(Entry(*this, f), static_cast<float>(xOrigin), static_cast<float>(yOrigin), instance->x,
                  instance->y, xscale, yscale, instance->imageAngle * kDegreesToRadians, instance->imageBlend,
                  instance->imageAlpha))
        DrawError(*this, 3);
}

void CSprite::DrawInstanceSimple(CInstance* instance) const {
    if (instance == nullptr) return;
    const float frame = instance->GetImageIndex();
    if (kind == SPRITE_KIND_SKELETON)
        return Draw(frame, instance->x, instance->y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    if (frameCount <= 0 || kind != SPRITE_KIND_BITMAP) return;
    const int32_t f = Wrap(FrameNumber(frame, false), frameCount);
    if (!Sprite_SphereVisible(instance->x, instance->y, static_cast<float>(cullRadius))) return;
    if (HasEnabledNineSlice()) {
        nineSlice->Draw(instance->x, instance->y, static_cast<float>(width), static_cast<float>(height), 0.0f,
                        0xFFFFFF, 1.0f, f, *this, false);
        return;
    }
    if (!TPE_Draw(Entry(*this, f), static_cast<float>(xOrigin), static_cast<float>(yOrigin), instance->x,
                  instance->y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f))
        DrawError(*this, 9);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour,
                            float alpha) const {
    if (!Drawable(*this, frame) || !(w > 0.0f) || !(h > 0.0f) || width <= 0 || height <= 0) return;
    const int32_t f = Wrap(frame, frameCount);
    if (kind == SPRITE_KIND_VECTOR) {
        DrawVector(f, 0.0f, 0.0f, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0.0f, colour,
                   alpha);
        return;
    }
    if (kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) {
        nineSlice->Draw(x, y, w, h, 0.0f, colour, alpha, f, *this, true);
        return;
    }
    if (!TPE_Draw(Entry(*this, f), 0.0f, 0.0f, x, y, w / static_cast<float>(width),
                         h / static_cast<float>(height), 0.0f, colour, alpha))
        DrawError(*this, 10);
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) const {
    if (!Drawable(*this, frame) || kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) return RefuseNineSlice();
    if (!TPE_DrawPart(Entry(*this, Wrap(frame, frameCount)), left, top, w, h, x, y, xscale, yscale, 0.0f,
                      colour, alpha))
        DrawError(*this, 12);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const {
    if (!Drawable(*this, frame) || kind != SPRITE_KIND_BITMAP) return;
    const float radians = angle * kDegreesToRadians;
    const float f = w * xscale, g = h * yscale;
    const float cx = x + 0.5f * (f * std::cos(radians) + g * std::sin(radians));
    const float cy = y + 0.5f * (g * std::cos(radians) - f * std::sin(radians));
    if (!Sprite_SphereVisible(cx, cy, 0.5f * std::sqrt(f * f + g * g))) return;
    if (HasEnabledNineSlice()) return RefuseNineSlice();
    if (!TPE_DrawGeneral(Entry(*this, Wrap(frame, frameCount)), left, top, w, h, x, y, xscale, yscale, radians, c1,
                         c2, c3, c4, alpha))
        DrawError(*this, 14);
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) const {
    if (!Drawable(*this, frame) || kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) return RefuseNineSlice();
    const TexturePageEntry* entry = Entry(*this, Wrap(frame, frameCount));
    if (entry == nullptr) return;  // a frame that is a whole texture: nothing to place
    if (!TPE_DrawPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) DrawError(*this, 5);
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                        uint32_t colour, float alpha) const {
    if (!Drawable(*this, frame)) return;
    if (kind == SPRITE_KIND_VECTOR) {
        // Vector copies cover the view; they are tiled before the nine-slice check.
        const ViewRect& view = GR_Get_View_Rect();
        const float area[4] = {view.left, view.top, view.right - view.left, view.bottom - view.top};
        return DrawVectorTiled(Wrap(frame, frameCount), x, y, xscale, yscale, tileX, tileY, area, colour, alpha);
    }
    if (kind != SPRITE_KIND_BITMAP) return;
    if (HasEnabledNineSlice()) return RefuseNineSlice();
    if (!SpriteQuad_DrawTiled(GetPageEntry(Wrap(frame, frameCount)), static_cast<float>(xOrigin),
                              static_cast<float>(yOrigin), x, y, xscale, yscale, tileX, tileY, colour, alpha))
        DrawError(*this, 16);
}
