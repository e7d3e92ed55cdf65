// RoomLayerMap: a room's map from an integer id (layer id, element id, instance id) to a
// layer record, on the shared Robin Hood table. 128 entries when a room is made; doubles
// once the count passes 60 % of the capacity. The map owns nothing.
#pragma once

#include <cstdint>

#include "platform/id_map.h"

// The stored hash of an id: (id x 0x1E3779B1 + 1) in 32 bits with bit 31 cleared. One id
// (and its partner 2^31 away) sums to 0, which would read as an empty entry: it takes 1.
// Two ids can share a hash, so a lookup also compares the ids themselves.
inline uint32_t RoomLayerMap_HashOf(int32_t id) {
    const uint32_t hash = (static_cast<uint32_t>(id) * 0x1E3779B1u + 1u) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

// The memory-manager tag of a room map's entry arrays.
inline constexpr char kRoomLayerMapTag[] = "Files/Room/Room_Layers";

template <class V>
using RoomLayerMap = IdMap<int32_t, V*, RoomLayerMap_HashOf, 128, kRoomLayerMapTag>;
