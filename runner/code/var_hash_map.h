// VarHashMap: an object's member map from slot id to value cell, on the shared Robin Hood
// table (platform/robin_hood_table.h): capacity a power of two, doubling once the count
// passes 60 % of it, a stored hash of 0 marking an empty entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory_manager.h"
#include "platform/prefetch.h"
#include "platform/robin_hood_table.h"

struct RValue;

// The 32-bit integer hash shared with the interpreter: 1 - k x 0x61C8864F.
inline uint32_t Hash_Int(uint32_t k) {
    return 1u - k * 0x61C8864Fu;
}
// The stored hash of a slot id: Hash_Int with the top bit cleared, never 0.
inline uint32_t VarHashMap_HashOf(int32_t id) {
    const uint32_t hash = Hash_Int(static_cast<uint32_t>(id)) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

struct VarHashEntry {
    RValue* cell;   // the member's value cell
    int32_t id;     // slot id
    uint32_t hash;  // 0: empty
};

// Called with an entry that is replaced by an insertion of the same id, or removed.
using VarHashMapCallback = void (*)(int32_t id, RValue* cell);

// Member maps are keyed by slot id. Most objects have a few members: a map of 8 keeps
// its entries in place, so making and freeing one costs a single allocation.
struct VarHashTraits {
    using Entry = VarHashEntry;
    using Key = int32_t;
    static constexpr const char* kTag = "Files/Code/Code_Main";
    static constexpr uint32_t kInlineCapacity = 8;
    static uint32_t HashOf(int32_t id) { return VarHashMap_HashOf(id); }
    static bool Matches(const VarHashEntry& e, int32_t id) { return e.id == id; }
};

// ---- Runs of lent cells (main thread only) --------------------------------------------
// The member ids of a run whose cells a map lent (VarHashMap::LentCellStorage): ids[i]
// holds lent cell i. Runs are kept once each in a table all maps share, never removed, so
// a map names its run by a number in its first line, and a hinted read checks a member
// against the shared table (in cache while many maps made by that run are read) instead
// of the map's entries.
struct VarHashLentRun {
    uint32_t count = 0;  // 0: no run
    int32_t ids[8] = {};
};
// The runs kept; number 0 is none (its ids are all 0, which no member id is).
constexpr uint32_t kVarHashMaxLentRuns = 256;
extern VarHashLentRun g_varHashLentRuns[kVarHashMaxLentRuns];
// The number of the run of ids[0..count-1] (count 1 to 8, ids above 0), kept on first
// use; 0 when the table is full or the run is not one.
uint32_t VarHashMap_LentRunOf(const int32_t* ids, uint32_t count);

// The map's first field, ahead of the table (which starts 8 bytes in, at its own
// alignment): the table's in-place entries then start 32 bytes in, on a 16-byte boundary,
// so the cells lent from them (below) lie whole in the map's first three cache lines, the
// first two beside the head and the number of their run.
struct VarHashMapHead {
    // The run whose cells the map lent (g_varHashLentRuns), or 0: every member of the run
    // is in its lent cell while this is set. Set when the run fills the empty map; cleared
    // by any change that takes a lent cell's member away or gives it another cell.
    uint32_t lentRun = 0;
};

struct VarHashMap : MemoryManaged, VarHashMapHead, private RobinHoodTable<VarHashTraits> {
    using RobinHoodTable::capacity;
    using RobinHoodTable::count;
    using RobinHoodTable::entries;  // in place while the capacity is 8, else a memory-manager block
    using RobinHoodTable::growThreshold;
    using RobinHoodTable::mask;

    // ---- Cells lent by the map ----------------------------------------------------------
    // A map whose entries are a block of their own (capacity above 8) never uses its
    // in-place entries again. Their bytes serve instead as value cells for the members that
    // fill the empty map in one run (QBObjectBase::AllocAbsentSlots): beside the map's head
    // rather than wherever the pool's free list hands cells out, and found through a hint
    // and the map's run (lentRun) without its entries, so a pass over many objects made by
    // one run reads each one's head and values in two or three lines and no entry. A lent
    // cell keeps its address while the map lives and goes with the map: freeing it
    // releases only its value (VarPool_FreeMemberCell). The map lends only while it is
    // empty, when no entry can hold a cell lent before.
    static constexpr uint32_t kCellBytes = 16;  // sizeof(RValue), checked where cells are made
    static constexpr uint32_t kLendableCells = VarHashTraits::kInlineCapacity * sizeof(VarHashEntry) / kCellBytes;
    // Hints from kLentHint up name lent cells (hint - kLentHint); below, map entries. Never
    // below any capacity, and UINT32_MAX (no hint) is none of them.
    static constexpr uint32_t kLentHint = 0xFFFFFFF0u;
    // The number of cells the map can lend: kLendableCells once its entries are a block,
    // else 0.
    uint32_t LendableCells() const { return capacity != 0 && !EntriesInPlace() ? kLendableCells : 0; }
    // The storage of lent cell i (below LendableCells()); the caller makes the value in it.
    void* LentCellStorage(uint32_t i) { return static_cast<char*>(InPlaceStorage()) + i * kCellBytes; }
    // True when cell lies in the map's in-place entries: a cell the map lent (no cell of the
    // pool can lie inside a map).
    bool LendsCell(const RValue* cell) const {
        const auto at = reinterpret_cast<uintptr_t>(cell);
        const auto start = reinterpret_cast<uintptr_t>(InPlaceStorage());
        return at >= start && at < start + kLendableCells * kCellBytes;
    }
    // The index of a lent cell (LendsCell(cell) must hold).
    uint32_t LentIndexOf(const RValue* cell) const {
        const auto at = reinterpret_cast<uintptr_t>(cell);
        return static_cast<uint32_t>((at - reinterpret_cast<uintptr_t>(InPlaceStorage())) / kCellBytes);
    }

    VarHashMapCallback callback = nullptr;  // after the table: rarely set, never on a hot path

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit VarHashMap(uint32_t initialCapacity) : RobinHoodTable(initialCapacity) {}

    // The cell stored for id, or null. Ids are compared, not just their hashes.
    RValue* Find(int32_t id) const {
        const int64_t index = IndexOf(id);
        return index < 0 ? nullptr : entries[index].cell;
    }
    // Find (for an id above 0), trying the hint first: when it names an entry that holds
    // id, that entry's cell without a probe; when it names a lent cell that the map's run
    // gives to id, that cell, without reading the entries at all. Else the probe, and what it
    // found becomes the hint: the lent cell when the member has one, else its entry. Any
    // hint is safe (one past the capacity, or left by another map, is simply not taken);
    // entries and capacity are not changed. A lent hint is told from an entry's by its value
    // alone (no capacity reaches kLentHint), so a lent member's read loads no capacity.
    RValue* FindHinted(int32_t id, uint32_t& hint) const {
        if (hint - kLentHint < kLendableCells) {
            if (g_varHashLentRuns[lentRun].ids[hint - kLentHint] == id)
                return static_cast<RValue*>(const_cast<void*>(LentStorage(hint - kLentHint)));
        } else if (hint < capacity) {
            const VarHashEntry& e = entries[hint];
            if (e.id == id && e.hash != 0) return e.cell;
        }
        const int64_t index = IndexOf(id);
        if (index < 0) return nullptr;
        RValue* cell = entries[index].cell;
        hint = LendsCell(cell) && g_varHashLentRuns[lentRun].ids[LentIndexOf(cell)] == id
                   ? kLentHint + LentIndexOf(cell)
                   : static_cast<uint32_t>(index);
        return cell;
    }
    // Inserts or replaces (the callback sees the replaced entry; the count is unchanged);
    // false when the map could not grow (out of memory) and nothing was stored.
    bool Insert(int32_t id, RValue* cell);
    // Inserts an id known to be absent (the lookup that found it missing came just
    // before); false when the map could not grow and nothing was stored.
    bool InsertNew(int32_t id, RValue* cell) {
        return InsertAbsent(VarHashEntry{cell, id, VarHashMap_HashOf(id)});
    }
    // Stores id's cell at entry `at`, which must be empty, in a map being filled by a layout
    // worked out beforehand by the same insertions (code/object_member_layout.h).
    void StoreLaidOut(uint32_t at, int32_t id, RValue* cell) {
        entries[at] = VarHashEntry{cell, id, VarHashMap_HashOf(id)};
        ++count;
    }
    // After a run filled the empty map with its lent cells (each member i of the run in lent
    // cell i, stored as above): the run (a number from VarHashMap_LentRunOf, 0 for none)
    // finds them through hints from now on.
    void NoteLentRun(uint32_t run) { lentRun = run; }
    // Removes id (callback on its entry, later entries shifted back); false when absent.
    bool Remove(int32_t id);
    // Empties every entry without callbacks; capacity kept.
    void Clear() {
        ForgetLentCells();
        ClearEntries();
    }
    // Empties every entry without callbacks, handing each (id, cell) to f once it is out of
    // the map; capacity kept.
    template <class F>
    void Drain(F&& f) {
        ForgetLentCells();  // first: f may look members up in the map it empties
        DrainEntries([&f](const VarHashEntry& e) { f(e.id, e.cell); });
    }
    // No lent cell is found through the run any more (its entry, if any, still finds it).
    // Every path that takes a lent cell's entry away, or gives it another cell, calls this
    // or ForgetLentCell first, so the run never names a member its cell left.
    void ForgetLentCells() { lentRun = 0; }

    // Hands every live entry's (id, cell) to f in entry order, stopping once the count is
    // reached, and leaves the entries as they are: for a map about to be deleted, whose
    // entries need not be emptied one by one. f must not touch the map.
    template <class F>
    void ForEachBeforeDelete(F&& f) const {
        ForEachLiveEntry([&f](const VarHashEntry& e) { f(e.id, e.cell); });
    }

    // Starts loading the map (its head and the entries or lent cells in place) into the cache, for
    // loops over many objects whose maps went cold.
    void Prefetch() const { Prefetch_Record<sizeof(VarHashMap)>(this); }
    // True when every member is in a cell the map lent for its run (a map filled by one
    // run), or there is none: a hinted lookup of any of them reads the map alone (the map's
    // head must be loaded).
    bool AllMembersLent() const { return g_varHashLentRuns[lentRun].count == count; }
    // Starts loading the entries when they are a block of their own (above the in-place
    // capacity; the map's head must be loaded; entries in place come with Prefetch), unless
    // no hinted lookup needs them (AllMembersLent).
    void PrefetchEntries() const {
        if (capacity <= VarHashTraits::kInlineCapacity || entries == nullptr || AllMembersLent()) return;
        const char* bytes = reinterpret_cast<const char*>(entries);
        for (size_t at = 0; at < capacity * sizeof(VarHashEntry); at += kPrefetchLineBytes)
            Prefetch_Line(bytes + at);
    }
    // Starts loading every live entry's cell (the map's entries must be loaded), unless they
    // all lie in the map (AllMembersLent), which Prefetch loads.
    void PrefetchCells() const {
        if (AllMembersLent()) return;
        ForEachLiveEntry([](const VarHashEntry& e) { Prefetch_Line(e.cell); });
    }

    // Calls f(id, cell) for every live entry in entry order.
    template <class F>
    void ForEach(F&& f) const {
        ForEachEntry([&f](const VarHashEntry& e) { f(e.id, e.cell); });
    }

private:
    const void* LentStorage(uint32_t i) const { return static_cast<const char*>(InPlaceStorage()) + i * kCellBytes; }
    // Forgets the map's run when the cell is one the map lent.
    void ForgetLentCell(const RValue* cell) {
        if (LendsCell(cell)) lentRun = 0;
    }

    // Calls f(entry) for every live entry in entry order, without changing the map, and
    // stops once the count is reached. The walks over the maps of thousands of dead objects
    // use it: entries are looked at four at a time, the end tested once per four (the
    // capacity is a power of two and at least 8, or 0).
    template <class F>
    void ForEachLiveEntry(F&& f) const {
        static_assert(kMinCapacity % 4 == 0);
        uint32_t left = count;
        const auto visit = [&f, &left](const VarHashEntry& e) {
            if (e.hash == 0) return;
            f(e);
            --left;
        };
        for (uint32_t i = 0; left > 0 && i < capacity; i += 4) {
            const VarHashEntry* four = entries + i;
            visit(four[0]);
            visit(four[1]);
            visit(four[2]);
            visit(four[3]);
        }
    }
};

static_assert(sizeof(VarHashMap) == 32 + VarHashTraits::kInlineCapacity * sizeof(VarHashEntry) + 8,
              "the head and the table's fields in 32 bytes, then the in-place entries, then the callback");
static_assert(sizeof(VarHashLentRun::ids) / sizeof(int32_t) == VarHashMap::kLendableCells);

// ---- Spare maps (main thread only) ---------------------------------------------------
// Structs filled from data files commonly have 5 to 9 members: a map of 16, which needs a
// block of its own besides the map, so making and freeing one costs two allocations and
// two frees. Such maps, once emptied, wait here for the next map of 16 instead (a bounded
// number: what a collection of many such structs frees is made again right after).

// The capacity of the maps kept spare.
constexpr uint32_t kVarHashMapSpareCapacity = 16;
// The most maps kept spare (about 1.7 MB of them): the collector frees instances made
// every frame in bursts of a few thousand, ten or more frames apart, and a list shorter
// than a burst runs dry before the next one (at 1,024, half of a room's 200 trail copies a
// frame took fresh maps; at 4,096 about one in seven).
constexpr int32_t kVarHashMapMaxSpares = 4096;

// The spare maps, all empty, of the spare capacity (read by the inline paths below).
struct VarHashMapSpares {
    VarHashMap* maps[kVarHashMapMaxSpares];
    int32_t count;
};
extern VarHashMapSpares g_varHashMapSpares;

// VarHashMap_New's and VarHashMap_Recycle's paths that allocate or delete.
VarHashMap* VarHashMap_Allocate(uint32_t initialCapacity);
void VarHashMap_Destroy(VarHashMap* map);

// A new empty map of the given capacity (as the constructor rounds it): a spare one when
// the capacity is kVarHashMapSpareCapacity and one is waiting. Null when memory runs out.
inline VarHashMap* VarHashMap_New(uint32_t initialCapacity) {
    VarHashMapSpares& spares = g_varHashMapSpares;
    if (initialCapacity == kVarHashMapSpareCapacity && spares.count > 0) return spares.maps[--spares.count];
    return VarHashMap_Allocate(initialCapacity);
}
// True when VarHashMap_Recycle would keep the map (its capacity is the spare capacity and
// there is room).
inline bool VarHashMap_WouldKeep(const VarHashMap* map) {
    return map->capacity == kVarHashMapSpareCapacity && g_varHashMapSpares.count < kVarHashMapMaxSpares;
}
// Deletes the map, or keeps it spare when VarHashMap_WouldKeep; a kept map must be empty
// (count 0): its callback and lent run are cleared.
inline void VarHashMap_Recycle(VarHashMap* map) {
    if (map != nullptr && map->count == 0 && VarHashMap_WouldKeep(map)) {
        map->callback = nullptr;
        map->ForgetLentCells();
        g_varHashMapSpares.maps[g_varHashMapSpares.count++] = map;
        return;
    }
    VarHashMap_Destroy(map);
}
// Keeps each of the emptied maps of the spare capacity spare while there is room (the
// collector thread's, handed over with its free batch) and deletes the rest.
void VarHashMap_RecycleMany(VarHashMap* const* maps, size_t count);
// Number of spare maps.
int32_t VarHashMap_SpareCount();
// Deletes every spare map (shutdown; tests).
void VarHashMap_DeleteSpares();
