// Layers: lookups, creation, destruction, depth moves, scripts and the collector proxy.
#include "room/layer.h"
#include "room/layer_script.h"

#include <strings.h>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "room/camera.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "room/room.h"

// The collector's view of a layer: marks its script and effect values.
class Layer_GCProxy : public GCRootProxy {
public:
    explicit Layer_GCProxy(CLayer* layer) : GCRootProxy(MarkLayer, layer) {}

private:
    static void MarkLayer(void* structure) {
        // structure is the layer the constructor handed to GCRootProxy. A further RValue field in
        // CLayer needs its own mark here, or the collector would not see what it holds.
        const CLayer* layer = static_cast<const CLayer*>(structure);
        GC_MarkValue(&layer->beginScript);
        GC_MarkValue(&layer->endScript);
        GC_MarkValue(&layer->effect);
    }
};

CLayer::CLayer() {
    Value_InitReal(&beginScript, -1.0);
    Value_InitReal(&endScript, -1.0);
    effect.i64 = 0;
    effect.flags = 0;
    effect.kind = VALUE_UNDEFINED;
}

// Brings the owned values back to their constructed state so that the pooled record can serve as
// another layer. The element list and the room's links are left alone, so callers deal with those
// first.
void CLayer::Free() {
    Value_Destroy(&beginScript);
    Value_InitReal(&beginScript, -1.0);
    Value_Destroy(&endScript);
    Value_InitReal(&endScript, -1.0);
    Value_Destroy(&effect);
    effect.i64 = 0;
    effect.kind = VALUE_UNDEFINED;
    effectInfo.reset();
    nameStorage.clear();
    name = nullptr;
    if (gcProxy != nullptr) {
        // The proxy points at this record, which may soon be a different layer, so the tie is cut
        // before the pointer is dropped.
        gcProxy->Detach();
        gcProxy = nullptr;
    }
}

RoomLayers* Room_GetLayers(CRoom* room) {
    return room != nullptr ? &room->layers : nullptr;
}

// ---- Lookups ----------------------------------------------------------------------------

CLayer* Layer_GetFromID(CRoom* room, int32_t id) {
    RoomLayers* layers = Room_GetLayers(room);
    return layers != nullptr ? layers->layerMap.Find(id) : nullptr;
}

CLayer* Layer_GetFromName(CRoom* room, const char* name) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr || name == nullptr) return nullptr;
    // This is a linear walk in depth order, so of two layers with the same name the one with the
    // lower depth is found. Layers made by Layer_CreateDepthLayer have no name and are passed
    // over.
    for (CLayer* layer = layers->list.first; layer != nullptr; layer = layer->next)
        if (layer->name != nullptr && strcasecmp(layer->name, name) == 0) return layer;
    return nullptr;
}

CLayerElement* Layer_GetElementFromID(CRoom* room, int32_t elementId, CLayer** outLayer) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr) return nullptr;
    // Repeated requests for one element skip the map. A failed lookup leaves the cached element in
    // place.
    CLayerElement* element = layers->lastElement;
    if (element == nullptr || element->id != elementId) {
        element = layers->elementMap.Find(elementId);
        if (element != nullptr) layers->lastElement = element;
    }
    // outLayer is not written when nothing is found, so callers should set it beforehand or test
    // the returned element.
    if (element != nullptr && outLayer != nullptr) *outLayer = element->layer;
    return element;
}

int32_t Layer_GetInstanceLayerID(CRoom* room, int32_t instanceId) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr) return -1;
    // This map is keyed by instance id, unlike elementMap, which is keyed by element id.
    const CLayerElement* element = layers->instanceMap.Find(instanceId);
    return element != nullptr && element->layer != nullptr ? element->layer->id : -1;
}

static bool HasScript(const RValue& script) {
    // An object counts only if it is a script reference. Otherwise the value is a script index,
    // where 0 is a real script and the constructor's -1 means none.
    if (Value_Kind(&script) == VALUE_OBJECT) return script.obj != nullptr && script.obj->IsScriptRef();
    return Value_GetInt32(&script) >= 0;
}

bool Layer_HasScriptBegin(const CLayer* layer) {
    return layer != nullptr && HasScript(layer->beginScript);
}

bool Layer_HasScriptEnd(const CLayer* layer) {
    return layer != nullptr && HasScript(layer->endScript);
}

// ---- The room's layer list ----------------------------------------------------------------

void LayerList_Unlink(LayerList* list, CLayer* layer) {
    // The hint must not outlive the layer's place in this list, since the record may go back to
    // the pool next.
    if (list->depthLayerHint == layer) list->depthLayerHint = nullptr;
    if (layer->prev != nullptr)
        layer->prev->next = layer->next;
    else
        list->first = layer->next;
    if (layer->next != nullptr)
        layer->next->prev = layer->prev;
    else
        list->last = layer->prev;
    // The same next field links the pool's free list, so no room link may remain in it.
    layer->next = layer->prev = nullptr;
    --list->count;
}

void LayerList_InsertBefore(LayerList* list, CLayer* layer, CLayer* before) {
    // A null before means the tail, which also covers the empty list.
    if (before == nullptr) {
        layer->prev = list->last;
        layer->next = nullptr;
        if (list->last != nullptr)
            list->last->next = layer;
        else
            list->first = layer;
        list->last = layer;
    } else {
        layer->next = before;
        layer->prev = before->prev;
        if (before->prev != nullptr)
            before->prev->next = layer;
        else
            list->first = layer;
        before->prev = layer;
    }
    ++list->count;
}

void Layer_InsertByDepth(RoomLayers* layers, CLayer* layer) {
    // Stops at the first layer that is strictly deeper, so equal depths keep their order of
    // insertion: adding 100 to 0, 100, 200 puts it between the 100 and the 200.
    CLayer* before = layers->list.first;
    while (before != nullptr && before->depth <= layer->depth) before = before->next;
    LayerList_InsertBefore(&layers->list, layer, before);
    layers->layerMap.Insert(layer->id, layer);
}

// ---- Layers -------------------------------------------------------------------------------

static CLayer* CreateLayer(CRoom* room, int32_t depth, const char* name, bool dynamic) {
    CLayer* layer = LayerPool_TakeLayer();
    layer->id = Layer_TakeRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = dynamic;
    if (name != nullptr) {
        layer->nameStorage = name;
        // name points into the layer's own copy, so it must be set again whenever nameStorage
        // changes.
        layer->name = layer->nameStorage.c_str();
    }
    RoomLayers* layers = Room_GetLayers(room);
    if (layers != nullptr) Layer_InsertByDepth(layers, layer);
    return layer;
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    return CreateLayer(room, depth, name, false);
}

CLayer* Layer_CreateDepthLayer(CRoom* room, int32_t depth) {
    return CreateLayer(room, depth, nullptr, true);
}

void Layer_ReleaseToPool(RoomLayers* layers, CLayer* layer) {
    // Unlinking and the map removal need the layer's links and id, so both come before the record
    // is given back. Its elements must already be freed or moved, because nothing here releases
    // them.
    LayerList_Unlink(&layers->list, layer);
    layers->layerMap.RemoveIfMapsTo(layer->id, layer);
    layer->Free();
    LayerPool_ReturnLayer(layer);
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
    RoomLayers* layers = Room_GetLayers(room);
    CLayer* layer = layers != nullptr ? layers->layerMap.Find(layerId) : nullptr;
    if (layer == nullptr || layer->beingDestroyed) return;
    // Set before any element is freed, so that a Destroy event asking for this same layer to be
    // destroyed returns at the check above.
    layer->beingDestroyed = true;
    // Destroy events may add or remove elements of this layer: take the head each time.
    while (layer->elements.first != nullptr) Layer_FreeElement(room, layer, layer->elements.first, true);
    Layer_ReleaseToPool(layers, layer);
}

// Moves every element of from into into (three runs kept) and frees from.
static void MergeLayerInto(RoomLayers* layers, CLayer* from, CLayer* into) {
    // Both lists are split before either is relinked. Moved elements then go ahead of the resident
    // ones within each run: instances A and other B merged into instances C and other D give A, C,
    // B, D.
    LayerElementRuns moved = LayerElement_SplitRuns(&from->elements);
    LayerElementRuns resident = LayerElement_SplitRuns(&into->elements);
    for (int run = 0; run < 3; ++run) {
        for (CLayerElement* e : moved.runs[run]) {
            e->layer = into;
            if (e->kind == LAYER_ELEMENT_INSTANCE && e->instance != nullptr)
                LayerInstance_SetLayerId(e->instance, into->id);
        }
    }
    LayerElementList merged;
    for (int run = 0; run < 3; ++run) {
        for (CLayerElement* e : moved.runs[run]) LayerElementList_Append(&merged, e);
        for (CLayerElement* e : resident.runs[run]) LayerElementList_Append(&merged, e);
    }
    into->elements = merged;
    // The elements now belong to into, so the record must not carry them into the pool.
    from->elements = LayerElementList{};
    Layer_ReleaseToPool(layers, from);
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool allowMerge) {
    RoomLayers* layers = Room_GetLayers(room);
    if (layer == nullptr || layer->depth == depth) return;
    // The list is sorted by depth, so the old and new depths alone tell which way to walk.
    const bool lower = depth < layer->depth;
    layer->depth = depth;
    if (layers == nullptr) return;
    // Both layers must be dynamic to merge. After a merge the layer is back in the pool, and the
    // caller's pointer to it must not be used again.
    const bool canMerge = allowMerge && layer->dynamic;
    CLayer* p = lower ? layer->prev : layer->next;
    while (p != nullptr) {
        if (canMerge && p->dynamic && p->depth == depth) {
            MergeLayerInto(layers, layer, p);
            return;
        }
        // Layers of equal depth are walked past in both directions. Lowering 300 to 100 in 0, 100,
        // 200, 300 stops at 0 and lands ahead of the old 100, while raising 0 to 200 lands behind
        // the old 200.
        if (lower ? p->depth < depth : p->depth > depth) break;
        p = lower ? p->prev : p->next;
    }
    // Lower: right after p (or at the head); higher: right before p (or at the tail).
    CLayer* before = lower ? (p != nullptr ? p->next : layers->list.first) : p;
    // The layer already stands in the right place. Going on with before equal to layer would link
    // the layer to itself.
    if (before == layer || (before != nullptr && before->prev == layer) ||
        (before == nullptr && layers->list.last == layer))
        return;
    LayerList_Unlink(&layers->list, layer);
    LayerList_InsertBefore(&layers->list, layer, before);
}

// ---- Scripts and effect ---------------------------------------------------------------------

// Makes the layer's collector proxy when value holds an object and the layer has none.
static void EnsureProxy(CLayer* layer, const RValue* value) {
    // Plain numbers give the collector nothing to mark, so a layer gets a proxy only with its
    // first object value and keeps it until Free.
    if (layer->gcProxy == nullptr && Value_Kind(value) == VALUE_OBJECT)
        layer->gcProxy = new Layer_GCProxy(layer);
}

// Stores a copy of value in slot while the proxy is held as a collector root.
static void StoreHeld(CLayer* layer, RValue* slot, const RValue* value) {
    EnsureProxy(layer, value);
    // The proxy is not replaced between the two tests, so each push has its pop.
    if (layer->gcProxy != nullptr) GCRoot_Push(layer->gcProxy);
    Value_Set(slot, value);
    if (layer->gcProxy != nullptr) GCRoot_Pop(1);
}

void Layer_SetScriptBegin(CLayer* layer, const RValue* value) {
    // A refused value returns before anything is stored, so the previous script stays in force.
    if (layer == nullptr || value == nullptr || !Camera_CheckScriptValue(value, "layer_script_begin")) return;
    StoreHeld(layer, &layer->beginScript, value);
    LayerScript_EnsureFor(layer);
}

void Layer_SetScriptEnd(CLayer* layer, const RValue* value) {
    if (layer == nullptr || value == nullptr || !Camera_CheckScriptValue(value, "layer_script_end")) return;
    StoreHeld(layer, &layer->endScript, value);
    LayerScript_EnsureFor(layer);
}

void Layer_SetEffect(CLayer* layer, const RValue* value) {
    if (layer == nullptr || value == nullptr) return;
    StoreHeld(layer, &layer->effect, value);
}

void Layer_SetMaxDataId(int32_t id) {
    Layer_NoteDataLayerId(id);
}
