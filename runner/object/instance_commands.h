// The back ends of the instance built-ins: creating an instance at a depth or on a layer
// (its Pre-Create, initial values and Create), changing an instance into another object,
// destroying it with its events, the position_change / position_destroy sweeps, and the
// target queries instance_nearest, instance_furthest, instance_number and instance_find.
// They act on the current room; without one they give null, 0 or do nothing.
//
// Targets: -3 is every instance of the room's active list, 100000 or more one instance
// id, 0 to 99999 an object index with every object derived from it; any other number
// matches nothing. Deleted, deactivated and destroy-pending instances are never reported.
//
// Main thread only. The events these run may call any of them again.
#pragma once

#include <cstdint>

class CInstance;
struct QBObjectBase;

// instance_create_depth: a new instance of object at (x, y) and depth, or null (no room,
// or "Creating instance for non-existing object: <n>"). owner (the sequence driving the
// instance, or null) marks it owned; initialValues (a struct or null) is applied between
// Pre-Create and Create.
CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, QBObjectBase* owner,
                                QBObjectBase* initialValues);
// instance_create_layer with a layer id; null with "Specified layer does not exist" on the
// debug console when the room has no such layer.
CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, QBObjectBase* owner,
                                QBObjectBase* initialValues);
// instance_create_layer with a layer name (compared without regard to case); a missing
// layer raises "instance_create_layer :: specified layer "<name>" does not exist".
CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName,
                                      QBObjectBase* owner, QBObjectBase* initialValues);
// Copies the struct's variables into the new instance; methods bound to the struct are
// rebound to the instance in the instance's copy. Null struct: nothing.
void Instance_ApplyCreateStruct(CInstance* instance, QBObjectBase* initialValues);

// instance_change on self: becomes an instance of object; with perform the old object's
// Destroy and Clean Up (unless they already ran) and the new one's Pre-Create and Create.
void Instance_Change(QBObjectBase* self, int32_t object, bool perform);
// position_change: every active instance whose precise mask contains (x, y) is changed.
void Position_Change(float x, float y, int32_t object, bool perform);
// instance_destroy: Destroy and Clean Up once, then marked deleted for the room to remove
// (null raises "not an instance"). runEvents false runs only Clean Up. Either way an
// instance is destroyed once: a second call does nothing.
void Instance_DestroyWithEvents(CInstance* instance, bool runEvents);
// position_destroy: destroys (with events) every active instance whose precise mask
// contains (x, y).
void Position_Destroy(float x, float y);

// instance_nearest / instance_furthest: the eligible instance of target nearest to or
// furthest from (x, y); ties go to the earlier in list order; an instance id gives null.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);
// instance_number: how many eligible instances target has, counting instances changed
// into the object this step once and deactivated ones waiting to return.
int32_t Instance_Number(int32_t target);
// instance_find: the n-th (from 0) eligible instance the instance iterator yields for
// target (-1 self, -2 other as well), or null.
CInstance* Instance_Find(QBObjectBase* self, QBObjectBase* other, int32_t target, int32_t n);

// Writes printf-style formatted text to the process's standard output.
[[gnu::format(printf, 1, 2)]] void Stdout_Printf(const char* format, ...);

// Start-up: makes the layers' instance removal go through Instance_DestroyWithEvents
// (layer_destroy_instances and destroyed layers destroy their instances with events).
void InstanceCommands_Install();
