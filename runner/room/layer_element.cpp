// Layer elements: the element list of a layer, adding, inserting, freeing and deleting
// elements, tilemap resizing and the run-time data of elements.
#include <algorithm>
#include <cstring>

#include "code/console.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "particle/particle_layer.h"
#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "timeline/sequence_element.h"

// ---- Element lists ------------------------------------------------------------------------

void LayerElementList_InsertAfter(LayerElementList* list, CLayerElement* element, CLayerElement* after) {
    // The element must not be linked in a list yet, since its old links are overwritten here
    // without being repaired.
    element->prev = after;
    // The successor is read before any neighbour changes. With list A, B and X inserted after A, X
    // gets B as next, then B's prev and A's next are turned to X. A null `after` makes the old
    // head the successor.
    element->next = after != nullptr ? after->next : list->first;
    if (element->next != nullptr)
        element->next->prev = element;
    else
        list->last = element;
    if (after != nullptr)
        after->next = element;
    else
        list->first = element;
    ++list->count;
}

void LayerElementList_Append(LayerElementList* list, CLayerElement* element) {
    // On an empty list `last` is null, so the insert falls into the head case and the element
    // becomes both first and last.
    LayerElementList_InsertAfter(list, element, list->last);
}

void LayerElementList_PushFront(LayerElementList* list, CLayerElement* element) {
    LayerElementList_InsertAfter(list, element, nullptr);
}

// The element must be in this very list. A null prev or next is taken to mean head or tail, so
// unlinking twice, or from another list, would overwrite that list's ends and put its count off by
// one.
void LayerElementList_Unlink(LayerElementList* list, CLayerElement* element) {
    if (element->prev != nullptr)
        element->prev->next = element->next;
    else
        list->first = element->next;
    if (element->next != nullptr)
        element->next->prev = element->prev;
    else
        list->last = element->prev;
    // The cleared links let the element be inserted again, as when an instance element moves
    // between head and tail. Its `layer` pointer is left alone.
    element->next = element->prev = nullptr;
    --list->count;
}

bool LayerElement_IsActiveInstance(const CLayerElement* element) {
    return element->kind == LAYER_ELEMENT_INSTANCE && element->instance != nullptr &&
           (element->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0;
}

bool LayerElement_IsDeactivatedInstance(const CLayerElement* element) {
    return element->kind == LAYER_ELEMENT_INSTANCE && element->instance != nullptr &&
           (element->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
}

LayerElementRuns LayerElement_SplitRuns(const LayerElementList* list) {
    LayerElementRuns runs;
    for (CLayerElement* e = list->first; e != nullptr; e = e->next) {
        // An instance element with no bound instance matches neither test, so it lands in run 1
        // with the tilemaps, sequences and other kinds.
        const int run = LayerElement_IsActiveInstance(e) ? 0 : LayerElement_IsDeactivatedInstance(e) ? 2 : 1;
        runs.runs[run].push_back(e);
    }
    return runs;
}

// ---- Adding and inserting -------------------------------------------------------------------

CLayerElement* LayerElement_New(uint32_t kind) {
    return LayerPool_TakeElement(kind);
}

// Links the element, sets its layer and enters it in the room's maps. Without `append`, active
// instances stay ahead of the other kinds; `append` is how an instance from the deactivated list
// gets to the tail.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append) {
    if (layer == nullptr || element == nullptr) return;
    LayerElementList* list = &layer->elements;
    if (append) {
        LayerElementList_Append(list, element);
    } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
        LayerElementList_PushFront(list, element);
    } else {
        // After the run of active instances at the front.
        CLayerElement* after = nullptr;
        // For I1, I2, T1 with two active instances in front, the walk ends with `after` at I2 and
        // the new element goes before T1. If the first element is not an active instance, `after`
        // stays null and the new one becomes the head.
        for (CLayerElement* e = list->first; e != nullptr && LayerElement_IsActiveInstance(e); e = e->next)
            after = e;
        LayerElementList_InsertAfter(list, element, after);
    }
    element->layer = layer;
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr) return;
    layers->elementMap.Insert(element->id, element);
    // The key is the element's instanceId, not the bound instance, so an element whose instance
    // doesn't exist yet can be found later by Layer_AddInstanceToLayer.
    if (element->kind == LAYER_ELEMENT_INSTANCE) layers->instanceMap.Insert(element->instanceId, element);
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool initRuntime) {
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    // The id is taken after the null checks, so a refused call uses none up. It replaces whatever
    // id the element had.
    element->id = Layer_TakeElementId();
    Layer_InsertElement(room, layer, element, false);
    if (initRuntime) LayerElement_InitRuntime(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool initRuntime,
                                bool depthLayersOnly) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr || element == nullptr) return -1;
    CLayer* layer = layers->list.first;
    // With depthLayersOnly a layer of the right depth that is not dynamic is passed over;
    // otherwise the first layer at that depth is taken. Only the depthLayersOnly case creates a
    // layer when none matches.
    while (layer != nullptr && !(layer->depth == depth && (!depthLayersOnly || layer->dynamic)))
        layer = layer->next;
    if (layer == nullptr) {
        if (!depthLayersOnly) return -1;
        layer = Layer_CreateDepthLayer(room, depth);
    }
    return Layer_AddElement(room, layer, element, initRuntime);
}

// ---- Freeing and deleting -------------------------------------------------------------------

void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance) {
    if (layer == nullptr || element == nullptr) return;
    RoomLayers* layers = Room_GetLayers(room);
    if (layers != nullptr) {
        layers->elementMap.RemoveIfMapsTo(element->id, element);
        // lastElement is a bare pointer to an element, so it must be dropped before the element
        // goes back to the pool.
        if (layers->lastElement == element) layers->lastElement = nullptr;
    }
    // Must run while the element still has its id and kind, which it uses to release the sequence
    // or unbind the instance.
    LayerElement_FreeRuntime(room, element);
    CInstance* doomed = nullptr;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        // Only this element's own entry: the map may already name a newer element.
        if (layers != nullptr) layers->instanceMap.RemoveIfMapsTo(element->instanceId, element);
        // LayerElement_FreeRuntime has already nulled `instance` on an element that was ready, so
        // this acts on one that holds an instance without being marked ready.
        if (element->instance != nullptr) LayerInstance_Unbind(element->instance);
        if (destroyInstance && element->instanceId != -14) {
            // Looked up by id because the bound pointer may be cleared by now. An instance already
            // deleted, or deactivated, is left undestroyed.
            CInstance* target = Instance_FindById(element->instanceId);
            if (target != nullptr &&
                (target->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) == 0)
                doomed = target;
        }
    }
    LayerElementList_Unlink(&layer->elements, element);
    LayerPool_ReturnElement(element);
    // Last, when the element is gone: the Destroy event may change this layer.
    if (doomed != nullptr) LayerInstance_Destroy(doomed);
}

void Layer_DeleteElement(CRoom* room, int32_t elementId, bool destroyEmptyDepthLayer, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_GetElementFromID(room, elementId, &layer);
    if (element == nullptr || layer == nullptr) return;
    // The id is kept because the layer pointer may no longer be valid once the element has been
    // freed.
    const int32_t layerId = layer->id;
    Layer_FreeElement(room, layer, element, destroyInstance);
    // Looked up again: a Destroy event may have destroyed the layer meanwhile.
    layer = Layer_GetFromID(room, layerId);
    // The count is tested after the Destroy event, so a depth layer that gained elements during it
    // is kept.
    if (destroyEmptyDepthLayer && layer != nullptr && layer->dynamic && layer->elements.count == 0)
        Layer_Destroy(room, layerId);
}

// ---- Tilemaps ---------------------------------------------------------------------------------

bool Tilemap_Resize(CLayerElement* tilemap, int32_t width, int32_t height) {
    if (tilemap == nullptr || tilemap->kind != LAYER_ELEMENT_TILEMAP) return false;
    // An unchanged size returns before the clamping and allocates nothing, so cells that are still
    // shared stay shared.
    if (width == tilemap->width && height == tilemap->height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The product is formed in 64 bits: 70000 by 70000 is 4,900,000,000, which would overflow an
    // int32_t. On refusal the tilemap keeps its old size and cells.
    if (int64_t{width} * height > TILEMAP_MAX_CELLS) return false;
    std::vector<TileData> cells(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Going from 10x8 to 6x12 keeps 6 columns and 8 rows; the new rows 8 to 11 stay zero.
    const int32_t keepWidth = std::min(width, tilemap->width);
    const int32_t keepHeight = std::min(height, tilemap->height);
    if (tilemap->cells != nullptr) {
        // Rows are copied one by one because the two grids have different strides: in that example
        // row 2 starts at cell 12 in the new grid and at cell 20 in the old one.
        for (int32_t row = 0; row < keepHeight; ++row)
            std::memcpy(&cells[static_cast<size_t>(row) * width],
                        tilemap->cells + static_cast<size_t>(row) * tilemap->width,
                        static_cast<size_t>(std::max(keepWidth, 0)) * sizeof(TileData));
    }
    // Replaced after the copy, since `cells` may point into the old cellStorage, which this
    // assignment releases.
    tilemap->cellStorage = std::move(cells);
    tilemap->cells = tilemap->cellStorage.data();
    tilemap->width = width;
    tilemap->height = height;
    return true;
}

// Returns a writable cell, or null for another kind, missing cells or a position outside the map.
// The pointer holds until cellStorage is replaced, as Tilemap_Resize does.
TileData* Tilemap_CellForWrite(CLayerElement* tilemap, int32_t cx, int32_t cy) {
    if (tilemap == nullptr || tilemap->kind != LAYER_ELEMENT_TILEMAP || tilemap->cells == nullptr)
        return nullptr;
    if (cx < 0 || cy < 0 || cx >= tilemap->width || cy >= tilemap->height) return nullptr;
    const size_t count = static_cast<size_t>(tilemap->width) * static_cast<size_t>(tilemap->height);
    // `cells` pointing at the tilemap's own storage means the copy was already made, so it happens
    // on the first write and not on later ones.
    if (tilemap->cells != tilemap->cellStorage.data()) {
        // Cells still in the game data are shared with the stored room: copy them first.
        tilemap->cellStorage.assign(tilemap->cells, tilemap->cells + count);
        tilemap->cells = tilemap->cellStorage.data();
    }
    // Cells are stored row by row: with width 10, cx 3 and cy 2 give index 23.
    return &tilemap->cellStorage[static_cast<size_t>(cy) * tilemap->width + cx];
}

// ---- Run-time data ----------------------------------------------------------------------------

// The element other than element through which instance is on a layer, or null.
static CLayerElement* OtherInstanceElement(RoomLayers* layers, CInstance* instance, CLayerElement* element) {
    // The map is tried first. It may name the element itself or an unbound one, so the layer
    // recorded in the instance is then searched for an element bound to it.
    CLayerElement* mapped = layers->instanceMap.Find(instance->id);
    if (mapped != nullptr && mapped != element && mapped->instance == instance) return mapped;
    CLayer* layer = layers->layerMap.Find(instance->layerId);
    if (layer == nullptr) return nullptr;
    for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        if (e != element && e->kind == LAYER_ELEMENT_INSTANCE && e->instance == instance) return e;
    return nullptr;
}

// Binds the element to its instance and takes the instance over from an element that held it
// before, so that it isn't on two layers at once. Unlike LayerInstance_Bind, it leaves the
// instance's depth as it is.
static void InitInstanceElement(RoomLayers* layers, CLayer* layer, CLayerElement* element) {
    CInstance* instance = Instance_FindById(element->instanceId);
    if (instance == nullptr) return;  // tried again at the next room preparation
    if ((instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0 && instance->layerId != -1) {
        CLayerElement* other = OtherInstanceElement(layers, instance, element);
        if (other != nullptr) {
            layers->elementMap.RemoveIfMapsTo(other->id, other);
            if (layers->lastElement == other) layers->lastElement = nullptr;
            // The old element is unlinked from its own layer's list, which may belong to a
            // different layer than the one passed in.
            LayerElementList_Unlink(&other->layer->elements, other);
            LayerPool_ReturnElement(other);
        }
    }
    layers->instanceMap.Insert(instance->id, element);
    element->instance = instance;
    instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->layerId = layer->id;
    element->runtimeDataReady = true;
}

void LayerElement_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element) {
    RoomLayers* layers = Room_GetLayers(room);
    // An element already marked ready is skipped, so calling this again doesn't create its
    // run-time data twice.
    if (layers == nullptr || layer == nullptr || element == nullptr || element->runtimeDataReady) return;
    if (element->kind < 1 || element->kind >= LAYER_ELEMENT_KIND_COUNT) return;
    switch (element->kind) {
        case LAYER_ELEMENT_INSTANCE:
            InitInstanceElement(layers, layer, element);
            return;
        case LAYER_ELEMENT_SEQUENCE:
            if (!SequenceElement_InitRuntime(room, layer, element))
                DebugConsole_Printf("Couldn't create new sequence instance for layer element\n");
            return;
        case LAYER_ELEMENT_PARTICLE_SYSTEM:
            // A room's particle-system element with an asset gets its system (destroyed at room end).
            if (element->particleSystem == -1 && element->particleAsset >= 0)
                ParticleSystem_Create(element->particleAsset, -1, false, element);
            element->runtimeDataReady = true;
            return;
        default:
            element->runtimeDataReady = true;
            return;
    }
}

void LayerElement_FreeRuntime(CRoom* room, CLayerElement* element) {
    // Does nothing unless the element is ready, so a second call is harmless.
    if (element == nullptr || !element->runtimeDataReady) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        // Only when the bound instance still exists under its id.
        if (element->instance != nullptr && Instance_FindById(element->instanceId) == element->instance)
            LayerInstance_Unbind(element->instance);
        // Cleared even when the instance no longer exists under its id; in that case the stale
        // pointer is compared but not followed.
        element->instance = nullptr;
    } else if (element->kind == LAYER_ELEMENT_SEQUENCE) {
        if (room != nullptr) room->RemoveSequenceElement(element->id);
        SequenceElement_FreeRuntime(element);
    }
    // With the flag cleared, LayerElement_InitRuntime can set the element up again.
    element->runtimeDataReady = false;
}
