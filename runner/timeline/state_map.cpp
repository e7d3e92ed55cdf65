/*
 * Hashes and compares the object paths that key state maps, and hashes integer keys. Both hashes
 * keep 31 bits and turn 0 into 1, as a stored 0 means an empty slot. PathKey_Equal then separates
 * paths whose hashes collide.
 */
#include "timeline/state_map.h"

#include "code/var_hash_map.h"

uint32_t PathKey_Hash(std::span<QBObjectBase* const> path) {
    uint32_t h = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(path[i]));
        // Position 0 gives s = 7, so w is shifted left by 24 and right by 7. The amounts vary with
        // the position, which makes the order of the path count.
        const uint32_t s = static_cast<uint32_t>(i + 7) & 31u;
        // Two shifts adding up to 31, not a rotation: the stored hashes depend on it.
        h ^= (w << (31 - s)) | (w >> s);
    }
    h &= 0x7FFFFFFFu;
    return h == 0 ? 1u : h;
}

bool PathKey_Equal(std::span<QBObjectBase* const> a, std::span<QBObjectBase* const> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

uint32_t StateMap_IntHash(int32_t key) {
    const uint32_t h = Hash_Int(static_cast<uint32_t>(key)) & 0x7FFFFFFFu;
    return h == 0 ? 1u : h;
}
