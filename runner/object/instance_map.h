// The instance-id map: every instance of the running room by id, for the lookups that
// compiled code, built-ins and with-blocks make by number. Chained buckets indexed by id &
// mask: 512 from the start, doubled whenever the map holds more instances than buckets. An
// instance in the map is kept alive: the collector treats the map as a root, so an id never
// leads to a freed instance.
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
// Empties the map: every instance is taken out (none deleted) and returned in the order of
// a map of 512 buckets: by id & 511 from 511 down to 0, equal ones in the order entered.
// A saved-game load starts its world from here.
std::vector<CInstance*> Instance_TakeAll();
// Shutdown: every instance in the map is taken out and deleted, in Instance_TakeAll's order.
void Instance_DeleteAll();
