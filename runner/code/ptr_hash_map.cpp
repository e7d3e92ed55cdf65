/*
 * Adds the callback to the shared table's insert, remove and clear, calling it while the entry
 * still holds its old value.
 */
#include "code/ptr_hash_map.h"

bool PtrHashMap::Insert(void* key, void* value) {
    return RobinHoodTable::Insert(PtrHashEntry{value, key, PtrHashMap_HashOf(key)}, key,
                                  [&](PtrHashEntry& e) {
                                      if (callback != nullptr) callback(e.key, e.value);
                                      e.value = value;
                                  });
}

bool PtrHashMap::Remove(const void* key) {
    const int64_t index = IndexOf(key);
    if (index < 0) return false;
    // Must precede RemoveAt, which shifts later entries back so that index may name another one.
    if (callback != nullptr) callback(entries[index].key, entries[index].value);
    RemoveAt(static_cast<uint32_t>(index));
    return true;
}

void PtrHashMap::Clear(bool withCallback) {
    if (entries == nullptr) return;
    if (withCallback && callback != nullptr) ForEach(callback);
    ClearEntries();
}
