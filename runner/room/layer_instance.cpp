// Instances on layers: every instance of a room that uses layers sits on exactly one layer
// through an instance element; depth changes move it between depth layers.
#include <cmath>

#include "code/console.h"
#include "code/value_convert.h"
#include "object/instance.h"
#include "option/header.h"
#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "room/room_state.h"

static void MarkDeleted(CInstance* instance) {
    instance->instanceFlags |= INSTANCE_FLAG_DELETED;
}

static LayerInstanceDestroyer g_Destroyer = MarkDeleted;

void Layer_SetInstanceDestroyer(LayerInstanceDestroyer destroyer) {
    g_Destroyer = destroyer != nullptr ? destroyer : MarkDeleted;
}

void LayerInstance_Destroy(CInstance* instance) {
    g_Destroyer(instance);
}

// ---- Binding ----------------------------------------------------------------------------------

void LayerInstance_SetLayerId(CInstance* instance, int32_t layerId) {
    instance->layerId = layerId;
}

void LayerInstance_Bind(CLayerElement* element, CInstance* instance, CLayer* layer) {
    element->instance = instance;
    instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->layerId = layer->id;
    instance->depth = static_cast<float>(layer->depth);
    element->runtimeDataReady = true;
}

void LayerInstance_Unbind(CInstance* instance) {
    instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->layerId = -1;
}

static bool OnLayer(const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0;
}

// The instance's depth as a layer depth (truncated; NaN and out-of-range depths clamp
// through the runtime's one conversion rule).
static int32_t LayerDepthOf(const CInstance* instance) {
    return Real_TruncToInt32(static_cast<double>(instance->depth));
}

// ---- Adding and removing ------------------------------------------------------------------------

// The first dynamic layer of that depth from the head, or null. The list's hint answers
// when it is such a layer and the layer before it lies at a lower depth: the list is kept
// in depth order, so no layer of that depth comes before it and the walk would stop there.
static CLayer* FirstDepthLayer(const LayerList& list, int32_t depth) {
    CLayer* hint = list.depthLayerHint;
    if (hint != nullptr && hint->dynamic && hint->depth == depth &&
        (hint->prev == nullptr || hint->prev->depth < depth))
        return hint;
    for (CLayer* l = list.first; l != nullptr && l->depth <= depth; l = l->next)
        if (l->dynamic && l->depth == depth) return l;
    return nullptr;
}

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    RoomLayers* layers = Room_GetLayers(room);
    if (!Header_IsNewerRuntime() || layers == nullptr || instance == nullptr || OnLayer(instance)) return;
    CLayer* layer = instance->layerId != -1 ? layers->layerMap.Find(instance->layerId) : nullptr;
    if (layer == nullptr) {
        const int32_t depth = LayerDepthOf(instance);
        layer = FirstDepthLayer(layers->list, depth);
        if (layer == nullptr) layer = Layer_CreateDepthLayer(room, depth);
        layers->list.depthLayerHint = layer;
    }
    Layer_AddInstanceToLayer(room, layer, instance);
}

void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr || layer == nullptr || instance == nullptr || OnLayer(instance)) return;
    CLayerElement* element = layers->instanceMap.Find(instance->id);
    if (element != nullptr && element->instance != nullptr) {
        DebugConsole_Printf("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    if (element != nullptr && element->layer != nullptr) {
        // The element placed for it by the room data: it stays where it is, so the instance
        // belongs to that element's layer.
        LayerInstance_Bind(element, instance, element->layer);
        if ((instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) {
            LayerElementList_Unlink(&element->layer->elements, element);
            LayerElementList_Append(&element->layer->elements, element);
        }
        return;
    }
    element = LayerPool_TakeElement(LAYER_ELEMENT_INSTANCE);
    element->id = Layer_TakeElementId();
    element->instanceId = instance->id;
    LayerInstance_Bind(element, instance, layer);
    Layer_InsertElement(room, layer, element,
                        (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (instance == nullptr || !OnLayer(instance)) return;
    CLayer* layer = Layer_GetFromID(room, instance->layerId);
    if (layer != nullptr) {
        Layer_RemoveInstanceFromLayer(room, layer, instance);
    } else {
        LayerInstance_Unbind(instance);
    }
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr || layer == nullptr || instance == nullptr || !OnLayer(instance)) return;
    CLayerElement* element = layers->instanceMap.Find(instance->id);
    if (element == nullptr || element->layer == nullptr) return;
    if (element->layer != layer) {
        DebugConsole_Printf("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                            layer->id);
        return;
    }
    layers->elementMap.RemoveIfMapsTo(element->id, element);
    layers->instanceMap.RemoveIfMapsTo(instance->id, element);
    if (layers->lastElement == element) layers->lastElement = nullptr;
    LayerElementList_Unlink(&layer->elements, element);
    LayerPool_ReturnElement(element);
    LayerInstance_Unbind(instance);
    if (layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

// ---- Depth and order ------------------------------------------------------------------------------

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (room == nullptr || instance == nullptr || !OnLayer(instance)) return;
    CLayer* layer = Layer_GetFromID(room, instance->layerId);
    const int32_t depth = LayerDepthOf(instance);
    if (layer != nullptr && depth == layer->depth) return;
    if (layer != nullptr && std::fabs(static_cast<double>(instance->depth) - layer->depth) < 20.0 &&
        layer->dynamic && layer->elements.count == 1 && layer->elements.first->instance == instance) {
        // The depth layer moves with its only instance.
        Layer_SetDepth(room, layer, depth, true);
        return;
    }
    if (layer != nullptr) Layer_RemoveInstanceFromLayer(room, layer, instance);
    // Whatever the removal left (a refused one included), the instance starts over.
    LayerInstance_Unbind(instance);
    Layer_AddInstance(room, instance);
}

void Layer_MoveInstanceDepth(CInstance* instance) {
    Layer_UpdateInstanceDepth(g_CurrentRoom, instance);
}

// Moves the instance's element to the tail (deactivated) or the head (active) of its layer.
static void PlaceInstanceElement(CRoom* room, CInstance* instance, bool active) {
    RoomLayers* layers = Room_GetLayers(room);
    if (!Header_IsNewerRuntime() || layers == nullptr || instance == nullptr || !OnLayer(instance)) return;
    CLayerElement* element = layers->instanceMap.Find(instance->id);
    if (element == nullptr || element->layer == nullptr) return;
    LayerElementList* list = &element->layer->elements;
    LayerElementList_Unlink(list, element);
    if (active)
        LayerElementList_PushFront(list, element);
    else
        LayerElementList_Append(list, element);
}

void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance) {
    if (instance == nullptr) return;
    PlaceInstanceElement(room, instance, (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0);
}

void Layer_MoveInstanceElement(CInstance* instance, bool active) {
    PlaceInstanceElement(g_CurrentRoom, instance, active);
}
