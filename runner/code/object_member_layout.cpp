#include "code/object_member_layout.h"

#include <cstdint>

#include "code/var_hash_map.h"

namespace {

// Layouts kept, by the hash of their sequence (one per slot; a new sequence whose hash
// meets a taken slot replaces it). A text rarely has more record shapes than this.
constexpr uint32_t kCacheSlots = 64;
// The capacity a new member map starts with (QBObjectBase::CreateVarMap).
constexpr uint32_t kStartCapacity = 8;

ObjectMemberLayout s_cache[kCacheSlots];

uint32_t SequenceHash(const int32_t* ids, uint32_t count) {
    uint32_t hash = 2166136261u ^ count;
    for (uint32_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint32_t>(ids[i])) * 16777619u;
    return hash;
}

bool SameSequence(const ObjectMemberLayout& layout, const int32_t* ids, uint32_t count, uint32_t hash) {
    if (layout.count != count || layout.hash != hash) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (layout.ids[i] != ids[i]) return false;
    return true;
}

bool ValidSequence(const int32_t* ids, uint32_t count) {
    if (count == 0 || count > OBJECT_LAYOUT_MAX_MEMBERS) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] < 0) return false;
        for (uint32_t j = 0; j < i; ++j)
            if (ids[j] == ids[i]) return false;
    }
    return true;
}

// Works the layout out by the insertions themselves, on a scratch map whose cells are the
// ids' positions in the sequence (never read as cells). False when memory runs out.
bool Compute(const int32_t* ids, uint32_t count, ObjectMemberLayout* layout) {
    VarHashMap scratch(kStartCapacity);
    for (uint32_t i = 0; i < count; ++i) {
        RValue* tag = reinterpret_cast<RValue*>(static_cast<uintptr_t>(i) + 1);
        if (!scratch.InsertNew(ids[i], tag)) return false;
    }
    if (scratch.capacity > 256) return false;  // entries are kept as bytes (20 ids fill 32 at most)
    for (uint32_t e = 0; e < scratch.capacity; ++e) {
        if (scratch.entries[e].hash == 0) continue;
        const uintptr_t i = reinterpret_cast<uintptr_t>(scratch.entries[e].cell) - 1;
        layout->ids[i] = ids[i];
        layout->entries[i] = static_cast<uint8_t>(e);
    }
    layout->count = count;
    layout->capacity = scratch.capacity;
    return true;
}

// A sequence not seen (or no longer kept): its layout worked out into slot. Out of line,
// with Compute: a sequence seen before (the common case) then costs a few instructions.
[[gnu::noinline]] const ObjectMemberLayout* Learn(const int32_t* ids, uint32_t count, uint32_t hash,
                                                  ObjectMemberLayout* slot) {
    if (!ValidSequence(ids, count)) return nullptr;
    slot->count = 0;  // not a layout until complete
    slot->lentRun = 0;
    if (!Compute(ids, count, slot)) return nullptr;
    slot->hash = hash;
    return slot;
}

}  // namespace

const ObjectMemberLayout* ObjectMemberLayout_Find(const int32_t* ids, uint32_t count) {
    if (count == 0 || count > OBJECT_LAYOUT_MAX_MEMBERS) return nullptr;
    const uint32_t hash = SequenceHash(ids, count);
    ObjectMemberLayout& slot = s_cache[hash % kCacheSlots];
    if (SameSequence(slot, ids, count, hash)) return &slot;
    return Learn(ids, count, hash, &slot);
}

uint32_t ObjectMemberLayout_LentRun(const ObjectMemberLayout* layout) {
    // Kept in the cache's slot: worked out once, however many objects take the layout.
    if (layout->lentRun == 0) layout->lentRun = VarHashMap_LentRunOf(layout->ids, layout->count);
    return layout->lentRun;
}
