// The two maps an object record keeps: EventMap (event key to the CEvent that handles it,
// own or inherited) and ChildMap (child object index to the child's record). Both sit on
// the shared Robin Hood table; the values are plain pointers and the maps own nothing.
#pragma once

#include <cstdint>

#include "platform/id_map.h"

class CEvent;
struct CObjectKW;

// The key of an event: (type << 32) | subtype (the subtype's 32 bits as they are).
inline uint64_t Event_MakeKey(int32_t type, int32_t subtype) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(subtype);
}
inline int32_t Event_KeyType(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}
inline int32_t Event_KeySubtype(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}

// The stored hash of an event key: the upper half of key x 0x9E3779B97F4A7C55, plus 1, bit
// 31 cleared. The one key whose sum lands on 0 would read as an empty slot: it takes 1.
inline uint32_t EventMap_HashOf(uint64_t key) {
    const uint32_t hash = (static_cast<uint32_t>((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

// The stored hash of a child index: the runtime's integer hash, bit 31 cleared, never 0.
inline uint32_t ChildMap_HashOf(int32_t index) {
    const uint32_t hash = (1u - static_cast<uint32_t>(index) * 0x61C8864Fu) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

// The memory-manager tag of an object record's map entry arrays.
inline constexpr char kObjectMapTag[] = "Files/Object/Object_Class";

// Event key to handler; starts with 8 slots.
using EventMap = IdMap<uint64_t, CEvent*, EventMap_HashOf, 8, kObjectMapTag>;
// Child index to child record. (The shared table's least capacity is 8.)
using ChildMap = IdMap<int32_t, CObjectKW*, ChildMap_HashOf, 4, kObjectMapTag>;
