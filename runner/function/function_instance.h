// The instance built-ins: creating, copying, changing and destroying instances, counting
// and finding them, and activating and deactivating them (one by one, by object, all, or
// by region). The handlers read their arguments and call the instance back-ends
// (object/instance_commands.h); the game registrar (function_game.h) registers them.
//
// Object-or-instance arguments: -1 self, -2 other, -3 all, -4 noone, above 99999 an
// instance id, anything else an object index (the object and its descendants). An
// instance counts as present when it is neither deleted, deactivated nor destroy pending.
//
// The activation built-ins read two cached lists of the current room: its present active
// instances and its deactivated ones.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "code/object.h"

class CInstance;
struct RValue;

// The form of every handler here: BuiltinHandler without the pointer.
using InstanceHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

// Creating, finding, changing and destroying (function_instance.cpp)
InstanceHandler F_InstanceCreateDepth, F_InstanceCreateLayer, F_InstanceDestroy, F_InstanceExists,
    F_InstanceFind, F_InstanceNumber, F_InstanceNearest, F_InstanceFurthest, F_InstanceIdGet, F_InstanceCopy,
    F_InstanceChange, F_PositionChange, F_PositionDestroy;
// Activation (function_instance_activate.cpp)
InstanceHandler F_InstanceActivateAll, F_InstanceActivateObject, F_InstanceActivateRegion,
    F_InstanceDeactivateAll, F_InstanceDeactivateObject, F_InstanceDeactivateRegion;

// ---- Entry points for compiled code ---------------------------------------------------------

// instance_destroy for compiled code: argument 0 (default -1 self) read as an integer and
// argument 1 (default true) as a truth value by the value conversions.
void Instance_DestroyFromArgs(QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// instance_exists: -2 whether other is present, -1 whether self is, else Instance_Number > 0.
bool Instance_Exists(QBObjectBase* self, QBObjectBase* other, int32_t target);
// instance_activate_object: activates self, other, every deactivated instance (-3), one
// instance by id, or the deactivated instances of an object and its descendants.
void Instance_ActivateObject(QBObjectBase* self, QBObjectBase* other, int32_t target);
// The back-end of instance_destroy: destroys every instance target selects that is neither
// deleted nor deactivated, with its Destroy event when run (Clean Up either way).
void Instance_Destroy(QBObjectBase* self, QBObjectBase* other, int32_t target, bool run, bool immediate);

// True when the object is an instance that is neither deleted, deactivated nor destroy pending.
bool Instance_IsPresent(const QBObjectBase* object);

// ---- The cached lists -------------------------------------------------------------------------

// Called with each instance a rebuild puts in a cached list.
using InstanceListVisitor = std::function<void(CInstance* instance)>;
// The present instances of the current room: its active list and, while activation changes
// wait, instances of its deactivated list activated this step. Rebuilt when stale (also
// when the room or its list lengths changed since the last build) and always when visit
// is given; visit sees each instance as it is appended.
const std::vector<CInstance*>& Instance_GetActiveList(const InstanceListVisitor& visit = nullptr);
// The deactivated instances of the current room (deactivated and neither deleted nor
// destroy pending): from its active list while activation changes wait (deactivated this
// step), then from its deactivated list. Rebuilt as above.
const std::vector<CInstance*>& Instance_GetDeactivatedList(const InstanceListVisitor& visit = nullptr);
