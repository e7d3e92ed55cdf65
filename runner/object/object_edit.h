// Changes to the object table at run time behind the object built-ins: giving an object
// another parent and clearing one of its event handlers. Both keep the per-event object
// lists in step with the event maps.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CObjectKW;

// object_set_parent: nothing when objectIndex equals parentIndex or names no object.
// Otherwise the object's inherited handlers are dropped; a negative parentIndex leaves it
// without parent, an index without object raises "Setting a non-existing parent.", a
// descendant of the object raises "Creating a cycle in the parent relation."; any other
// index becomes the parent (child maps and the ancestors' instance lists follow). In every
// case the object then inherits from its parent chain again and the lists are rebuilt.
void Object_SetParent(int32_t objectIndex, int32_t parentIndex);

// Removes the entry of (type, subtype) from the object's event map, own or inherited (an
// own handler stays owned by the object, so objects that inherited it keep a valid
// handler). True when there was one.
bool Object_RemoveEvent(CObjectKW& object, int32_t type, int32_t subtype);
// object_event_clear: removes the handler and rebuilds the per-event object lists when the
// object exists and had one. True when a handler was removed.
bool Object_EventClear(int32_t objectIndex, int32_t type, int32_t subtype);
