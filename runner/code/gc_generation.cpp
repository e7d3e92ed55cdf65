#include "code/gc_generation.h"

#include <algorithm>
#include <memory>

#include "code/ptr_hash_map.h"

namespace {

constexpr uint32_t kRememberedCapacity = 16;
// Below both figures a collection was cheap enough to go back to generation 0.
constexpr int32_t kTouchedFloor = 200;
constexpr int64_t kTimeFloor = 500;
constexpr double kGrowthLimit = 2.0;
constexpr double kRatioLimit = 4.0;
constexpr double kRatioFraction = 0.5;
constexpr float kRatioStep = 1.1f;
constexpr double kTimeRatioLimit = 2.0;
constexpr int32_t kOldestAutomatic = 3;

struct Generations {
    GCGeneration records[GC_GENERATION_COUNT];
    Generations() {
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
            records[g].number = g;
            records[g].remembered = new PtrHashMap(kRememberedCapacity);
        }
    }
};

// Escalation to n + 1; generation 3 is the oldest an automatic collection takes, and
// reaching it makes its last figures the reference.
int32_t EscalateFrom(GCGeneration* records, int32_t n) {
    const int32_t next = n + 1;
    if (next <= kOldestAutomatic) return next;
    records[kOldestAutomatic].baselineTouched = records[kOldestAutomatic].touched;
    return kOldestAutomatic;
}

// The survivors grew to more than twice those of the reference collection.
bool SurvivorsGrew(const GCGeneration& r) {
    const int32_t denominator = r.baselineTouched - r.baselineCollected;
    if (denominator < 1) return false;
    const double growth = static_cast<double>(r.touched - r.collected) / denominator;
    return growth > kGrowthLimit;
}

// The collection freed much less per marked object than the reference did. Raises the
// reference ratio either way, so that a young generation is not escalated forever.
bool FreeingFellOff(GCGeneration& r) {
    if (r.baselineRatio == 0.0f) return true;
    if (r.baselineRatio < 0.0f) return false;
    const double ratio = static_cast<double>(r.collected) / r.touched;
    const bool fell = ratio < kRatioLimit && ratio / r.baselineRatio < kRatioFraction;
    r.baselineRatio *= kRatioStep;
    return fell;
}

// Marking took more than twice the time of the next younger generation's collection.
bool TraversalGrew(const GCGeneration* records, int32_t n) {
    const int64_t younger = records[n - 1].traversalTime;
    if (younger < 1) return false;
    return static_cast<double>(records[n].traversalTime) / static_cast<double>(younger) > kTimeRatioLimit;
}

}  // namespace

GCGeneration* GC_GetGeneration(int32_t generation) {
    static Generations generations;
    if (generation < 0 || generation >= GC_GENERATION_COUNT) return nullptr;
    return &generations.records[generation];
}

void GCGeneration::ClearBounds() {
    lowest = INT_MAX;
    highest = -1;
}

void GCGeneration::RemoveObject(QBObjectBase* object) {
    // Most sets are empty most of the time; the sweep asks for every dead object.
    if (object != nullptr && remembered->count != 0) remembered->Remove(object);
}

void GCGeneration::RememberProbing(QBObjectBase* object) {
    const uint32_t before = remembered->count;
    if (!remembered->Insert(object, object) || remembered->count != before) return;
    // Only an object met again is worth finding: most are remembered once.
    const int64_t at = remembered->EntryOf(object);
    lastRememberedAt = at < 0 ? UINT32_MAX : static_cast<uint32_t>(at);
}

void GCGeneration::ResetFigures() {
    roots.clear();
    ClearBounds();
    lastFrame = -1;
    baselineTouched = 0;
    baselineCollected = 0;
    touched = 0;
    collected = 0;
    baselineRatio = 4096.0f;
    baselineAge = 0;
    age = 0;
    baselineGeneration = 0;
    liveAfter = -1;
}

void GCGeneration::TrimRememberedSet() {
    const uint32_t capacity = remembered->capacity;
    const uint32_t count = remembered->count;
    if (capacity <= kRememberedCapacity || count >= capacity / 16) return;
    const uint32_t wanted =
        std::max(kRememberedCapacity, static_cast<uint32_t>(static_cast<double>(count) * 1.6666666));
    const uint32_t newCapacity = HashMap_NextPowerOfTwo(wanted);
    if (newCapacity <= capacity) remembered->Rebuild(newCapacity);
}

int32_t GCGeneration_Escalate(GCGeneration* records, int32_t n) {
    if (n < 0 || n >= GC_GENERATION_COUNT) return 0;
    GCGeneration& r = records[n];
    if (r.baselineTouched == 0 || (r.touched <= kTouchedFloor && r.traversalTime <= kTimeFloor)) return 0;
    if (SurvivorsGrew(r)) return EscalateFrom(records, n);
    if (n < kOldestAutomatic && r.touched > 0 && FreeingFellOff(r)) return EscalateFrom(records, n);
    if ((n == 1 || n == 2) && TraversalGrew(records, n)) return EscalateFrom(records, n);
    return 0;
}

int32_t GCGeneration_EscalateForPileUp(GCGeneration* records, int32_t n, int32_t next, int64_t live) {
    if (n < 0 || n >= GC_GENERATION_COUNT) return next;
    // A collection of n collects every younger generation too.
    for (int32_t g = 0; g <= n; ++g) records[g].liveAfter = live;
    for (int32_t h = kOldestAutomatic; h > next; --h) {
        // Never collected: measured from the first collection of any generation.
        if (records[h].liveAfter < 0) records[h].liveAfter = live;
        const int64_t after = records[h].liveAfter;
        if (live > std::max(2 * after, after + GC_PILE_UP_SLACK)) return h;
    }
    return next;
}
