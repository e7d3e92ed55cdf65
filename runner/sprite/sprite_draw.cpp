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

namespace {

// The culling test's terms for the usual 2D drawing, worked out once per matrix change: an
// identity world matrix and planes that each test one axis (an unturned view). There the
// test of plane i, ((p0 * c0 + p1 * c1) + p2 * c2) + p3 < -r on the transformed centre c,
// is exactly a[i] * v[axis[i]] + d[i] < -r on the untransformed one for finite
// coordinates: the identity gives c = v, and each zero coefficient adds only a zero.
struct AxisCull {
    uint32_t generation = 0;  // the matrices it was worked out for (they start at 1)
    bool axisAligned = false;
    float scale = 0.0f;  // the world's, 1 for the identity
    int8_t axis[6] = {};
    float a[6] = {}, d[6] = {};
};

bool IsIdentity(const float* m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

void Derive(AxisCull& c) {
    c.generation = GR_D3D_MatrixGeneration();
    const WorldCull world = GR_D3D_GetWorldCull();
    const FrustumPlanes& planes = GR_D3D_GetFrustumPlanes();
    c.scale = world.scale;
    c.axisAligned = IsIdentity(world.world);
    for (int i = 0; i < 6 && c.axisAligned; ++i) {
        const float* p = planes.plane[i];
        const int nonZero = (p[0] != 0.0f) + (p[1] != 0.0f) + (p[2] != 0.0f);
        c.axis[i] = static_cast<int8_t>(p[1] != 0.0f ? 1 : p[2] != 0.0f ? 2 : 0);
        c.a[i] = p[c.axis[i]];
        c.d[i] = p[3];
        c.axisAligned = nonZero <= 1;
    }
}

// Found and made when the program starts, so the test every sprite drawn makes tests no
// guard of a local static (Draw_State makes its state on its first call, whenever that is).
AxisCull g_axisCull;
const DrawState& g_drawState = Draw_State();

// The test through the world matrix and the frustum planes, for any other view or a
// coordinate that is not finite.
[[gnu::noinline]] bool SphereVisibleTransformed(float x, float y, float depth, float radius) {
    // The matrix's scale is worked out once per matrix change.
    const WorldCull world = GR_D3D_GetWorldCull();
    float centre[3];
    Matrix_TransformPoint(world.world, x, y, depth, centre);
    const float r = radius * world.scale;
    const FrustumPlanes& planes = GR_D3D_GetFrustumPlanes();
    for (const auto& p : planes.plane)
        if (p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3] < -r) return false;
    return true;
}

// Sprite_SphereVisible once the matrices changed: the terms worked out again, then the test.
[[gnu::noinline]] bool SphereVisibleRederived(float x, float y, float radius) {
    Derive(g_axisCull);
    return Sprite_SphereVisible(x, y, radius);
}

}  // namespace

// Every sprite drawn asks, and most of an effect's copies end here: the usual path calls
// nothing, so it saves no register and keeps its arguments where they came.
bool Sprite_SphereVisible(float x, float y, float radius) {
    if (g_cullingOff) return true;
    if (g_axisCull.generation != GR_D3D_MatrixGeneration()) [[unlikely]]
        return SphereVisibleRederived(x, y, radius);
    const float depth = g_drawState.depth;
    // An unturned 2D view tests each plane on one coordinate.
    if (const AxisCull& cull = g_axisCull;
        cull.axisAligned && std::isfinite(x) && std::isfinite(y) && std::isfinite(depth)) {
        const float v[3] = {x, y, depth};
        const float r = radius * cull.scale;
        for (int i = 0; i < 6; ++i)
            if (cull.a[i] * v[cull.axis[i]] + cull.d[i] < -r) return false;
        return true;
    }
    return SphereVisibleTransformed(x, y, depth, radius);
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
    if (IsCulledAt(x, y, xscale, yscale)) return;
    DrawUnculled(frame, x, y, xscale, yscale, angle, colour, alpha);
}

void CSprite::DrawUnculled(float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) const {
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
