// A room's layers as a whole: copying them from another room, preparing them when the room
// starts, releasing their run-time data when it ends, and freeing them.
#include "code/object.h"
#include "loader/loader_state.h"
#include "object/instance.h"
#include "option/header.h"
#include "room/layer.h"
#include "room/layer_script.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "room/room.h"

// The destination shares a name that lies in the game data (or none); any other is copied.
static const char* CopyName(const char* name, std::string* storage) {
    if (name == nullptr || Loader_IsInImage(name)) return name;
    *storage = name;
    // The pointer stays valid while storage lives unchanged, so storage must belong to the same
    // record as the name.
    return storage->c_str();
}

// Shared by the sprite, particle system, tile and sequence kinds; a tilemap takes just x and y.
static void CopyPlacement(CLayerElement* d, const CLayerElement* s) {
    d->xscale = s->xscale;
    d->yscale = s->yscale;
    d->angle = s->angle;
    d->blend = s->blend;
    d->alpha = s->alpha;
    d->x = s->x;
    d->y = s->y;
}

// The kind data a copied element takes from its source.
static void CopyElementData(CLayerElement* d, const CLayerElement* s) {
    // Expects d fresh from the pool and of the same kind as s, since fields not copied here keep
    // the kind's defaults.
    switch (s->kind) {
        case LAYER_ELEMENT_BACKGROUND:
            // Copies the contents into the record the pool gave d, so the two elements never share
            // one.
            if (s->background != nullptr) *d->background = *s->background;
            break;
        case LAYER_ELEMENT_INSTANCE:
            d->instanceId = s->instanceId;  // bound later
            break;
        case LAYER_ELEMENT_SPRITE:
            CopyPlacement(d, s);
            d->spriteIndex = s->spriteIndex;
            d->imageIndex = s->imageIndex;
            // Taken from the source's image index and not from its head position, as ReadSprite
            // does.
            d->sequenceHeadPosition = s->imageIndex;
            d->imageSpeed = s->imageSpeed;
            d->speedType = s->speedType;
            break;
        case LAYER_ELEMENT_TILEMAP:
            d->tileSet = s->tileSet;
            d->x = s->x;
            d->y = s->y;
            d->width = s->width;
            d->height = s->height;
            d->animationFrame = s->animationFrame;
            if (s->cells != nullptr) {
                // Reads through cells with the source's size, and gives the copy storage of its
                // own so that later tile changes stay in one room.
                d->cellStorage.assign(
                    s->cells, s->cells + static_cast<size_t>(s->width) * static_cast<size_t>(s->height));
                // Must follow the assign, which may move the storage.
                d->cells = d->cellStorage.data();
            }
            break;
        case LAYER_ELEMENT_PARTICLE_SYSTEM:
            CopyPlacement(d, s);
            d->particleSystem = s->particleSystem;
            d->particleAsset = s->particleAsset;
            break;
        case LAYER_ELEMENT_TILE:
            CopyPlacement(d, s);
            d->tileVisible = s->tileVisible;
            d->spriteIndex = s->spriteIndex;
            d->width = s->width;
            d->height = s->height;
            d->left = s->left;
            d->top = s->top;
            break;
        case LAYER_ELEMENT_SEQUENCE:
            CopyPlacement(d, s);
            d->sequenceIndex = s->sequenceIndex;
            d->sequenceInstanceId = s->sequenceInstanceId;
            d->speedScale = s->speedScale;
            d->playback = s->playback;
            d->headPosition = s->headPosition;
            break;
        case LAYER_ELEMENT_OLD_TILEMAP:
            // The data is owned by one element, so the copy gets a duplicate.
            if (s->oldTilemap != nullptr)
                d->oldTilemap = std::make_unique<LayerOldTilemapData>(*s->oldTilemap);
            break;
        default:
            break;
    }
}

static void CopyLayerFields(CLayer* d, const CLayer* s) {
    d->id = s->id;
    d->depth = s->depth;
    d->x = s->x;
    d->y = s->y;
    d->hspeed = s->hspeed;
    d->vspeed = s->vspeed;
    d->visible = s->visible;
    Layer_SetScriptBegin(d, &s->beginScript);
    Layer_SetScriptEnd(d, &s->endScript);
    d->effectEnabled = s->effectEnabled;
    d->effectEnabled2 = s->effectEnabled2;
    if (Value_Kind(&s->effect) != VALUE_UNDEFINED) Layer_SetEffect(d, &s->effect);
    d->shader = s->shader;
    // A deep copy, since each layer owns and frees its effect description.
    if (s->effectInfo != nullptr) d->effectInfo = std::make_unique<LayerEffectInfo>(*s->effectInfo);
    d->name = CopyName(s->name, &d->nameStorage);
}

void Layer_CopyRoomLayers(CRoom* destination, CRoom* source) {
    // Copying a room to itself must stop here, because the clear below would free the layers about
    // to be read.
    if (destination == nullptr || source == nullptr || destination == source) return;
    Layer_ClearRoom(destination);
    destination->ClearEffectLayers();
    RoomLayers* layers = &destination->layers;
    for (const CLayer* s = source->layers.list.first; s != nullptr; s = s->next) {
        CLayer* d = LayerPool_TakeLayer();
        CopyLayerFields(d, s);
        // The copy holds the effect too: the room's list lets the effects' release find it.
        if (Value_Kind(&d->effect) == VALUE_OBJECT && d->effect.obj != nullptr &&
            d->effect.obj->objectKind == OBJECT_KIND_EFFECT_INSTANCE)
            destination->AddEffectLayer(d->id);
        for (const CLayerElement* se = s->elements.first; se != nullptr; se = se->next) {
            CLayerElement* de = LayerPool_TakeElement(se->kind);
            // The pool makes no element for kinds outside 1 to 8, and such an element is left out
            // of the copy.
            if (de == nullptr) continue;
            // Keeps the source's id without taking a new one, so an element has the same id in
            // both rooms; each room looks it up in its own map.
            de->id = se->id;
            de->name = CopyName(se->name, &de->nameStorage);
            CopyElementData(de, se);
            // Comes after the kind data because the instance id, a key of the room's maps, must be
            // set by then.
            Layer_InsertElement(destination, d, de, false);
        }
        // The source is in depth order already.
        LayerList_InsertBefore(&layers->list, d, nullptr);
        // The insert above is given just the list, so the id map has to be filled separately.
        layers->layerMap.Insert(d->id, d);
    }
}

// Works in three passes: sets up each element's run-time data, puts instances that are on no layer
// onto one, then moves deactivated instances' elements to the end of their layers.
void Layer_PrepareRoom(CRoom* room) {
    if (room == nullptr || !Header_IsNewerRuntime()) return;
    for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next) {
        for (CLayerElement* e = layer->elements.first; e != nullptr;) {
            // Binding may drop another element of the same instance: step first.
            CLayerElement* next = e->next;
            LayerElement_InitRuntime(room, layer, e);
            e = next;
        }
    }
    // Runs after the elements are bound; the flag test passes over instances already on a layer,
    // so they are not added twice.
    for (InstanceList* list : {&room->activeList, &room->deactivatedList})
        for (CInstance* i = list->first; i != nullptr; i = i->next)
            if ((i->instanceFlags & INSTANCE_FLAG_ON_LAYER) == 0) Layer_AddInstance(room, i);
    for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next) {
        std::vector<CLayerElement*> deactivated;
        // Collected first and moved afterwards, because relinking an element changes the links
        // this walk follows. Walking backwards reverses their order: with b and d deactivated, A b
        // C d becomes A C d b.
        for (CLayerElement* e = layer->elements.last; e != nullptr; e = e->prev)
            if (LayerElement_IsDeactivatedInstance(e)) deactivated.push_back(e);
        for (CLayerElement* e : deactivated) {
            LayerElementList_Unlink(&layer->elements, e);
            LayerElementList_Append(&layer->elements, e);
        }
    }
}

void Layer_EndRoom(CRoom* room) {
    if (room == nullptr) return;
    // Releases run-time data but leaves the layers and elements in the room; Layer_ClearRoom is
    // what frees them.
    for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next)
        for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
            LayerElement_FreeRuntime(room, e);
    LayerScript_DropInstance();
}

void Layer_ClearRoom(CRoom* room) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr) return;
    // Takes the first layer until the list is empty, so the release below must unlink it or the
    // loop would not end. A layer's elements go before the layer itself.
    while (CLayer* layer = layers->list.first) {
        while (layer->elements.first != nullptr) Layer_FreeElement(room, layer, layer->elements.first, false);
        Layer_ReleaseToPool(layers, layer);
    }
    layers->layerMap.Clear();
    layers->elementMap.Clear();
    layers->instanceMap.Clear();
    // The element it pointed to is back in the pool and may be handed to another room.
    layers->lastElement = nullptr;
}
