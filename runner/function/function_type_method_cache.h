// MethodCache: the unbound methods made by `method` from a function index, one per index,
// shared by every later unbound call for that index. An integer-keyed open-addressing map
// with Robin Hood displacement. The cache does not keep its methods alive: whoever inserts
// one also registers it in the collector's root container. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;

// The method cached for function index key, or null.
QBObjectBase* MethodCache_Find(int32_t key);
// Caches method under key, replacing an existing entry's method.
void MethodCache_Insert(int32_t key, QBObjectBase* method);
// Empties the cache (collector shutdown, and when the script table is replaced).
void MethodCache_Clear();
// Entries held, and the table's capacity (a power of two; 0 before the first insert).
int32_t MethodCache_Count();
int32_t MethodCache_Capacity();
