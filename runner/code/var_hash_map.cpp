#include "code/var_hash_map.h"

bool VarHashMap::Insert(int32_t id, RValue* cell) {
    return RobinHoodTable::Insert(VarHashEntry{cell, id, VarHashMap_HashOf(id)}, id, [&](VarHashEntry& e) {
        if (callback != nullptr) callback(e.id, e.cell);
        e.cell = cell;
    });
}

bool VarHashMap::Remove(int32_t id) {
    const int64_t index = IndexOf(id);
    if (index < 0) return false;
    if (callback != nullptr) callback(entries[index].id, entries[index].cell);
    RemoveAt(static_cast<uint32_t>(index));
    return true;
}
