// IdMap: a map from an integer key (an index, an id, an event key) to a pointer it does not
// own, on the shared Robin Hood table. Each use names its key's stored hash (never 0), the
// capacity a new map starts with, and the memory-manager tag of its entry arrays.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/robin_hood_table.h"

template <class K, class V, uint32_t (*Hash)(K), const char* Tag>
struct IdMapTraits {
    struct Entry {
        V value;
        K key;
        uint32_t hash;
    };
    using Key = K;
    static constexpr const char* kTag = Tag;
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(K key) { return Hash(key); }
    // Keys that share a stored hash are told apart by the key itself.
    static bool Matches(const Entry& e, K key) { return e.key == key; }
};

template <class K, class V, uint32_t (*Hash)(K), uint32_t InitialCapacity, const char* Tag>
class IdMap {
public:
    IdMap() : table_(InitialCapacity) {}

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
    // Removes the entry of key only while it maps to value (records can share a key: a
    // damaged file or saved state may repeat one); false when it does not.
    bool RemoveIfMapsTo(K key, V value) {
        const int64_t at = table_.IndexOf(key);
        if (at < 0 || table_.entries[at].value != value) return false;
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
    // Empties the map; the capacity stays.
    void Clear() { table_.ClearEntries(); }
    uint32_t Count() const { return table_.count; }
    uint32_t Capacity() const { return table_.capacity; }

private:
    using Traits = IdMapTraits<K, V, Hash, Tag>;
    using Entry = typename Traits::Entry;
    RobinHoodTable<Traits> table_;
};
