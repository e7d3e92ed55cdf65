// The sprite-drawing built-ins. A sub-image of -1 selects the calling instance's current
// frame: draw_sprite and draw_sprite_ext take it as the instance reports it (and treat any
// value within the runtime epsilon of -1 so), the others round it down.
#include <cmath>
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_graphics_handlers.h"
#include "graphics/draw_sprite.h"
#include "graphics/draw_state.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "room/room_state.h"
#include "sprite/sprite.h"

namespace {

constexpr double kRuntimeEpsilon = 0.00001;

// Makes the calling instance the one being drawn for a scope.
class DrawingAs {
public:
    explicit DrawingAs(CInstance* instance) : previous_(GR_Swap_Drawing_Instance(instance)) {}
    ~DrawingAs() { GR_Swap_Drawing_Instance(previous_); }
    DrawingAs(const DrawingAs&) = delete;
    DrawingAs& operator=(const DrawingAs&) = delete;

private:
    CInstance* previous_;
};

// The sprite of argument 0 after "Trying to draw non-existing sprite." and "Unable to
// render sprite %d\n", or null after an error.
const CSprite* DrawableSprite(int32_t index) {
    if (!Sprite_Exists(index)) {
        Runtime_Error("Trying to draw non-existing sprite.");
        return nullptr;
    }
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) Runtime_Error("Unable to render sprite %d\n", index);
    return sprite;
}

// draw_sprite's frame: a value within the epsilon of -1 is the instance's image index.
float SimpleFrame(QBObjectBase* self, double subImage) {
    if (std::fabs(subImage + 1.0) > kRuntimeEpsilon) return static_cast<float>(subImage);
    CInstance* instance = Collision_SelfInstance(self);
    return instance != nullptr ? instance->GetImageIndex() : -1.0f;
}

// The other built-ins' frame: -1 is the instance's image index rounded down.
int32_t WholeFrame(QBObjectBase* self, int32_t subImage) {
    if (subImage != -1) return subImage;
    CInstance* instance = Collision_SelfInstance(self);
    return instance != nullptr ? static_cast<int32_t>(std::floor(instance->GetImageIndex())) : -1;
}

// The refusal of a sprite kind a built-in cannot draw; true when the sprite may be drawn.
bool KindAllowed(const CSprite& sprite, const char* vectorMessage, const char* skeletonMessage) {
    if (sprite.kind == SPRITE_KIND_VECTOR && vectorMessage != nullptr) {
        Runtime_ErrorText(vectorMessage);
        return false;
    }
    if (sprite.kind == SPRITE_KIND_SKELETON && skeletonMessage != nullptr) {
        Runtime_ErrorText(skeletonMessage);
        return false;
    }
    return true;
}

// The part built-ins check existence only, then the kind.
const CSprite* PartSprite(int32_t index, const char* vectorMessage, const char* skeletonMessage) {
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (sprite == nullptr) {
        Runtime_Error("Trying to draw non-existing sprite.");
        return nullptr;
    }
    return KindAllowed(*sprite, vectorMessage, skeletonMessage) ? sprite : nullptr;
}

}  // namespace

FUNCTION_HANDLER(F_DrawSelf) {
    CInstance* instance =
        self != nullptr && self->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(self) : nullptr;
    const CSprite* sprite = instance != nullptr ? Sprite_Get(instance->spriteIndex) : nullptr;
    if (sprite == nullptr) {
        Runtime_Error("Trying to draw non-existing sprite.");
        return;
    }
    GR_Draw_SelfWithSprite(instance, *sprite);
}

// The handler's draw for an instance whose sprite exists; a skeleton sprite (whose drawing
// may raise errors) and the missing-sprite error go to the handler.
bool FF_DrawSelf(QBObjectBase* self, const double*, RValue*) {
    if (self == nullptr || self->objectKind != OBJECT_KIND_INSTANCE) return false;
    CInstance* instance = static_cast<CInstance*>(self);
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (sprite == nullptr || sprite->kind == SPRITE_KIND_SKELETON) return false;
    GR_Draw_SelfWithSprite(instance, *sprite);
    return true;
}

FUNCTION_HANDLER(F_DrawSprite) {
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr) return;
    sprite->DrawSimple(SimpleFrame(self, Builtin_Real(argc, args, 1)), a.F(2), a.F(3));
}

FUNCTION_HANDLER(F_DrawSpriteExt) {
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr) return;
    const float frame = SimpleFrame(self, Builtin_Real(argc, args, 1));
    DrawingAs drawing(Collision_SelfInstance(self));
    sprite->Draw(frame, a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.C(7), a.F(8));
}

FUNCTION_HANDLER(F_DrawSpritePart) {
    const ArgList a{argc, args};
    const CSprite* sprite = PartSprite(a.I(0), "draw_sprite_part: not supported for vector sprites",
                                       "draw_sprite_part: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    sprite->DrawPart(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.F(7), 1.0f, 1.0f,
                     0xFFFFFF, GR_Draw_Get_Alpha());
}

FUNCTION_HANDLER(F_DrawSpritePartExt) {
    const ArgList a{argc, args};
    const CSprite* sprite = PartSprite(a.I(0), "draw_sprite_part_ext: not supported for vector sprites",
                                       "draw_sprite_part_ext: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    sprite->DrawPart(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.F(7), a.F(8), a.F(9),
                     a.C(10), a.F(11));
}

FUNCTION_HANDLER(F_DrawSpriteStretched) {
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr || !KindAllowed(*sprite, nullptr, "draw_sprite_stretched: not supported for skeleton based sprites"))
        return;
    sprite->DrawStretched(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), 0xFFFFFF, GR_Draw_Get_Alpha());
}

FUNCTION_HANDLER(F_DrawSpriteStretchedExt) {
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr ||
        !KindAllowed(*sprite, nullptr, "draw_sprite_stretched_ext: not supported for skeleton based sprites"))
        return;
    sprite->DrawStretched(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), a.C(6), a.F(7));
}

// Outside any room nothing is drawn and nothing is checked.
FUNCTION_HANDLER(F_DrawSpriteTiled) {
    if (g_CurrentRoom == nullptr) return;
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr || !KindAllowed(*sprite, nullptr, "draw_sprite_tiled: not supported for skeleton based sprites"))
        return;
    sprite->DrawTiled(WholeFrame(self, a.I(1)), a.F(2), a.F(3), 1.0f, 1.0f, true, true, 0xFFFFFF,
                      GR_Draw_Get_Alpha());
}

FUNCTION_HANDLER(F_DrawSpriteTiledExt) {
    if (g_CurrentRoom == nullptr) return;
    const ArgList a{argc, args};
    const CSprite* sprite = DrawableSprite(a.I(0));
    if (sprite == nullptr ||
        !KindAllowed(*sprite, nullptr, "draw_sprite_tiled_ext: not supported for skeleton based sprites"))
        return;
    sprite->DrawTiled(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), true, true, a.C(6), a.F(7));
}

FUNCTION_HANDLER(F_DrawSpriteGeneral) {
    const ArgList a{argc, args};
    const CSprite* sprite = PartSprite(a.I(0), "draw_sprite_general: not supported for vector sprites",
                                       "draw_sprite_general: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    sprite->DrawGeneral(WholeFrame(self, a.I(1)), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.F(7), a.F(8), a.F(9),
                        a.F(10), a.C(11), a.C(12), a.C(13), a.C(14), a.F(15));
}

// The sub-image goes to the sprite unchanged: -1 wraps like any other frame.
FUNCTION_HANDLER(F_DrawSpritePos) {
    const ArgList a{argc, args};
    const CSprite* sprite = PartSprite(a.I(0), "draw_sprite_pos: not supported for vector sprites",
                                       "draw_sprite_pos: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    sprite->DrawPos(a.I(1), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.F(7), a.F(8), a.F(9), 0xFFFFFFFFu, a.F(10));
}
