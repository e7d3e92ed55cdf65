// The room's per-step work on its backgrounds and layers, and its lists of effect layers
// and sequence elements.
#include <algorithm>

#include "object/instance.h"
#include "option/header.h"
#include "room/room.h"
#include "sprite/sprite.h"

int32_t Sprite_GetFrameCount(int32_t spriteIndex) {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return 0;
    // Skeleton data is not loaded by this runner: a skeleton sprite counts as one frame.
    if (sprite->kind == SPRITE_KIND_SKELETON) return 1;
    return sprite->frameCount;
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground& b : backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

// Brings an image index back into [0, frames) once (a step never moves it further).
static float WrapOnce(float index, int32_t frames) {
    const auto n = static_cast<float>(frames);
    if (index >= n) return index - n;
    if (index < 0.0f) return index + n;
    return index;
}

static void AdvanceBackground(LayerBackgroundData* b, double fps) {
    if (b->speedType == 1) {
        b->imageIndex += b->imageSpeed;
    } else if (fps != 0.0) {
        b->imageIndex += static_cast<float>(b->imageSpeed / fps);
    }
    b->imageIndex = WrapOnce(b->imageIndex, Sprite_GetFrameCount(b->spriteIndex));
}

static void AdvanceSprite(CLayerElement* e, double fps) {
    const CSprite* sprite = Sprite_Get(e->spriteIndex);
    // Sprites driven by a sequence follow the sequence's head, which needs the sequence
    // player; they are left where they are.
    if (sprite == nullptr || sprite->sequence != nullptr || fps == 0.0) return;
    const double scale = sprite->playbackSpeedType == 1 ? 1.0 : fps;
    e->imageIndex += static_cast<float>(sprite->playbackSpeed / scale * e->imageSpeed);
    e->imageIndex = WrapOnce(e->imageIndex, Sprite_GetFrameCount(e->spriteIndex));
}

// Advances the layer's elements in order; a deactivated instance ends the layer's walk.
static void AdvanceElements(CLayer* layer, double fps) {
    for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        switch (e->kind) {
            case LAYER_ELEMENT_BACKGROUND:
                if (e->background != nullptr) AdvanceBackground(e->background.get(), fps);
                break;
            case LAYER_ELEMENT_SPRITE:
                AdvanceSprite(e, fps);
                break;
            case LAYER_ELEMENT_INSTANCE:
                if (e->instance != nullptr && (e->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0)
                    return;
                break;
            default:
                break;  // tile sets and sequences are animated by their own systems
        }
    }
}

void CRoom::UpdateLayers() {
    if (!Header_IsNewerRuntime()) return;
    const double fps = Room_GameFrameRate();
    for (CLayer* layer = layers.list.first; layer != nullptr; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        AdvanceElements(layer, fps);
    }
}

// ---- Effect layers and sequence elements -------------------------------------------------

// Removes the first entry equal to value by moving the last entry into its place.
static void RemoveUnordered(std::vector<int32_t>& list, int32_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

int32_t* CRoom::AddEffectLayer(int32_t layerId) {
    auto it = std::find(effectLayers.begin(), effectLayers.end(), layerId);
    if (it != effectLayers.end()) return &*it;
    effectLayers.push_back(layerId);
    return &effectLayers.back();
}

void CRoom::RemoveEffectLayer(int32_t layerId) {
    RemoveUnordered(effectLayers, layerId);
}

void CRoom::AddSequenceElement(int32_t elementId) {
    sequenceElements.push_back(elementId);
}

void CRoom::RemoveSequenceElement(int32_t elementId) {
    RemoveUnordered(sequenceElements, elementId);
}
