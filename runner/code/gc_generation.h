// The collector's generation records: per generation its remembered set (the roots of
// its collections that older objects supply), the index bounds of its objects in the
// object table, and the figures of its last and of a reference collection that decide
// when the collector escalates to an older generation.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "code/gc.h"
#include "code/ptr_hash_map.h"

struct GCGeneration {
    PtrHashMap* remembered = nullptr;  // objects older objects refer to, and such older holders
    std::vector<QBObjectBase*> roots;  // roots pushed for the current step
    int32_t number = 0;                // this record's generation
    int32_t lowest = INT_MAX;          // table index bounds of its objects (INT_MAX / -1: empty)
    int32_t highest = -1;
    int32_t lastFrame = -1;       // gc_frame of its last collection, -1 when never
    int32_t baselineTouched = 0;  // the reference collection
    int32_t baselineCollected = 0;
    int32_t touched = 0;  // the last collection
    int32_t collected = 0;
    float baselineRatio = 4096.0f;  // collected / touched of the reference collection
    uint32_t baselineAge = 0;
    uint32_t age = 0;  // largest age of its own objects in its remembered set
    int32_t baselineGeneration = 0;
    int64_t traversalTime = 0;               // microseconds of its last collection, all steps
    int64_t liveAfter = -1;                  // table objects right after its last collection; -1 never
    uint32_t lastRememberedAt = UINT32_MAX;  // the entry of the object remembered last (a hint)

    // Widens the bounds with index.
    void IncludeIndex(int32_t index) {
        if (index < lowest) lowest = index;
        if (index > highest) highest = index;
    }
    // Empties the bounds.
    void ClearBounds();
    // Removes object from the remembered set (null ignored).
    void RemoveObject(QBObjectBase* object);
    // Inserts object (key and value) in the remembered set; nothing changes when it is there.
    // Stores into one old holder come in runs (the object container takes every instance
    // made), and each remembers the holder again: finding it still at the entry it took
    // last time settles such a store without a probe, since inserting it would change
    // nothing. (The hint is checked against the entry, so any change to the set since
    // leaves it harmless.) Inline: the barrier makes several such checks for one store.
    void Remember(QBObjectBase* object) {
        if (remembered->callback == nullptr && remembered->EntryHolds(lastRememberedAt, object)) return;
        RememberProbing(object);
    }
    // Resets every figure, the bounds and the root list; the remembered set and the
    // traversal time are kept.
    void ResetFigures();
    // Shrinks a mostly empty remembered set: capacity above 16 and count below capacity / 16.
    void TrimRememberedSet();

private:
    // Remember past the hint: the set's insertion.
    void RememberProbing(QBObjectBase* object);
};

// The five records (made on first use, numbered 0 to 4, remembered sets of capacity 16).
GCGeneration* GC_GetGeneration(int32_t generation);

// The generation the next automatic collection takes after a completed collection of
// generation n (0 to 4), by the escalation rules; may update the records' baselines.
int32_t GCGeneration_Escalate(GCGeneration* records, int32_t n);

// Records that a collection of generation n just completed with live objects in the
// table, and returns next, or an older generation (up to 3) whose objects have piled up
// since its last collection: more than twice as many objects, and at least
// GC_PILE_UP_SLACK more, than right after it. Without this, garbage promoted while it
// was young (objects made during a collection are promoted with its survivors) would
// never be freed while the young collections look efficient.
constexpr int64_t GC_PILE_UP_SLACK = 10000;
int32_t GCGeneration_EscalateForPileUp(GCGeneration* records, int32_t n, int32_t next, int64_t live);
