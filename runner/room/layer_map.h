// RoomLayerMap: a room's map from an integer id (layer id, element id, instance id) to a
// layer record, on the shared Robin Hood table. 128 entries when a room is made; doubles
// once the count passes 60 % of the capacity. The map owns nothing.
#pragma once

#include <cstdint>

#include "platform/robin_hood_table.h"

// The stored hash of an id: (id x 0x1E3779B1 + 1) in 32 bits with bit 31 cleared. One id
// (and its partner 2^31 away) sums to 0, which would read as an empty entry: it takes 1.
// Two ids can share a hash, so a lookup also compares the ids themselves.
inline uint32_t RoomLayerMap_HashOf(int32_t id) {
    const uint32_t hash = (static_cast<uint32_t>(id) * 0x1E3779B1u + 1u) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

template <class V>
struct RoomLayerMapTraits {
    struct Entry {
        V* value;
        int32_t key;
        uint32_t hash;
    };
    using Key = int32_t;
    static constexpr const char* kTag = "Files/Room/Room_Layers";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(int32_t key) { return RoomLayerMap_HashOf(key); }
    static bool Matches(const Entry& e, int32_t key) { return e.key == key; }
};

template <class V>
class RoomLayerMap {
public:
    static constexpr uint32_t kInitialCapacity = 128;
    RoomLayerMap() : table_(kInitialCapacity) {}

    // The value under id, or null.
    V* Find(int32_t id) const {
        const int64_t at = table_.IndexOf(id);
        return at >= 0 ? table_.entries[at].value : nullptr;
    }
    // Stores value under id, replacing the value an entry of that id holds.
    void Insert(int32_t id, V* value) {
        const Entry entry{value, id, RoomLayerMap_HashOf(id)};
        table_.Insert(entry, id, [value](Entry& resident) { resident.value = value; });
    }
    // Removes the entry of id; false when there is none.
    bool Remove(int32_t id) {
        const int64_t at = table_.IndexOf(id);
        if (at < 0) return false;
        table_.RemoveAt(static_cast<uint32_t>(at));
        return true;
    }
    // Removes the entry of id only while it maps to value (records can share an id: a
    // damaged file or saved state may repeat one); false when it does not.
    bool RemoveIfMapsTo(int32_t id, const V* value) {
        const int64_t at = table_.IndexOf(id);
        if (at < 0 || table_.entries[at].value != value) return false;
        table_.RemoveAt(static_cast<uint32_t>(at));
        return true;
    }
    // Empties the map; the capacity stays.
    void Clear() { table_.ClearEntries(); }
    uint32_t Count() const { return table_.count; }
    uint32_t Capacity() const { return table_.capacity; }
    // Calls f(id, value) for every entry.
    template <class F>
    void ForEach(F&& f) const {
        table_.ForEachEntry([&f](const Entry& e) { f(e.key, e.value); });
    }

private:
    using Entry = typename RoomLayerMapTraits<V>::Entry;
    RobinHoodTable<RoomLayerMapTraits<V>> table_;
};
