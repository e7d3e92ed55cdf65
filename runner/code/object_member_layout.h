// Member-map layouts of slot-id sequences. Filling a new object's member map one id at a
// time (the map starts at capacity 8 and doubles as it fills) leaves each id at an entry
// that depends only on the ids and their order, and the entry order is the order in which
// the members are listed. Objects built from the same sequence of names again and again
// (records read from a text) can therefore take their map's final capacity and entries
// from a layout worked out once, by the same insertions, instead of repeating the probing
// and the growth for every object.
//
// Main thread only.
#pragma once

#include <cstdint>

// The most ids a layout holds; longer sequences are filled one id at a time.
constexpr uint32_t OBJECT_LAYOUT_MAX_MEMBERS = 20;

struct ObjectMemberLayout {
    uint32_t count = 0;     // ids in the sequence
    uint32_t capacity = 0;  // the member map's capacity once they are all in
    uint32_t hash = 0;      // of the sequence (the cache's key)
    // The run of lent cells of a map of the layout that lends them all
    // (VarHashMap_LentRunOf), 0 until first asked for; see ObjectMemberLayout_LentRun.
    mutable uint32_t lentRun = 0;
    int32_t ids[OBJECT_LAYOUT_MAX_MEMBERS] = {};
    uint8_t entries[OBJECT_LAYOUT_MAX_MEMBERS] = {};  // the map entry of ids[i]
};

// The layout that inserting ids[0..count-1] one by one into an empty member map of
// capacity 8 leaves; null when count is 0 or above OBJECT_LAYOUT_MAX_MEMBERS, when an id
// is negative or repeated, or when memory runs out. The result stays valid until the next
// call.
const ObjectMemberLayout* ObjectMemberLayout_Find(const int32_t* ids, uint32_t count);
// The layout's run of lent cells (its ids in order), found once per layout.
uint32_t ObjectMemberLayout_LentRun(const ObjectMemberLayout* layout);
