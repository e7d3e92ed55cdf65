/*
 * Ties particle-system records to elements on the current room's layers. Creation places the
 * element first and takes a record afterwards, so a failed placement uses up no slot. Depth
 * changes are stored at once but queued in ParticleSystemMoveList, and ParticleSystem_ApplyDepth
 * later puts the element in its new place. At room end the elements are deleted and the layer
 * names of surviving systems are kept by slot; the next room start uses those names to place them
 * again. An elementId of -1 means the system has no element.
 */
#include "particle/particle_layer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "option/header.h"
#include "particle/particle_chunk.h"
#include "particle/particle_system.h"
#include "particle/particle_update.h"
#include "room/layer.h"
#include "room/layer_target.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

namespace {

// Layer names kept from room end to room start, one per system slot (empty: none).
std::vector<std::string> g_keptLayerNames;

// A new particle-system element for the system.
CLayerElement* NewElement(int32_t system) {
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_PARTICLE_SYSTEM);
    if (e != nullptr) e->particleSystem = system;
    return e;
}

// Adds a new element for the system at depth in the current room; its id or -1.
int32_t AddAtDepth(int32_t system, float depth) {
    // The cast drops the fraction, so depth 10.7 lands at 10 and -0.5 at 0, while the system's own
    // depth field keeps the exact value. An element that could not be placed belongs to no layer
    // and goes back to the pool here.
    CLayerElement* e = NewElement(system);
    const int32_t id = Layer_AddElementAtDepth(g_CurrentRoom, static_cast<int32_t>(depth), e, true, true);
    if (id == -1 && e != nullptr) LayerPool_ReturnElement(e);
    return id;
}

CLayer* LayerOfElement(int32_t elementId) {
    CLayer* layer = nullptr;
    if (Layer_GetElementFromID(g_CurrentRoom, elementId, &layer) == nullptr) return nullptr;
    return layer;
}

// Setting the id to -1 makes a second call harmless and marks the system as one that
// ParticleSystem_RoomStart has to place.
void DeleteElement(CParticleSystem& s) {
    if (s.elementId != -1) Layer_DeleteElement(g_CurrentRoom, s.elementId, true, false);
    s.elementId = -1;
}

// Copies the template's settings into a new emitter and starts it: bursts once or streams.
void InstantiateEmitter(int32_t system, const CParticleEmitter& t) {
    const int32_t index = ParticleEmitter_Create(system);
    CParticleEmitter* e = ParticleEmitter_Get(system, index);
    if (e == nullptr) return;
    // Mode and region are filled in before the burst or stream call below, which addresses the
    // emitter by index and so works on the finished record. Mode 0 streams; other values burst.
    e->mode = t.mode;
    e->number = t.number;
    e->distribution = t.distribution;
    e->regionShape = t.regionShape;
    e->xMin = t.xMin;
    e->xMax = t.xMax;
    e->yMin = t.yMin;
    e->yMax = t.yMax;
    e->streamType = t.streamType;
    if (t.mode != 0)
        ParticleEmitter_Burst(system, index, t.streamType, t.number);
    else
        ParticleEmitter_SetStream(system, index, t.streamType, t.number);
}

// Makes the element of a new system as ParticleSystem_CreateEmpty does; the element (not
// yet bound) or null on failure.
CLayerElement* PlaceNewElement(int32_t layerId) {
    if (!Header_IsNewerRuntime()) return nullptr;
    CRoom* room = g_CurrentRoom;
    // The element starts with system -1 because no record exists yet; ParticleSystem_New fills in
    // the index. Each failure below returns the element to the pool, so the caller has nothing to
    // release.
    CLayerElement* e = NewElement(-1);
    if (e == nullptr) return nullptr;
    if (layerId == -1) {
        if (Layer_AddElementAtDepth(room, 0, e, true, true) != -1) return e;
        LayerPool_ReturnElement(e);
        return nullptr;
    }
    CRoom* target = Particle_TargetRoom();
    CLayer* layer = Layer_GetFromID(target, layerId);
    if (layer == nullptr) {
        LayerPool_ReturnElement(e);
        return nullptr;
    }
    // Elements go into the current room. When the layer belongs to another target room it must
    // still exist there, but the element is placed at depth 0 of the current room instead.
    const int32_t id = target == room ? Layer_AddElement(room, layer, e, true)
                                      : Layer_AddElementAtDepth(room, 0, e, true, true);
    if (id != -1) return e;
    LayerPool_ReturnElement(e);
    return nullptr;
}

}  // namespace

CRoom* Particle_TargetRoom() {
    return Layer_GetTargetRoom();
}

int32_t ParticleSystem_New(int32_t layerId, bool persistent, CLayerElement* element) {
    const int32_t index = ParticleSystem_NewRecord();
    CParticleSystem* s = ParticleSystem_Get(index);
    if (Header_IsNewerRuntime()) {
        if (element != nullptr) {
            // The link runs both ways: drawing starts from the element, while moving and deleting
            // start from the system's elementId.
            element->particleSystem = index;
            s->elementId = element->id;
        }
        s->destroyAtRoomEnd = !persistent;
        if (layerId != -1)
            if (const CLayer* layer = Layer_GetFromID(Particle_TargetRoom(), layerId))
                s->depth = static_cast<float>(layer->depth);
    } else {
        // Without the layer runtime the id is 0, not -1. It names no real element, so code that
        // deletes or places elements checks Header_IsNewerRuntime first.
        s->elementId = 0;
    }
    return index;
}

int32_t ParticleSystem_CreateEmpty(int32_t layerId, bool persistent) {
    CLayerElement* e = PlaceNewElement(layerId);
    if (e == nullptr) return -1;
    return ParticleSystem_New(layerId, persistent, e);
}

// Missing templates are skipped without leaving a gap. With asset emitters 4, 7, 9, emitter 0 is
// made from 9, 1 from 7 and 2 from 4; if 7 is missing, 4 becomes emitter 1. When the caller passes
// an element, layerId serves just to set the depth.
int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, CLayerElement* element) {
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) return -1;
    if (element == nullptr) {
        element = PlaceNewElement(layerId);
        if (element == nullptr) return -1;
    }
    const int32_t index = ParticleSystem_New(layerId, persistent, element);
    // Emitter 0 comes from the asset's last emitter.
    for (auto it = a->emitterIndices.rbegin(); it != a->emitterIndices.rend(); ++it)
        if (const CParticleEmitter* t = ParticleEmitterTemplate_Get(*it)) InstantiateEmitter(index, *t);
    return index;
}

void ParticleSystem_Reset(int32_t system, bool moveToDepth0) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    ParticleSystem_ResetFields(system);
    if (!moveToDepth0 || !Header_IsNewerRuntime()) return;
    // The reset has already set the depth field to 0, so an element on a depth-0 layer can stay
    // where it is. A system without an element gets a new one.
    const CLayer* layer = LayerOfElement(s->elementId);
    if (layer != nullptr && layer->depth == 0) return;
    DeleteElement(*s);
    s->elementId = AddAtDepth(system, 0);
}

void ParticleSystem_Destroy(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    // The element must go before the record is freed, since its id is stored in the record.
    ParticleSystem_ResetFields(system);
    if (Header_IsNewerRuntime()) DeleteElement(*s);
    s->destroyAtRoomEnd = false;
    ParticleSystem_FreeRecord(system);
    // A queued move left behind would act on whichever system takes this slot next.
    std::erase(ParticleSystemMoveList, system);
}

void ParticleSystem_DestroyAll() {
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) ParticleSystem_Destroy(i);
    ParticleSystem_FreeTable();
    g_keptLayerNames.clear();
}

// The element stays on its old layer until the queue is worked off. A system is queued once
// however often its depth changes: after calls with 5 and then 9 there is one entry, and the move
// uses 9.
void ParticleSystem_SetDepth(int32_t system, float depth) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    s->depth = depth;
    if (std::find(ParticleSystemMoveList.begin(), ParticleSystemMoveList.end(), system) ==
        ParticleSystemMoveList.end())
        ParticleSystemMoveList.push_back(system);
}

// The element is replaced, not moved, so the system's elementId changes.
void ParticleSystem_ApplyDepth(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || !Header_IsNewerRuntime()) return;
    DeleteElement(*s);
    s->elementId = AddAtDepth(system, s->depth);
}

void ParticleSystem_SetLayer(int32_t system, int32_t layerId) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || !Header_IsNewerRuntime()) return;
    DeleteElement(*s);
    CRoom* target = Particle_TargetRoom();
    CLayer* layer = Layer_GetFromID(target, layerId);
    if (target != nullptr && layer != nullptr && target == g_CurrentRoom) {
        CLayerElement* e = NewElement(system);
        const int32_t id = Layer_AddElement(g_CurrentRoom, layer, e, true);
        if (id != -1) {
            s->elementId = id;
            // Taking over the layer's depth also means that a move still queued from
            // ParticleSystem_SetDepth uses this depth and not the earlier one.
            s->depth = static_cast<float>(layer->depth);
            return;
        }
        if (e != nullptr) LayerPool_ReturnElement(e);
    }
    // Reached when the layer is missing, lies in another room or refuses the element. The old
    // element is already gone, so the system is placed by its depth.
    s->elementId = AddAtDepth(system, s->depth);
}

int32_t ParticleSystem_GetLayer(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return -1;
    const CLayer* layer = LayerOfElement(s->elementId);
    return layer == nullptr ? -1 : layer->id;
}

// Must run while g_CurrentRoom is still the room being left, because the elements are looked up
// and deleted there.
void ParticleSystem_RoomEnd() {
    if (!Header_IsNewerRuntime()) return;
    g_keptLayerNames.assign(static_cast<size_t>(ParticleSystem_TableSize()), std::string());
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
        CParticleSystem* s = ParticleSystem_Get(i);
        if (s == nullptr) continue;
        const CLayer* layer = nullptr;
        std::string name;
        if (s->elementId != -1) {
            layer = LayerOfElement(s->elementId);
            // The name is copied before the element is deleted, so it does not depend on the old
            // room's layer. Dynamic and unnamed layers leave it empty, and the system then returns
            // by depth.
            if (layer != nullptr && !layer->dynamic && layer->name != nullptr) name = layer->name;
            DeleteElement(*s);
        }
        if (s->destroyAtRoomEnd)
            ParticleSystem_Destroy(i);
        else
            g_keptLayerNames[static_cast<size_t>(i)] = std::move(name);
    }
}

void ParticleSystem_RoomStart() {
    if (!Header_IsNewerRuntime()) return;
    CRoom* room = g_CurrentRoom;
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
        CParticleSystem* s = ParticleSystem_Get(i);
        // Systems that already have an element in this room are left alone.
        if (s == nullptr || s->elementId != -1) continue;
        // The table may have grown since room end, so a slot can lie beyond the kept names.
        const std::string* name = static_cast<size_t>(i) < g_keptLayerNames.size()
                                      ? &g_keptLayerNames[static_cast<size_t>(i)]
                                      : nullptr;
        if (name != nullptr && !name->empty() && room != nullptr) {
            CLayer* layer = Layer_GetFromName(room, name->c_str());
            // A system kept from layer "Fx" with depth 50 joins the new room's "Fx" whatever that
            // layer's depth, or has "Fx" made at 50. Its own depth field stays 50 either way.
            if (layer == nullptr) layer = Layer_Create(room, static_cast<int32_t>(s->depth), name->c_str());
            CLayerElement* e = NewElement(i);
            s->elementId = Layer_AddElement(room, layer, e, true);
            if (s->elementId == -1 && e != nullptr) LayerPool_ReturnElement(e);
        }
        // Catches both systems without a kept name and those whose named layer did not take the
        // element.
        if (s->elementId == -1) s->elementId = AddAtDepth(i, s->depth);
    }
    // Names are matched by slot, so old ones must not linger for a later system in the same slot.
    g_keptLayerNames.clear();
}
