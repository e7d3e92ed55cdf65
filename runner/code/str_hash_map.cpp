/*
 * Adds null-key checks and in-place replacement to the shared table; only a key that IndexOf does
 * not find reaches InsertAbsent.
 */
#include "code/str_hash_map.h"

#include "platform/numeric.h"

uint32_t String_Hash(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    return MurmurHash3_x86_32(text != nullptr ? text : "", static_cast<uint32_t>(length), 0) & 0x7FFFFFFFu;
}

bool StrHashMap::Find(const char* key, int32_t* value) const {
    if (key == nullptr) return false;
    const int64_t index = IndexOf(key);
    // A miss leaves *value as the caller set it.
    if (index < 0) return false;
    *value = entries[index].value;
    return true;
}

bool StrHashMap::Insert(const char* key, int32_t value) {
    if (key == nullptr) return false;
    // An equal key takes the new value in place: a replacement never grows the map.
    const uint32_t hash = StrHashTraits::HashOf(key);
    const int64_t existing = IndexOf(key, hash);
    if (existing >= 0) {
        // The entry keeps its first key pointer, so this call's key need not outlive it.
        entries[existing].value = value;
        return true;
    }
    return InsertAbsent(StrHashEntry{value, key, hash});
}
