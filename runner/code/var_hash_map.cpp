/*
 * Changes map entries, numbers runs of ids in a global table and disposes of spare maps. Insert
 * and Remove show the callback an entry's existing cell before it is replaced or dropped. The run
 * table gives equal id sequences the same number, with 0 meaning no run.
 */
#include "code/var_hash_map.h"

#include <memory>

bool VarHashMap::Insert(int32_t id, RValue* cell) {
    return RobinHoodTable::Insert(VarHashEntry{cell, id, VarHashMap_HashOf(id)}, id, [&](VarHashEntry& e) {
        if (callback != nullptr) callback(e.id, e.cell);
        // Inserting the cell the entry already holds still calls the callback but skips
        // ForgetLentCell.
        if (e.cell != cell) ForgetLentCell(e.cell);
        e.cell = cell;
    });
}

bool VarHashMap::Remove(int32_t id) {
    // The index is used again after the callback, so the callback must not add or remove entries
    // in this map.
    const int64_t index = IndexOf(id);
    if (index < 0) return false;
    if (callback != nullptr) callback(entries[index].id, entries[index].cell);
    ForgetLentCell(entries[index].cell);
    RemoveAt(static_cast<uint32_t>(index));
    return true;
}

VarHashLentRun g_varHashLentRuns[kVarHashMaxLentRuns];

namespace {

bool SameRun(const VarHashLentRun& run, const int32_t* ids, uint32_t count) {
    if (run.count != count) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (run.ids[i] != ids[i]) return false;
    return true;
}

}  // namespace

// Order matters: ids 1, 2 and ids 2, 1 are different runs.
uint32_t VarHashMap_LentRunOf(const int32_t* ids, uint32_t count) {
    if (count == 0 || count > VarHashMap::kLendableCells) return 0;
    uint32_t hash = 2166136261u ^ count;
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] <= 0) return 0;
        hash = (hash ^ static_cast<uint32_t>(ids[i])) * 16777619u;
    }
    // Open addressing over numbers 1 and up: the first empty one takes a new run, and a
    // full table takes none (its maps are then found by their entries, as before).
    constexpr uint32_t kNumbers = kVarHashMaxLentRuns - 1;
    for (uint32_t probe = 0; probe < kNumbers; ++probe) {
        // Adding 1 keeps slot 0 unused; when the remainder reaches kNumbers - 1 the number is
        // kNumbers, and the next probe wraps to 1.
        const uint32_t number = 1 + (hash + probe) % kNumbers;
        VarHashLentRun& run = g_varHashLentRuns[number];
        if (run.count == 0) {
            for (uint32_t i = 0; i < count; ++i) run.ids[i] = ids[i];
            run.count = count;
            return number;
        }
        if (SameRun(run, ids, count)) return number;
    }
    return 0;
}

VarHashMapSpares g_varHashMapSpares = {};

VarHashMap* VarHashMap_Allocate(uint32_t initialCapacity) {
    return new VarHashMap(initialCapacity);
}

void VarHashMap_Destroy(VarHashMap* map) {
    // The map is deleted when drop leaves scope; null does nothing.
    std::unique_ptr<VarHashMap> drop(map);
}

void VarHashMap_RecycleMany(VarHashMap* const* maps, size_t count) {
    for (size_t i = 0; i < count; ++i) VarHashMap_Recycle(maps[i]);
}

int32_t VarHashMap_SpareCount() {
    return g_varHashMapSpares.count;
}

void VarHashMap_DeleteSpares() {
    // The count drops before each map is destroyed, so it never includes a deleted one.
    VarHashMapSpares& spares = g_varHashMapSpares;
    while (spares.count > 0) VarHashMap_Destroy(spares.maps[--spares.count]);
}
