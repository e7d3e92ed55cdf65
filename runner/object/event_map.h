// The two maps an object record keeps: EventMap (event key to the CEvent that handles it,
// own or inherited) and ChildMap (child object index to the child's record). Both sit on
// the shared Robin Hood table; the values are plain pointers and the maps own nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/robin_hood_table.h"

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

template <class K, class V, uint32_t (*Hash)(K)>
struct ObjectMapTraits {
    struct Entry {
        V value;
        K key;
        uint32_t hash;
    };
    using Key = K;
    static constexpr const char* kTag = "Files/Object/Object_Class";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(K key) { return Hash(key); }
    static bool Matches(const Entry& e, K key) { return e.key == key; }
};

// A map from K to a pointer V, with the interface the object code uses.
template <class K, class V, uint32_t (*Hash)(K), uint32_t InitialCapacity>
class ObjectMap {
public:
    ObjectMap() : table_(InitialCapacity) {}

    // The value under key, or null.
    V Find(K key) const {
        const int64_t at = table_.IndexOf(key);
        return at >= 0 ? table_.entries[at].value : nullptr;
    }
    bool Contains(K key) const { return table_.IndexOf(key) >= 0; }
    // Stores value under key, replacing the value an entry of that key holds.
    void Insert(K key, V value) {
        const Entry entry{value, key, Hash(key)};
        table_.Insert(entry, key, [value](Entry& resident) { resident.value = value; });
    }
    // Removes the entry of key; false when there is none.
    bool Remove(K key) {
        const int64_t at = table_.IndexOf(key);
        if (at < 0) return false;
        table_.RemoveAt(static_cast<uint32_t>(at));
        return true;
    }
    // Removes every entry for which drop(key, value) is true.
    template <class P>
    void RemoveIf(P&& drop) {
        std::vector<K> keys;
        table_.ForEachEntry([&](const Entry& e) {
            if (drop(e.key, e.value)) keys.push_back(e.key);
        });
        for (K key : keys) Remove(key);
    }
    // Calls f(key, value) for every entry in slot order (the map must not change meanwhile).
    template <class F>
    void ForEach(F&& f) const {
        table_.ForEachEntry([&](const Entry& e) { f(e.key, e.value); });
    }
    // The entries as (key, value) pairs in slot order: a snapshot to walk while changing the map.
    std::vector<std::pair<K, V>> Entries() const {
        std::vector<std::pair<K, V>> out;
        ForEach([&](K key, V value) { out.emplace_back(key, value); });
        return out;
    }
    void Clear() { table_.ClearEntries(); }
    int32_t Count() const { return static_cast<int32_t>(table_.count); }
    uint32_t Capacity() const { return table_.capacity; }

private:
    using Traits = ObjectMapTraits<K, V, Hash>;
    using Entry = typename Traits::Entry;
    RobinHoodTable<Traits> table_;
};

// Event key to handler; starts with 8 slots.
using EventMap = ObjectMap<uint64_t, CEvent*, EventMap_HashOf, 8>;
// Child index to child record. (The shared table's least capacity is 8.)
using ChildMap = ObjectMap<int32_t, CObjectKW*, ChildMap_HashOf, 4>;
