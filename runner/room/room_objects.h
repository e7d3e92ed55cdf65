// What the room needs of an instance's object definition: linking the instance into its
// object's instance lists and the collision-tree mark it inherits from an ancestor.
//
// Main thread only.
#pragma once

class CInstance;

// Enters the instance in its object's instance lists unless it is already listed there.
void RoomObject_AddInstance(CInstance* instance);
// Takes the instance out of its object's instance lists.
void RoomObject_RemoveInstance(CInstance* instance);
// A new instance whose object is not yet in the collision tree (neither flag 0x8 nor
// 0x20) while an ancestor is: the object is marked as queried (0x20) so its instances
// join the tree as the ancestor's do.
void RoomObject_InheritTreeMark(CInstance* instance);
