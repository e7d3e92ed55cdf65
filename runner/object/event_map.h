// The two maps an object record keeps: EventMap (event key to the CEvent that handles it,
// own or inherited) and ChildMap (child object index to the child's record). Both sit on
// the shared Robin Hood table; the values are plain pointers and the maps own nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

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

// Raised by every change that may change the handler an object index and event key find:
// a change of any object's event map (an entry stored or removed, a map made, emptied or
// freed) and a record put in or taken out of the object table. Whoever remembers a handler
// found through the maps compares it to know whether what it remembers may be stale.
extern uint64_t g_EventHandlersGeneration;

// Event key to handler; starts with 8 slots. Each change raises g_EventHandlersGeneration.
class EventMap {
public:
    EventMap() { ++g_EventHandlersGeneration; }
    ~EventMap() { ++g_EventHandlersGeneration; }
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;

    CEvent* Find(uint64_t key) const { return map_.Find(key); }
    bool Contains(uint64_t key) const { return map_.Contains(key); }
    void Insert(uint64_t key, CEvent* handler) {
        ++g_EventHandlersGeneration;
        map_.Insert(key, handler);
    }
    bool Remove(uint64_t key) {
        ++g_EventHandlersGeneration;
        return map_.Remove(key);
    }
    template <class P>
    void RemoveIf(P&& drop) {
        ++g_EventHandlersGeneration;
        map_.RemoveIf(std::forward<P>(drop));
    }
    template <class F>
    void ForEach(F&& f) const {
        map_.ForEach(std::forward<F>(f));
    }
    std::vector<std::pair<uint64_t, CEvent*>> Entries() const { return map_.Entries(); }
    void Clear() {
        ++g_EventHandlersGeneration;
        map_.Clear();
    }
    uint32_t Count() const { return map_.Count(); }
    uint32_t Capacity() const { return map_.Capacity(); }

private:
    IdMap<uint64_t, CEvent*, EventMap_HashOf, 8, kObjectMapTag> map_;
};
// Child index to child record. (The shared table's least capacity is 8.)
using ChildMap = IdMap<int32_t, CObjectKW*, ChildMap_HashOf, 4, kObjectMapTag>;
