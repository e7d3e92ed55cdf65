#include "code/variable_targets.h"

#include <cstring>
#include <vector>

#include "code/array.h"
#include "code/global_struct.h"
#include "code/global_variables.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "object/instance.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "run/pending_lists.h"

// Instance flags that take an instance out of every selection, and those that take it out
// of a lookup by id.
static constexpr uint32_t kInactiveFlags =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;
static constexpr uint32_t kDeletedFlags = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;

static const char* const kNoInstance = "Unable to find any instance for object index '%d'";
static const char* const kNoInstanceNamed = "Unable to find any instance for object index '%d' name '%s'";

// The step's own pending lists: instances whose object changed this step, then those
// whose activation changed. Visits only collect, so the lists do not change under the walk.
static void WalkStepPendingLists(PendingInstanceVisitor visit, void* context) {
    for (const PendingInstanceList* list : {&PendingObjectChangeList, &ActivationChangeList})
        for (int32_t i = 0; i < list->Count(); ++i) visit(list->At(i), context);
}

static PendingListsWalker s_pendingWalker = WalkStepPendingLists;

// The current room's active instance list, in room order (nothing without a room). Each
// instance is taken before it is visited, so a visit that destroys or deactivates it does
// not disturb the walk.
static void WalkRoomList(PendingInstanceVisitor visit, void* context) {
    InstanceIterator walk;
    walk.Begin(TARGET_ALL, nullptr, nullptr, false);
    while (QBObjectBase* found = walk.Current()) {
        walk.Next();
        visit(static_cast<CInstance*>(found), context);
    }
}

static RoomInstancesWalker s_roomWalker = WalkRoomList;

void Variable_SetPendingListsWalker(PendingListsWalker walker) {
    s_pendingWalker = walker != nullptr ? walker : WalkStepPendingLists;
}

void Variable_SetRoomInstancesWalker(RoomInstancesWalker walker) {
    s_roomWalker = walker != nullptr ? walker : WalkRoomList;
}

void Variable_WalkRoomInstances(PendingInstanceVisitor visit, void* context) {
    s_roomWalker(visit, context);
}

bool Instance_IsActive(const CInstance* instance) {
    return instance != nullptr && (instance->instanceFlags & kInactiveFlags) == 0;
}

// ---- Selection -------------------------------------------------------------------------

static bool IsActive(const CInstance* instance) {
    return Instance_IsActive(instance);
}

// The instance with an id unless it is deleted, or null.
static CInstance* LiveInstanceById(int32_t id) {
    CInstance* instance = Instance_FindById(id);
    return instance != nullptr && (instance->instanceFlags & kDeletedFlags) == 0 ? instance : nullptr;
}

// True when definition is the object objectIndex or derives from it. The walk is bounded
// by the object count, so a parent cycle in a damaged table cannot hang it.
static bool DescendsFrom(const CObjectKW* definition, int32_t objectIndex) {
    for (int32_t steps = Object_GetCount() + 1; definition != nullptr && steps-- > 0;
         definition = definition->parent)
        if (definition->index == objectIndex) return true;
    return false;
}

namespace {

// The instances a write reaches, gathered before any is written: a property setter run by
// one write may create or destroy instances, which must not disturb the walk.
struct Selection {
    std::vector<CInstance*> instances;
    int32_t objectIndex = -1;  // for the pending lists: the object the instance must derive from

    void AddUnique(CInstance* instance) {
        for (const CInstance* seen : instances)
            if (seen == instance) return;
        instances.push_back(instance);
    }
};

void AddActive(CInstance* instance, void* context) {
    if (IsActive(instance)) static_cast<Selection*>(context)->instances.push_back(instance);
}

void AddPendingOfObject(CInstance* instance, void* context) {
    auto* selection = static_cast<Selection*>(context);
    if (IsActive(instance) && DescendsFrom(instance->object, selection->objectIndex))
        selection->AddUnique(instance);
}

// Stops at the first active instance of the room.
struct FirstActive {
    CInstance* found = nullptr;
};

void TakeFirstActive(CInstance* instance, void* context) {
    auto* first = static_cast<FirstActive*>(context);
    if (first->found == nullptr && IsActive(instance)) first->found = instance;
}

void TakeFirstPendingOfObject(CInstance* instance, void* context) {
    auto* selection = static_cast<Selection*>(context);
    if (selection->instances.empty() && IsActive(instance) &&
        DescendsFrom(instance->object, selection->objectIndex))
        selection->instances.push_back(instance);
}

}  // namespace

CInstance* Instance_FirstActiveInRoom() {
    FirstActive first;
    s_roomWalker(TakeFirstActive, &first);
    return first.found;
}

CInstance* Instance_FirstActiveOfObject(int32_t objectIndex) {
    if (const CObjectKW* record = Object_FindRecord(objectIndex)) {
        for (const SLinkedList::Node* node = record->recursiveInstances.First(); node != nullptr;
             node = node->next)
            if (IsActive(node->instance)) return node->instance;
    }
    Selection pending;
    pending.objectIndex = objectIndex;
    s_pendingWalker(TakeFirstPendingOfObject, &pending);
    if (!pending.instances.empty()) return pending.instances.front();
    Variable_SetNotFound(true);
    return nullptr;
}

// Every active instance of an object and of its descendants, then those of the step's
// pending lists that derive from it (each once).
static void SelectObject(int32_t objectIndex, Selection* selection) {
    if (const CObjectKW* record = Object_FindRecord(objectIndex)) {
        for (const SLinkedList::Node* node = record->recursiveInstances.First(); node != nullptr;
             node = node->next)
            AddActive(node->instance, selection);
    }
    selection->objectIndex = objectIndex;
    s_pendingWalker(AddPendingOfObject, selection);
}

// Writes each selected instance that is still active when its turn comes; the last result.
static bool WriteEach(const Selection& selection, int32_t id, int32_t index, const RValue* value) {
    bool result = true;
    for (CInstance* instance : selection.instances)
        if (IsActive(instance)) result = Object_SetVar(instance, id, index, value);
    return result;
}

// ---- Error reports ---------------------------------------------------------------------

bool Variable_ReportIndexError(int32_t target, int32_t id, int32_t index) {
    ArrayIndexError& record = Array_GetIndexError();
    if (!record.pending) return false;
    Array_ClearIndexError();
    Runtime_Error("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", record.index, record.length, target,
                  id, id, index);
    return true;
}

void Variable_ReportReadError(int32_t target, int32_t id, int32_t index) {
    if (Variable_ReportIndexError(target, id, index)) return;
    if (Variable_GetNotFound()) {
        Runtime_Error(kNoInstanceNamed, target, Object_GetName(target));
        return;
    }
    Runtime_Error("Variable Get %d (%d, %d)", target, id, index);
}

// ---- Reads -----------------------------------------------------------------------------

// Leaves result unset: the state of a read that found nothing.
static void ResetResult(RValue* result) {
    Value_Destroy(result);
    Value_InitUnset(result);
    result->flags = 0;
}

bool Variable_GetOnInstances(int32_t target, int32_t id, int32_t index, RValue* result, bool write,
                             bool grow) {
    Variable_SetNotFound(false);
    QBObjectBase* object = nullptr;
    if (target == TARGET_NOONE) {
        Value_Destroy(result);
        result->i64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        return true;
    }
    if (target == TARGET_GLOBAL) {
        object = GlobalStruct_Get();
    } else if (target == TARGET_ALL) {
        object = Instance_FirstActiveInRoom();
        if (object == nullptr) Variable_SetNotFound(true);
    } else if (target >= TARGET_FIRST_INSTANCE_ID) {
        object = LiveInstanceById(target);
        if (object == nullptr) {
            ResetResult(result);
            return true;
        }
    } else if (target >= 0) {
        object = Instance_FirstActiveOfObject(target);
    }
    if (object != nullptr && Object_GetVar(object, id, index, result, write, grow)) return true;
    Variable_ReportReadError(target, id, index);
    return false;
}

bool Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* result, bool write, bool grow) {
    Variable_SetNotFound(false);
    CInstance* instance = nullptr;
    if (target == TARGET_ALL) {
        instance = Instance_FirstActiveInRoom();
    } else if (target >= TARGET_FIRST_INSTANCE_ID) {
        instance = LiveInstanceById(target);
    } else if (target >= 0) {
        instance = Instance_FirstActiveOfObject(target);
    }
    if (instance != nullptr) return Object_GetVar(instance, id, index, result, write, grow);
    Variable_SetNotFound(true);
    ResetResult(result);
    return false;
}

bool Variable_GetOnInstancesChecked(int32_t target, int32_t id, int32_t index, RValue* result) {
    if (Variable_GetByTarget(target, id, index, result)) return true;
    Variable_ReportReadError(target, id, index);
    return false;
}

// ---- Writes ----------------------------------------------------------------------------

// Writes through a target number. reportMissing: a selection that finds no instance raises
// the "Unable to find any instance" errors (the whole-variable write does, the element
// write stays silent).
static bool SetOnTarget(int32_t target, int32_t id, int32_t index, const RValue* value, bool reportMissing) {
    if (target == TARGET_GLOBAL) {
        Variable_SetGlobal(id, index, value);
        return true;
    }
    if (target == TARGET_NOONE) return true;
    if (target >= TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = Instance_FindById(target);
        if (instance == nullptr) {
            if (reportMissing) Runtime_Error(kNoInstance, target);
            return true;
        }
        if ((instance->instanceFlags & kDeletedFlags) != 0) return true;
        return Object_SetVar(instance, id, index, value);
    }
    if (target < 0 && target != TARGET_ALL) return false;
    Selection selection;
    if (target == TARGET_ALL) {
        s_roomWalker(AddActive, &selection);
    } else {
        SelectObject(target, &selection);
    }
    if (selection.instances.empty()) {
        if (reportMissing && target == TARGET_ALL) Runtime_Error(kNoInstance, target);
        if (reportMissing && target != TARGET_ALL) {
            const CObjectKW* record = Object_FindRecord(target);
            Runtime_Error(kNoInstanceNamed, target,
                          record != nullptr && record->name ? record->name.get() : "(null)");
        }
        return true;
    }
    return WriteEach(selection, id, index, value);
}

bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value) {
    return SetOnTarget(target, id, index, value, true);
}

bool Variable_SetElementOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value) {
    return SetOnTarget(target, id, index, value, false);
}

// ---- Lookups ---------------------------------------------------------------------------

CInstance* Instance_FindByIdOrObject(int32_t target) {
    CInstance* instance = nullptr;
    if (target >= TARGET_FIRST_INSTANCE_ID) {
        instance = LiveInstanceById(target);
    } else if (target >= 0) {
        instance = Instance_FirstActiveOfObject(target);
    }
    if (instance == nullptr) Runtime_Error(kNoInstanceNamed, target, Object_GetName(target));
    return instance;
}

QBObjectBase* Object_FirstSelected(int32_t target, QBObjectBase* self, QBObjectBase* other) {
    switch (target) {
        case TARGET_SELF:
            return self;
        case TARGET_OTHER:
            return other;
        case TARGET_ALL:
            return Instance_FirstActiveInRoom();
        case TARGET_GLOBAL:
            return GlobalStruct_Get();
        default:
            break;
    }
    if (target >= TARGET_FIRST_INSTANCE_ID) return LiveInstanceById(target);
    if (target >= 0) return Instance_FirstActiveOfObject(target);
    return nullptr;
}

const char* Object_TypeName(int32_t target, QBObjectBase* self, QBObjectBase* other) {
    static const char* const kUnknown = "<unknown_object>";
    static const char* const kScriptPrefix = "qvl_Script_";
    static const char* const kStructPrefix = "___struct___";
    const QBObjectBase* object = Object_FirstSelected(target, self, other);
    if (object == nullptr) {
        Variable_SetNotFound(true);
        return kUnknown;
    }
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        const CObjectKW* definition = static_cast<const CInstance*>(object)->object;
        return definition != nullptr ? definition->GetName() : kUnknown;
    }
    if (object->objectKind == OBJECT_KIND_ACCESSOR) return "accessor";
    if (object->objectKind == OBJECT_KIND_METHOD) return "function";
    const char* text = object->className;
    if (text == nullptr) {
        Variable_SetNotFound(true);
        return kUnknown;
    }
    if (std::strncmp(text, kScriptPrefix, std::strlen(kScriptPrefix)) == 0)
        text += std::strlen(kScriptPrefix);
    if (std::strncmp(text, kStructPrefix, std::strlen(kStructPrefix)) == 0) return "struct";
    return text;
}
