// The global struct: the managed object whose slots are the game's global variables
// and whose member "ObjectContainer" holds the object container. It lives for the run
// and is the root of every generation-4 collection.
#pragma once

#include <cstdint>

struct QBObjectBase;

// Makes the global struct (slot array of max(globalCount, instanceVarCount) values,
// missing members unset, no prototype), the object container stored in it as
// "ObjectContainer", and tells the collector about its root. Replaces any previous one.
QBObjectBase* GlobalStruct_Create(uint32_t globalCount, uint32_t instanceVarCount);
// The global struct, or null.
QBObjectBase* GlobalStruct_Get();
// The number of global variables given to GlobalStruct_Create (0 without a global struct).
uint32_t GlobalStruct_GetGlobalCount();
// Forgets the global struct and the container (shutdown; the collector frees them).
void GlobalStruct_Clear();
