// The instance-id map: every instance of the running room by id, for the lookups that
// compiled code, built-ins and with-blocks make by number. Chained buckets (512 from the
// start) indexed by id & mask. An instance in the map is kept alive: the collector
// treats the map as a root, so an id never leads to a freed instance.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Enters instance under its id (a second instance with the same id is entered too and
// found after the first). Nothing for null or an instance already in the map.
void Instance_Register(CInstance* instance);
// Takes instance out of the map; false when it was not in it.
bool Instance_Unregister(CInstance* instance);
// The first instance entered with id, or null (always null for a negative id).
CInstance* Instance_FindById(int32_t id);
// Number of instances in the map.
int32_t Instance_GetMapCount();
// Empties the map: every instance is taken out (none deleted) and returned, chain by chain
// from the last bucket to the first. A saved-game load starts its world from here.
std::vector<CInstance*> Instance_TakeAll();
// Shutdown: every instance in the map is taken out and deleted, chain by chain from the
// last bucket to the first.
void Instance_DeleteAll();
