// Creating instances from scripts: placement by depth or on a layer, the owner marks of a
// sequence-made instance, and the Pre-Create, initial-values and Create steps.
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "code/variable_access.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/object_table.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"

// The object must exist before anything is made.
static bool CheckObject(int32_t object) {
    if (Object_Exists(object)) return true;
    Runtime_Error("Creating instance for non-existing object: %d", object);
    return false;
}

// The common tail of every creation: owner marks, Pre-Create, initial values, Create.
static CInstance* FinishCreate(CInstance* instance, QBObjectBase* owner, QBObjectBase* initialValues) {
    if (instance == nullptr) return nullptr;
    if (owner != nullptr) {
        instance->instanceFlags |= INSTANCE_FLAGS_OWNED;
        instance->owner = owner;
        GC_WriteBarrier(instance, owner);
    }
    Instance_PerformEvent(instance, instance, EVENT_TYPE_PRE_CREATE, 0);
    Instance_ApplyCreateStruct(instance, initialValues);
    Instance_PerformEvent(instance, instance, EVENT_TYPE_CREATE, 0);
    instance->instanceFlags |= INSTANCE_FLAG_CREATED;
    return instance;
}

CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, QBObjectBase* owner,
                                QBObjectBase* initialValues) {
    if (g_CurrentRoom == nullptr || !CheckObject(object)) return nullptr;
    CInstance* instance = g_CurrentRoom->CreateInstanceAtDepth(x, y, static_cast<float>(depth), object);
    return FinishCreate(instance, owner, initialValues);
}

CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, QBObjectBase* owner,
                                QBObjectBase* initialValues) {
    if (g_CurrentRoom == nullptr || !CheckObject(object)) return nullptr;
    CLayer* layer = Layer_GetFromID(g_CurrentRoom, layerId);
    if (layer == nullptr) {
        DebugConsole_Printf("Specified layer does not exist\n");
        return nullptr;
    }
    return FinishCreate(g_CurrentRoom->CreateInstanceOnLayer(x, y, layer, object), owner, initialValues);
}

CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName,
                                      QBObjectBase* owner, QBObjectBase* initialValues) {
    if (g_CurrentRoom == nullptr || !CheckObject(object)) return nullptr;
    const char* name = layerName != nullptr ? layerName : "";
    CLayer* layer = Layer_GetFromName(g_CurrentRoom, name);
    if (layer == nullptr) {
        Runtime_Error("instance_create_layer :: specified layer \"%s\" does not exist", name);
        return nullptr;
    }
    return FinishCreate(g_CurrentRoom->CreateInstanceOnLayer(x, y, layer, object), owner, initialValues);
}

// ---- Initial values ---------------------------------------------------------------------

// The instance's own cell of slot id after a write: its slot array when it has one that
// covers the id, else its member map.
static RValue* InstanceCell(CInstance* instance, int32_t id) {
    if (instance->slots != nullptr && id >= 0 && static_cast<uint32_t>(id) < instance->slotCount)
        return &instance->slots[id];
    return instance->FindOwnVar(id);
}

// A copy of method (callee, values, prototype and the rest) bound to self instead.
static CScriptRef* RebindMethod(const CScriptRef* method, QBObjectBase* self) {
    auto* copy = new CScriptRef();
    copy->className = method->className;
    copy->defaultMemberKind = VALUE_UNSET;
    copy->flags = method->flags;
    copy->SetPrototype(method->prototype);
    copy->compiledFunction = method->compiledFunction;
    copy->script = method->script;
    copy->nativeHandler = method->nativeHandler;
    Value_Destroy(&copy->scope);
    Value_Copy(&copy->scope, &method->scope);
    if (QBObjectBase* scoped = Value_ReferencedObject(&copy->scope)) GC_WriteBarrier(copy, scoped);
    copy->staticObject = method->staticObject;
    if (copy->staticObject != nullptr) GC_WriteBarrier(copy, copy->staticObject);
    copy->hasInstance = method->hasInstance;
    copy->construct = method->construct;
    Value_Destroy(&copy->boundSelf);
    copy->boundSelf.obj = self;
    copy->boundSelf.flags = 0;
    copy->boundSelf.kind = VALUE_OBJECT;
    GC_WriteBarrier(copy, self);
    return copy;
}

// When cell holds a method bound to the struct, the instance gets its own copy bound to
// itself; the struct's method keeps its binding.
static void RebindIfBoundToStruct(CInstance* instance, RValue* cell, const QBObjectBase* source) {
    if (cell == nullptr || Value_Kind(cell) != VALUE_OBJECT || cell->obj == nullptr) return;
    if (cell->obj->objectKind != OBJECT_KIND_METHOD) return;
    const auto* method = static_cast<const CScriptRef*>(cell->obj);
    if (Value_Kind(&method->boundSelf) != VALUE_OBJECT || method->boundSelf.obj != source) return;
    CScriptRef* copy = RebindMethod(method, instance);
    Value_Destroy(cell);
    cell->obj = copy;
    cell->flags = 0;
    cell->kind = VALUE_OBJECT;
    GC_WriteBarrier(instance, copy);
}

void Instance_ApplyCreateStruct(CInstance* instance, QBObjectBase* initialValues) {
    if (instance == nullptr || initialValues == nullptr || initialValues->members == nullptr) return;
    // Ids first: a write may run a setter that changes the struct's map under the walk.
    std::vector<int32_t> ids;
    ids.reserve(initialValues->members->count);
    initialValues->members->ForEach([&ids](int32_t id, RValue*) { ids.push_back(id); });
    for (int32_t id : ids) {
        RValue* value = initialValues->members->Find(id);
        if (value == nullptr) continue;
        if (!Object_SetVar(instance, id, ARRAY_NO_INDEX, value)) continue;
        RebindIfBoundToStruct(instance, InstanceCell(instance, id), initialValues);
    }
}
