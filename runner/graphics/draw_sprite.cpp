#include "graphics/draw_sprite.h"

#include <algorithm>
#include <cmath>

#include "code/script_error.h"
#include "graphics/draw_state.h"
#include "object/instance.h"
#include "sprite/sprite.h"

namespace {

CInstance* g_drawingInstance = nullptr;

// Makes an instance the one being drawn for a scope and puts the previous one back.
class DrawingInstance {
public:
    explicit DrawingInstance(CInstance* instance) : previous_(g_drawingInstance) {
        g_drawingInstance = instance;
    }
    ~DrawingInstance() { g_drawingInstance = previous_; }
    DrawingInstance(const DrawingInstance&) = delete;
    DrawingInstance& operator=(const DrawingInstance&) = delete;

private:
    CInstance* previous_;
};

const CSprite& SpriteOrError(int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) Runtime_Error("Unable to render sprite %d\n", index);
    return *sprite;
}

float FrameOf(CInstance* self, float frame) {
    if (frame >= 0.0f || self == nullptr) return frame;
    return std::trunc(self->GetImageIndex());
}

}  // namespace

CInstance* GR_Drawing_Instance() {
    return g_drawingInstance;
}

CInstance* GR_Swap_Drawing_Instance(CInstance* instance) {
    CInstance* previous = g_drawingInstance;
    g_drawingInstance = instance;
    return previous;
}

void GR_Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y) {
    const CSprite& s = SpriteOrError(sprite);
    s.DrawSimple(FrameOf(self, frame), x, y);
}

void GR_Draw_Sprite_Ext(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, float alpha) {
    const CSprite& s = SpriteOrError(sprite);
    const float f = FrameOf(self, frame);
    DrawingInstance drawing(self);
    s.Draw(f, x, y, xscale, yscale, angle, colour & 0xFFFFFFu, alpha);
}

void GR_Draw_Sprite_Part(CInstance* self, int32_t sprite, float frame, float left, float top, float width,
                         float height, float x, float y) {
    const CSprite& s = SpriteOrError(sprite);
    const float f = FrameOf(self, frame);
    s.DrawPart(static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f)), left, top, width, height, x, y, 1.0f,
               1.0f, 0xFFFFFF, GR_Draw_Get_Alpha());
}

void GR_Draw_Self(CInstance* self) {
    const CSprite* sprite = self != nullptr ? Sprite_Get(self->spriteIndex) : nullptr;
    if (sprite == nullptr) {
        Runtime_Error("Trying to draw non-existing sprite.");
        return;  // errors trapped: nothing to draw
    }
    GR_Draw_SelfWithSprite(self, *sprite);
}

namespace {

// The instance's frame for the sprite: its image index as it stands when the instance saw
// the sprite's frame count last time (no skeleton, no rescaling: what GetImageIndexOf then
// gives and changes nothing), else through GetImageIndexOf.
float FrameToDraw(CInstance* self, const CSprite& sprite) {
    if (self->objectKind == OBJECT_KIND_INSTANCE && self->skeleton == nullptr && sprite.frameCount > 0 &&
        self->frameCountSeen == static_cast<float>(sprite.frameCount)) [[likely]]
        return self->imageIndex;
    return self->GetImageIndexOf(&sprite);
}

}  // namespace

// The sprite's Draw, its cull made here: an effect's many copies outside the view then cost
// no call of the draw itself.
void GR_Draw_SelfWithSprite(CInstance* self, const CSprite& sprite) {
    DrawingInstance drawing(self);
    const float frame = FrameToDraw(self, sprite);
    if (sprite.kind == SPRITE_KIND_SKELETON) {
        sprite.Draw(frame, self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
                    self->imageBlend, self->imageAlpha);
        return;
    }
    if (sprite.IsCulledAt(self->x, self->y, self->imageXScale, self->imageYScale)) return;
    sprite.DrawUnculled(frame, self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
                        self->imageBlend, self->imageAlpha);
}
