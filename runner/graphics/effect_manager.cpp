/*
 * Gives layers their effect instances, drives the instances' callbacks while rooms run, and takes
 * them away again at the end. Effects_Init must come first, since it makes the self object that
 * script constructors run with before it walks the rooms. Setup roots a new instance, attaches it
 * to its layer and lists the layer with the room, and Effects_FreeAll later walks that list to
 * release the effects. An undefined layer effect means "none yet" throughout, so setup can be
 * repeated without replacing what a layer already holds, except when Layer_SetupEffect is called
 * directly on a layer with effect data.
 */
#include "graphics/effect_manager.h"

#include <cstring>
#include <string>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_container.h"
#include "code/object_prototype.h"
#include "code/value.h"
#include "graphics/draw_layer.h"
#include "graphics/effect_instance.h"
#include "graphics/layer_effect_pool.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"

namespace {

struct ManagerState {
    QBObjectBase* constructSelf = nullptr;
    bool initialised = false;
};

ManagerState& M() {
    static ManagerState state;
    return state;
}

// Case-sensitive prefix test; both prefixes are seven characters long, and a null name counts as
// no match.
bool HasEffectName(const char* name) {
    return name != nullptr &&
           (std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "filter_", 7) == 0);
}

CRoom* RoomOrCurrent(CRoom* room) {
    return room != nullptr ? room : g_CurrentRoom;
}

// Attaches instance to the layer and lists the layer with the room's effect layers.
void Attach(CRoom* room, CLayer* layer, EffectInstance* instance) {
    RValue value{};
    value.obj = instance;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    Layer_SetEffect(layer, &value);
    // Effects_FreeAll finds effects through this list alone, so a layer attached with a null room
    // is not released there.
    if (room != nullptr) room->AddEffectLayer(layer->id);
}

// The room data's parameter values as one raw block of its type.
void ApplyParam(EffectInstance* instance, const LayerEffectParam& p) {
    // Numbers go in as floats whatever type the parameter declares, so an integer or bool
    // parameter set from room data becomes a real in the host.
    if (p.type == EFFECT_PARAM_SAMPLER)
        EffectInstance_SetParamFromData(instance, p.name.c_str(), p.type, p.ValueCount(), p.samplers.data());
    else
        EffectInstance_SetParamFromData(instance, p.name.c_str(), EFFECT_PARAM_FLOAT, p.ValueCount(),
                                        p.numbers.data());
}

void ReleaseLayerEffect(CLayer* layer) {
    RValue undefined{};
    Value_InitUndefined(&undefined);
    Layer_SetEffect(layer, &undefined);
}

// The construction self leaves the container (or the root registry, before one exists).
void ForgetConstructSelf() {
    ManagerState& m = M();
    if (m.constructSelf == nullptr) return;
    GCContainer_Remove(m.constructSelf);
    GCRoots_Unregister(m.constructSelf);
    m.constructSelf = nullptr;
    // The effect code holds its own pointer to this object, which must not outlive the
    // registration that kept the object alive.
    EffectInstance_SetConstructSelf(nullptr);
}

}  // namespace

void Layer_SetupEffect(CRoom* room, CLayer* layer) {
    if (layer == nullptr) return;
    // Effect data wins over the name: if its type cannot be created, the layer stays without a new
    // effect and the name is not tried.
    if (const LayerEffectInfo* info = layer->effectInfo.get()) {
        EffectInstance* instance = EffectInstance_Create(info->type.c_str());
        if (instance == nullptr) return;
        GCRootScope holder(instance);
        Attach(room, layer, instance);
        // Creation has already applied the defaults, so parameters absent from the room data keep
        // them.
        for (const LayerEffectParam& p : info->params) ApplyParam(instance, p);
        EffectInstance_SetSingleLayer(instance, info->flag);
        return;
    }
    if (!HasEffectName(layer->name) || Value_Kind(&layer->effect) != VALUE_UNDEFINED) return;
    // The definition name is the layer name with a leading underscore: a layer "filter_x" asks for
    // "_filter_x".
    const std::string name = std::string("_") + layer->name;
    EffectInstance* instance = EffectInstance_Create(name.c_str());
    if (instance == nullptr) return;
    GCRootScope holder(instance);
    Attach(room, layer, instance);
    EffectInstance_SetSingleLayer(instance, false);
}

void Effects_SetupRoom(CRoom* room) {
    if (room == nullptr) return;
    for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next) {
        if (layer->effectInfo == nullptr && !HasEffectName(layer->name)) continue;
        if (Value_Kind(&layer->effect) != VALUE_UNDEFINED) continue;
        Layer_SetupEffect(room, layer);
    }
}

void Effects_Init() {
    ManagerState& m = M();
    if (m.initialised) return;
    ForgetConstructSelf();
    RValue made{};
    Value_InitUndefined(&made);
    Object_CreatePlain(&made);
    m.constructSelf = made.obj;
    GCContainer_KeepForRun(m.constructSelf);
    // Must precede the room loop, which may run constructor scripts that need this self.
    EffectInstance_SetConstructSelf(m.constructSelf);
    const int32_t count = Room_GetCount();
    for (int32_t i = 0; i < count; ++i) Effects_SetupRoom(Room_Find(i));
    m.initialised = true;
}

void Effects_Step(CRoom* room) {
    room = RoomOrCurrent(room);
    const auto counter = static_cast<int32_t>(Effects_StepCounter());
    if (room != nullptr) {
        for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next) {
            // Copied for hidden layers too, before the skip, so the enabled state is current when
            // a layer becomes visible.
            layer->effectEnabled = layer->effectEnabled2;
            if (!layer->visible || !layer->effectEnabled) continue;
            EffectInstance* instance = Value_EffectInstance(&layer->effect);
            // With the counter at 7, the first of two layers sharing an instance steps it and
            // stores 7; the second finds 7 and skips.
            if (instance == nullptr || instance->lastStep == counter) continue;
            GCRootScope holder(instance);
            if (instance->host != nullptr) FilterHost_CallCallback(instance->host, "step", 0, nullptr);
            instance->lastStep = counter;
        }
    }
    EffectSurfacePool_Step();
}

void Effects_CallLayerCallbacks(const char* name, CRoom* room, bool visibleOnly) {
    room = RoomOrCurrent(room);
    if (room == nullptr || name == nullptr) return;
    for (CLayer* layer = room->layers.list.first; layer != nullptr; layer = layer->next) {
        if (visibleOnly && !layer->visible) continue;
        // No step check here: an instance shared by two layers is called once for each, and
        // disabled effects are called too.
        EffectInstance* instance = Value_EffectInstance(&layer->effect);
        if (instance == nullptr || instance->host == nullptr) continue;
        GCRootScope holder(instance);
        FilterHost_CallCallback(instance->host, name, 0, nullptr);
    }
}

void Layer_CallEffectCallback(CLayer* layer, const char* name, int32_t type, int32_t subtype) {
    if (layer == nullptr || name == nullptr) return;
    QBObjectBase* host = EffectInstance_GetHost(&layer->effect);
    if (host == nullptr) return;
    LayerDrawContext& context = Layer_DrawContext();
    // Saved by value and put back after the call, so a callback that triggers another layer's
    // callback gets its own context back.
    const LayerDrawContext saved = context;
    context = {layer->id, type, subtype};
    RValue argument{};
    Value_InitInt32(&argument, layer->id);
    FilterHost_CallCallback(host, name, 1, &argument);
    context = saved;
}

void Effects_FreeAll() {
    const int32_t count = Room_GetCount();
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Room_Find(i);
        if (room == nullptr) continue;
        for (int32_t id : room->effectLayers) ReleaseLayerEffect(Layer_GetFromID(room, id));
        // Cleared only after the loop, which is still reading the ids.
        room->ClearEffectLayers();
    }
    ForgetConstructSelf();
    EffectSurfacePool_FreeAll();
    // A restart or a relaunch sets the rooms' effects up again.
    M().initialised = false;
}

void Effects_ResetForRelaunch() {
    Effects_FreeAll();
    EffectDefinitions_Clear();
}

bool Effects_IsInitialised() {
    return M().initialised;
}
