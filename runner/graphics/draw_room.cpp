#include "graphics/draw_room.h"

#include "graphics_api/view.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "particle/particle_draw.h"
#include "room/layer.h"
#include "room/room.h"
#include "sprite/sprite.h"

namespace {

void DrawBackground(const CLayer& layer, const LayerBackgroundData& b, float roomW, float roomH) {
    const CSprite* sprite = Sprite_Get(b.spriteIndex);
    if (!b.visible || sprite == nullptr || sprite->frameCount <= 0) return;
    const auto frame = static_cast<int32_t>(b.imageIndex);
    if (b.stretch) {
        sprite->DrawStretched(frame, layer.x, layer.y, roomW, roomH, b.blend, b.alpha);
        return;
    }
    if (!b.htiled && !b.vtiled) {
        sprite->Draw(static_cast<float>(frame), layer.x, layer.y, b.xscale, b.yscale, 0.0f, b.blend, b.alpha);
        return;
    }
    sprite->DrawTiled(frame, layer.x, layer.y, b.xscale, b.yscale, b.htiled, b.vtiled, b.blend, b.alpha);
}

void DrawInstance(CInstance* instance) {
    if (instance == nullptr || (instance->instanceFlags & INSTANCE_FLAG_VISIBLE) == 0 ||
        (instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) != 0)
        return;
    // An object with a Draw event draws itself in the Draw pass instead.
    if (instance->object != nullptr && instance->object->HasEvent(EVENT_TYPE_DRAW, 0)) return;
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (sprite == nullptr) return;
    sprite->Draw(instance->GetImageIndex(), instance->x, instance->y, instance->imageXScale,
                 instance->imageYScale, instance->imageAngle, instance->imageBlend, instance->imageAlpha);
}

}  // namespace

void Draw_RoomLayers(CRoom* room) {
    if (room == nullptr) return;
    const auto w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    GR_Set_View_Area(0.0f, 0.0f, w, h, 0.0f);
    // The list's head is the lowest depth, drawn last (on top).
    for (CLayer* layer = room->layers.list.last; layer != nullptr; layer = layer->prev) {
        if (!layer->visible) continue;
        for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
            switch (e->kind) {
                case LAYER_ELEMENT_BACKGROUND:
                    if (e->background != nullptr) DrawBackground(*layer, *e->background, w, h);
                    break;
                case LAYER_ELEMENT_INSTANCE:
                    DrawInstance(e->instance);
                    break;
                case LAYER_ELEMENT_SPRITE:
                    if (const CSprite* s = Sprite_Get(e->spriteIndex))
                        s->Draw(e->imageIndex, e->x, e->y, e->xscale, e->yscale, e->angle, e->blend,
                                e->alpha);
                    break;
                case LAYER_ELEMENT_PARTICLE_SYSTEM:
                    ParticleSystem_DrawElement(e);
                    break;
                default:
                    break;
            }
        }
    }
}
