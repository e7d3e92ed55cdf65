// The instance built-ins that create, copy, change, destroy, count and find instances.
#include "function/function_instance.h"

#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_collision.h"
#include "function/function_math_args.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_guard.h"
#include "object/instance_id.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_deferred_destroy.h"
#include "room/room_state.h"
#include "run/tick.h"

// The high word of an instance reference.
static constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000;

// result := an instance reference holding id (which need not name an instance).
static void SetRefResult(RValue* result, int32_t id) {
    // Releases what result held before; writing the fields first would lose the old value.
    Value_Destroy(result);
    // The id goes through uint32_t so that a negative one fills the low word alone: -1 gives
    // 0x7FF80000FFFFFFFF, where a plain widening would set the high word to ones and lose the tag.
    // Id 100001 gives 0x7FF80000000186A1.
    result->i64 = static_cast<int64_t>(kInstanceRefTag | static_cast<uint32_t>(id));
    result->flags = 0;
    result->kind = VALUE_REF;
}

// Lets a creation that gave no instance still yield an id: the callers choose -1 for creation by
// depth and -4 for creation by layer.
static int32_t IdOr(const CInstance* instance, int32_t none) {
    return instance != nullptr ? instance->id : none;
}

// The kind test is what makes the downcast valid, since self and other may also be objects that
// are not instances. Null comes back as null, so callers need one test for both cases.
static CInstance* AsInstance(QBObjectBase* object) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(object);
}

// Ids from here on name instances; below, objects.
static constexpr int32_t kFirstInstanceId = 100000;

// Accepts null and objects that are not instances, answering false for both, so the callers below
// pass self, other and lookup results unchecked. One set bit of the INSTANCE_SKIP_EVENTS mask is
// enough to make an instance count as absent.
bool Instance_IsPresent(const QBObjectBase* object) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE) return false;
    return (static_cast<const CInstance*>(object)->instanceFlags & INSTANCE_SKIP_EVENTS) == 0;
}

// ---- Creation -------------------------------------------------------------------------------

// The optional fifth argument of the creation built-ins: a struct whose variables the new
// instance takes. False (after the script error) when it is given but is not an object.
static bool ReadInitialValues(int argc, RValue* args, QBObjectBase** values) {
    *values = nullptr;
    // A call without the fifth argument is no error: values stays null and the creation goes on
    // without initial variables.
    if (argc < 5) return true;
    // An explicit undefined is refused here too; leaving the argument out is the way to pass no
    // struct.
    if (Value_Kind(&args[4]) != VALUE_OBJECT) {
        Runtime_Error("argument 5 needs to be a struct");
        return false;
    }
    *values = args[4].obj;
    return true;
}

// The struct is checked before anything is created, so a wrong fifth argument raises its error
// without leaving a half-made instance, and result is then not written.
FUNCTION_HANDLER(F_InstanceCreateDepth) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t depth = Builtin_Int32(argc, args, 2);
    const int32_t object = Builtin_Int32(argc, args, 3);
    QBObjectBase* values = nullptr;
    if (!ReadInitialValues(argc, args, &values)) return;
    SetRefResult(result, IdOr(Instance_CreateDepth(object, x, y, depth, nullptr, values), -1));
}

FUNCTION_HANDLER(F_InstanceCreateLayer) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    // The kind of the third argument picks the lookup: a string is a layer name, anything else is
    // converted to a layer id.
    const bool byName = Value_Kind(Builtin_Arg(argc, args, 2)) == VALUE_STRING;
    const char* name = byName ? Builtin_String(argc, args, 2) : nullptr;
    const int32_t layerId = byName ? -1 : Builtin_Int32(argc, args, 2);
    const int32_t object = Builtin_Int32(argc, args, 3);
    QBObjectBase* values = nullptr;
    if (!ReadInitialValues(argc, args, &values)) return;
    CInstance* made = byName ? Instance_CreateLayerByName(object, x, y, name, nullptr, values)
                             : Instance_CreateLayer(object, x, y, layerId, nullptr, values);
    SetRefResult(result, IdOr(made, -4));
}

// Copies self into a new instance with an id of its own, adds it to the current room and, when
// asked, runs its creation events.
FUNCTION_HANDLER(F_InstanceCopy) {
    const bool run = Builtin_Bool(argc, args, 0);
    CInstance* source = AsInstance(self);
    // Without an instance to copy there is nothing to construct from.
    if (g_CurrentRoom == nullptr || source == nullptr) {
        Value_SetReal(result, -1.0);
        return;
    }
    const int32_t id = Instance_NextId();
    auto* copy = new CInstance(source->x, source->y, id, source->objectIndex, true);
    copy->CopyFrom(source, true);
    // Set again after CopyFrom, so the copy has its new id whatever CopyFrom assigned.
    copy->id = id;
    // The source's layer mark must not carry over to the copy, and it is cleared before the room
    // receives the instance.
    copy->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_ON_LAYER);
    g_CurrentRoom->AddInstance(copy);
    // The copy is already in the room when its events run, and pre-create comes before create. The
    // created flag is set after both; without run, neither the events nor the flag is applied
    // here.
    if (run) {
        Instance_PerformEvent(copy, copy, EVENT_TYPE_PRE_CREATE, 0);
        Instance_PerformEvent(copy, copy, EVENT_TYPE_CREATE, 0);
        copy->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    SetRefResult(result, id);
}

// ---- Destruction and change ---------------------------------------------------------------

void Instance_Destroy(QBObjectBase* self, QBObjectBase* other, int32_t target, bool run, bool immediate) {
    // Inside a rollback session a managed instance's destroy waits for its frame to be
    // confirmed (a rollback may still need it), unless the caller wants it gone now.
    const bool deferManaged = !immediate && Rollback_IsActive() != 0;
    InstanceIterator it;
    it.Begin(target, self, other, false);
    while (QBObjectBase* current = it.Current()) {
        // Steps on before the current instance is touched, so the walk does not have to continue
        // from one that has just been destroyed.
        it.Next();
        CInstance* instance = AsInstance(current);
        if (instance == nullptr) continue;
        // A refusal ends the whole call, not just this instance's turn; instances handled earlier
        // in the walk stay handled.
        if (Instance_RefuseManagedDestroy(instance)) return;
        // Skipping deleted instances keeps their events from running a second time.
        if ((instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) != 0) continue;
        // The choice is made per instance. With three matches, the second managed and a session
        // active, the first and third are destroyed at once while the second is queued together
        // with its run setting.
        if (deferManaged && (instance->instanceFlags & INSTANCE_FLAG_MANAGED) != 0) {
            Room_DeferDestroy(instance, run);
            continue;
        }
        Instance_DestroyWithEvents(instance, run);
    }
}

void Instance_DestroyFromArgs(QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    // Null args counts as no arguments whatever argc says. The defaults are then target -1, which
    // is self, and run true, so the caller is destroyed with its events.
    const bool given = args != nullptr;
    const int32_t target = given && argc >= 1 ? Value_GetInt32(&args[0]) : -1;
    const bool run = given && argc >= 2 ? Value_GetBool(&args[1]) : true;
    Instance_Destroy(self, other, target, run, false);
}

FUNCTION_HANDLER(F_InstanceDestroy) {
    const int32_t target = argc >= 1 ? Builtin_Int32(argc, args, 0) : -1;
    const bool run = argc >= 2 ? Builtin_Bool(argc, args, 1) : true;
    Instance_Destroy(self, other, target, run, false);
}

FUNCTION_HANDLER(F_InstanceChange) {
    const int32_t object = Builtin_Int32(argc, args, 0);
    const bool run = Builtin_Bool(argc, args, 1);
    // The guard gets null when self is not an instance. It comes before the change, so a refused
    // call leaves self as it was.
    if (Instance_RefuseManagedChange(AsInstance(self))) return;
    Instance_Change(self, object, run);
}

FUNCTION_HANDLER(F_PositionChange) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t object = Builtin_Int32(argc, args, 2);
    const bool run = Builtin_Bool(argc, args, 3);
    Position_Change(x, y, object, run);
}

FUNCTION_HANDLER(F_PositionDestroy) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    Position_Destroy(x, y);
}

// ---- Counting and finding -------------------------------------------------------------------

bool Instance_Exists(QBObjectBase* self, QBObjectBase* other, int32_t target) {
    // The two special targets are answered from the pointers passed in, and a null pointer gives
    // false; other targets are answered by counting.
    if (target == -2) return Instance_IsPresent(other);
    if (target == -1) return Instance_IsPresent(self);
    return Instance_Number(target) > 0;
}

FUNCTION_HANDLER(F_InstanceExists) {
    const uint32_t kind = Value_Kind(Builtin_Arg(argc, args, 0));
    bool found = false;
    // Undefined and arrays answer 0 without being converted, so a variable that was never given an
    // instance can be asked about.
    if (kind != VALUE_UNDEFINED && kind != VALUE_ARRAY) {
        const int32_t target = Builtin_Int32(argc, args, 0);
        // An instance id selects at most that instance, as the iterator would find it: the
        // common question (does the instance I keep still exist?) without setting one up.
        if (target >= kFirstInstanceId) {
            // 100000 itself already counts as an instance id. An id that finds nothing gives null,
            // which Instance_IsPresent turns into 0.
            Value_SetReal(result, Instance_IsPresent(Instance_FindById(target)) ? 1.0 : 0.0);
            return;
        }
        InstanceIterator it;
        it.Begin(target, self, other, false);
        // Stops at the first present instance: if the first match is absent and the second
        // present, the third is never tested. A true result therefore cannot be overwritten by a
        // later match.
        for (QBObjectBase* current = it.Current(); current != nullptr && !found; current = it.Current()) {
            found = Instance_IsPresent(current);
            it.Next();
        }
    }
    Value_SetReal(result, found ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_InstanceFind) {
    const int32_t object = Builtin_Int32(argc, args, 0);
    const int32_t n = Builtin_Int32(argc, args, 1);
    // The find, nearest and furthest built-ins hand their instance to the same helper, so scripts
    // get the three results in one form.
    Collision_SetInstanceResult(result, Instance_Find(self, other, object, n));
}

FUNCTION_HANDLER(F_InstanceNumber) {
    const int32_t object = Builtin_Int32(argc, args, 0);
    int32_t count = 0;
    // For other and self the count can be 0 or 1, by the same presence test as Instance_Exists;
    // the remaining targets use Instance_Number.
    if (object == -2) {
        count = Instance_IsPresent(other) ? 1 : 0;
    } else if (object == -1) {
        count = Instance_IsPresent(self) ? 1 : 0;
    } else {
        count = Instance_Number(object);
    }
    Value_SetReal(result, static_cast<double>(count));
}

FUNCTION_HANDLER(F_InstanceNearest) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    Collision_SetInstanceResult(result, Instance_Nearest(x, y, Builtin_Int32(argc, args, 2)));
}

FUNCTION_HANDLER(F_InstanceFurthest) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    Collision_SetInstanceResult(result, Instance_Furthest(x, y, Builtin_Int32(argc, args, 2)));
}

// Walks the room's active list from its start, so n = 2 follows next twice and gives the third
// instance's id. The cost grows with n. No room, a negative n or one at or past the count gives
// -4, and the result is a plain number, not an instance reference.
FUNCTION_HANDLER(F_InstanceIdGet) {
    const int32_t n = Builtin_Int32(argc, args, 0);
    int32_t id = -4;
    // The room test has to come first, since the count is read through the room pointer.
    if (g_CurrentRoom != nullptr && n >= 0 && n < g_CurrentRoom->activeList.count) {
        const CInstance* entry = g_CurrentRoom->activeList.first;
        // The null test ends the walk early should the links run out before n steps, and the id
        // then stays -4.
        for (int32_t i = 0; i < n && entry != nullptr; ++i) entry = entry->next;
        if (entry != nullptr) id = entry->id;
    }
    Value_SetReal(result, static_cast<double>(id));
}
