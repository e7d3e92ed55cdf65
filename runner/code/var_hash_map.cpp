#include "code/var_hash_map.h"

#include <memory>

bool VarHashMap::Insert(int32_t id, RValue* cell) {
    return RobinHoodTable::Insert(VarHashEntry{cell, id, VarHashMap_HashOf(id)}, id, [&](VarHashEntry& e) {
        if (callback != nullptr) callback(e.id, e.cell);
        if (e.cell != cell) ForgetLentCell(e.cell);
        e.cell = cell;
    });
}

bool VarHashMap::Remove(int32_t id) {
    const int64_t index = IndexOf(id);
    if (index < 0) return false;
    if (callback != nullptr) callback(entries[index].id, entries[index].cell);
    ForgetLentCell(entries[index].cell);
    RemoveAt(static_cast<uint32_t>(index));
    return true;
}

VarHashMapSpares g_varHashMapSpares = {};

VarHashMap* VarHashMap_Allocate(uint32_t initialCapacity) {
    return new VarHashMap(initialCapacity);
}

void VarHashMap_Destroy(VarHashMap* map) {
    std::unique_ptr<VarHashMap> drop(map);
}

int32_t VarHashMap_SpareCount() {
    return g_varHashMapSpares.count;
}

void VarHashMap_DeleteSpares() {
    VarHashMapSpares& spares = g_varHashMapSpares;
    while (spares.count > 0) VarHashMap_Destroy(spares.maps[--spares.count]);
}
