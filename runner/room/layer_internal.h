// What the layer units share among themselves: list surgery on the room's layer list and a
// layer's element list, and the instance side of binding.
#pragma once

#include <cstdint>
#include <vector>

#include "room/layer.h"

// ---- The room's layer list --------------------------------------------------------------

// Takes the layer out of the list (its links cleared).
void LayerList_Unlink(LayerList* list, CLayer* layer);
// Links the layer before `before` (at the tail when null).
void LayerList_InsertBefore(LayerList* list, CLayer* layer, CLayer* before);
// Links the layer before the first layer of greater depth and enters it in the id map.
void Layer_InsertByDepth(RoomLayers* layers, CLayer* layer);
// Unlinks the layer, removes it from the id map, frees what it owns, returns it to its pool.
void Layer_ReleaseToPool(RoomLayers* layers, CLayer* layer);

// ---- A layer's element list ---------------------------------------------------------------

void LayerElementList_Append(LayerElementList* list, CLayerElement* element);
void LayerElementList_PushFront(LayerElementList* list, CLayerElement* element);
// Links element after `after` (at the head when null).
void LayerElementList_InsertAfter(LayerElementList* list, CLayerElement* element, CLayerElement* after);
void LayerElementList_Unlink(LayerElementList* list, CLayerElement* element);

// The three runs of a layer's elements: [0] instance elements of active instances, [1]
// everything else, [2] instance elements of deactivated instances; each in list order.
struct LayerElementRuns {
    std::vector<CLayerElement*> runs[3];
};
// Splits the list into its runs (the list itself is left as it is).
LayerElementRuns LayerElement_SplitRuns(const LayerElementList* list);
// True for an instance element bound to a deactivated instance.
bool LayerElement_IsDeactivatedInstance(const CLayerElement* element);
// True for an instance element bound to an active instance.
bool LayerElement_IsActiveInstance(const CLayerElement* element);

// ---- Instances ------------------------------------------------------------------------------

// The instance's recorded layer id.
void LayerInstance_SetLayerId(CInstance* instance, int32_t layerId);
// Binds the element to the instance: on-layer flag, layer id and depth taken from the layer.
void LayerInstance_Bind(CLayerElement* element, CInstance* instance, CLayer* layer);
// Clears the instance's on-layer flag and sets its layer id to -1.
void LayerInstance_Unbind(CInstance* instance);
// Destroys an instance with its Destroy event through the installed destroyer.
void LayerInstance_Destroy(CInstance* instance);
