// RobinHoodTable: the one open-addressing hash table behind the runtime's maps (member
// maps keyed by slot id, pointer-keyed maps, name maps). Robin Hood probing: an entry
// being placed takes the place of any resident nearer to its own home, so probe
// sequences stay short and a lookup can stop early; a removal shifts the following
// entries back instead of leaving tombstones. The capacity is a power of two (8 at the
// least) and doubles once the count passes 60 % of it. A stored hash of 0 marks an empty
// entry, so a key's stored hash is never 0.
//
// A map describes its keys and entries with a traits type:
//   Entry            a trivially copyable record with a `uint32_t hash` field; all zero
//                    bytes make an empty entry
//   Key              what lookups take
//   kTag             the memory-manager tag of the entry arrays
//   kInlineCapacity  entries kept inside the table itself (0: none); a table asked for
//                    that many or fewer starts with them, so making one costs no block
//   HashOf(key)      the stored hash of a key, never 0
//   Matches(e, key)  e holds key (its stored hash is already known to be equal)
// The maps keep their own interface and hand the table only the probing.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/memory_manager.h"

// The next power of two at or above n (n = 0 gives 1; never above 2^31).
inline uint32_t HashMap_NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// The grow threshold of a capacity: capacity x 0.6 in single precision, truncated.
inline uint32_t HashMap_Threshold(uint32_t capacity) {
    return static_cast<uint32_t>(static_cast<float>(capacity) * 0.6f);
}

// Entries kept inside a table: N of them, or nothing at all for N = 0. They are cleared
// only when the table starts with them: a table made with a block never uses them (growth
// always moves to a new block), and maps made at their final size by the thousand would
// otherwise clear them for nothing.
template <class Entry, uint32_t N>
struct RobinHoodInlineEntries {
    Entry items[N];
    Entry* Start() {
        std::memset(static_cast<void*>(items), 0, sizeof items);
        return items;
    }
    bool Holds(const Entry* block) const { return block == items; }
    void* Storage() { return items; }
    const void* Storage() const { return items; }
};
template <class Entry>
struct RobinHoodInlineEntries<Entry, 0> {
    Entry* Start() { return nullptr; }
    bool Holds(const Entry*) const { return false; }
    void* Storage() { return nullptr; }
    const void* Storage() const { return nullptr; }
};

template <class Traits>
class RobinHoodTable {
public:
    using Entry = typename Traits::Entry;
    using Key = typename Traits::Key;
    // The smallest capacity: the grow rule keeps at least one empty entry from 8 up.
    static constexpr uint32_t kMinCapacity = 8;

    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t mask = 0;
    uint32_t growThreshold = 0;
    Entry* entries = nullptr;  // the inline entries, or a memory-manager block of capacity entries

    // An empty table of the given capacity (a power of two, at least 8); capacity 0 when
    // memory ran out (every operation then finds nothing, and Insert tries to grow).
    explicit RobinHoodTable(uint32_t initialCapacity);
    ~RobinHoodTable() { FreeBlock(entries); }
    RobinHoodTable(const RobinHoodTable&) = delete;
    RobinHoodTable& operator=(const RobinHoodTable&) = delete;

    // The index of the entry holding key, or -1.
    int64_t IndexOf(Key key) const { return IndexOf(key, Traits::HashOf(key)); }
    // The same with key's stored hash already known.
    int64_t IndexOf(Key key, uint32_t hash) const;
    // Inserts entry, whose key is key; when an entry already holds key, replace(resident)
    // is called on it instead and the count stays. Grows first when the count before the
    // insertion is above the threshold. False when the table could not grow (out of
    // memory): nothing stored.
    template <class Replace>
    bool Insert(Entry entry, Key key, Replace&& replace);
    // Inserts an entry whose key is known to be absent (growing as Insert does).
    bool InsertAbsent(const Entry& entry);
    // Removes the entry at index: each following entry away from its home moves back one.
    void RemoveAt(uint32_t index);
    // Empties every entry; the capacity stays.
    void ClearEntries();
    // Re-places every entry into a new block of the given capacity (rounded up to a power
    // of two, at least 8); false and unchanged when that cannot hold the entries with an
    // empty one to spare, or when memory runs out.
    bool Rebuild(uint32_t newCapacity);
    // Empties every live entry, in entry order, handing a copy of each to f once it is out
    // (the table is consistent at every call); the count becomes 0 and the capacity stays.
    // Stops once the count is reached: cheaper than a clear of the whole array for the
    // small, half-empty tables that are emptied by the thousand.
    template <class F>
    void DrainEntries(F&& f) {
        for (uint32_t i = 0; count > 0 && i < capacity; ++i) {
            if (entries[i].hash == 0) continue;
            const Entry e = entries[i];
            entries[i] = Entry{};
            --count;
            f(e);
        }
    }
    // Calls f(entry) for every live entry in entry order.
    template <class F>
    void ForEachEntry(F&& f) const {
        for (uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) f(entries[i]);
    }
    // True while the entries are the ones kept inside the table. Once they have moved to a
    // block (or the table was made with one) they never come back: growth always takes a
    // new block, so the bytes of the in-place entries stay unused for the table's life.
    bool EntriesInPlace() const { return inline_.Holds(entries); }
    // The bytes of the in-place entries (null when the table keeps none).
    void* InPlaceStorage() { return inline_.Storage(); }
    const void* InPlaceStorage() const { return inline_.Storage(); }

private:
    static_assert(std::is_trivially_copyable_v<Entry>, "entries are moved and cleared as bytes");

    // Distance of the entry at pos (whose stored hash is hash) from its home position.
    uint32_t DistanceAt(uint32_t hash, uint32_t pos) const { return (capacity + pos - (hash & mask)) & mask; }
    void SetCapacity(uint32_t newCapacity) {
        capacity = newCapacity;
        mask = newCapacity != 0 ? newCapacity - 1 : 0;
        growThreshold = HashMap_Threshold(newCapacity);
    }
    // Doubles the capacity when the count has passed the threshold; true when an entry fits.
    bool MakeRoom() {
        if (count > growThreshold || capacity == 0) [[unlikely]]
            Grow();
        return count + 1 < capacity;
    }
    // Doubles the capacity (nothing when out of memory). Kept out of line: inserting into a
    // table with room is the common case and must stay small enough to inline.
    [[gnu::noinline]] void Grow() { Rebuild(capacity == 0 ? kMinCapacity : capacity * 2); }
    // Robin Hood placement of an entry whose key is absent; the table has an empty entry.
    void Place(Entry entry);
    // A cleared block of n entries, or null when memory runs out.
    static Entry* AllocBlock(uint32_t n) {
        return static_cast<Entry*>(MemoryManager::Alloc(n * sizeof(Entry), Traits::kTag, __LINE__, true));
    }
    // Gives back an entry block unless it is the inline one.
    void FreeBlock(Entry* block) {
        if (!inline_.Holds(block)) MemoryManager::Free(block);
    }

    [[no_unique_address]] RobinHoodInlineEntries<Entry, Traits::kInlineCapacity> inline_;
};

// ---- Definitions ------------------------------------------------------------------------

template <class Traits>
RobinHoodTable<Traits>::RobinHoodTable(uint32_t initialCapacity) {
    const uint32_t wanted =
        HashMap_NextPowerOfTwo(initialCapacity < kMinCapacity ? kMinCapacity : initialCapacity);
    entries = wanted <= Traits::kInlineCapacity ? inline_.Start() : AllocBlock(wanted);
    SetCapacity(entries != nullptr ? wanted : 0);
}

template <class Traits>
int64_t RobinHoodTable<Traits>::IndexOf(Key key, uint32_t hash) const {
    if (capacity == 0) return -1;
    uint32_t pos = hash & mask;
    for (uint32_t dist = 0;; ++dist) {
        const Entry& e = entries[pos];
        if (e.hash == 0) return -1;
        // Two keys may share a stored hash: only the key itself is a hit.
        if (e.hash == hash && Traits::Matches(e, key)) return pos;
        // A resident nearer its home than this probe is far: the key would have taken its place.
        if (dist > DistanceAt(e.hash, pos)) return -1;
        pos = (pos + 1) & mask;
    }
}

template <class Traits>
template <class Replace>
bool RobinHoodTable<Traits>::Insert(Entry entry, Key key, Replace&& replace) {
    if (!MakeRoom()) return false;
    ++count;
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    bool placingNew = true;  // false once a displaced resident is being carried on
    for (;;) {
        Entry& e = entries[pos];
        if (e.hash == 0) {
            e = entry;
            return true;
        }
        if (placingNew && e.hash == entry.hash && Traits::Matches(e, key)) {
            replace(e);
            --count;
            return true;
        }
        const uint32_t residentDist = DistanceAt(e.hash, pos);
        if (residentDist < dist) {
            std::swap(e, entry);
            dist = residentDist;
            placingNew = false;
        }
        pos = (pos + 1) & mask;
        ++dist;
    }
}

template <class Traits>
bool RobinHoodTable<Traits>::InsertAbsent(const Entry& entry) {
    if (!MakeRoom()) return false;
    ++count;
    Place(entry);
    return true;
}

template <class Traits>
void RobinHoodTable<Traits>::Place(Entry entry) {
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    for (;;) {
        Entry& e = entries[pos];
        if (e.hash == 0) {
            e = entry;
            return;
        }
        const uint32_t residentDist = DistanceAt(e.hash, pos);
        if (residentDist < dist) {
            std::swap(e, entry);
            dist = residentDist;
        }
        pos = (pos + 1) & mask;
        ++dist;
    }
}

template <class Traits>
void RobinHoodTable<Traits>::RemoveAt(uint32_t pos) {
    for (;;) {
        const uint32_t next = (pos + 1) & mask;
        const Entry& e = entries[next];
        if (e.hash == 0 || DistanceAt(e.hash, next) == 0) break;
        entries[pos] = e;
        pos = next;
    }
    entries[pos] = Entry{};
    --count;
}

template <class Traits>
void RobinHoodTable<Traits>::ClearEntries() {
    if (entries != nullptr) std::memset(static_cast<void*>(entries), 0, capacity * sizeof(Entry));
    count = 0;
}

template <class Traits>
bool RobinHoodTable<Traits>::Rebuild(uint32_t newCapacity) {
    newCapacity = HashMap_NextPowerOfTwo(newCapacity < kMinCapacity ? kMinCapacity : newCapacity);
    if (count >= newCapacity - 1) return false;
    Entry* fresh = AllocBlock(newCapacity);
    if (fresh == nullptr) return false;
    Entry* old = entries;
    const uint32_t oldCapacity = capacity;
    entries = fresh;
    SetCapacity(newCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    FreeBlock(old);
    return true;
}
