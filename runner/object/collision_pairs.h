// Which objects take part in collision events, and the set of object pairs that have a
// collision event in either direction. Built with the per-event object lists.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

// Unordered pairs of object indices, each as the key (larger << 32) | smaller. The keys are
// walked in insertion order, which is the same on every run.
class CollisionPairSet {
public:
    // The key of the pair {a, b} (either order).
    static uint64_t KeyOf(int32_t a, int32_t b);
    // Adds the pair; false when it was there already.
    bool Add(int32_t a, int32_t b);
    bool Contains(int32_t a, int32_t b) const;
    int32_t Count() const { return static_cast<int32_t>(order_.size()); }
    // The keys in insertion order.
    const std::vector<uint64_t>& Keys() const { return order_; }
    void Clear();

private:
    std::unordered_set<uint64_t> keys_;
    std::vector<uint64_t> order_;
};

// The runner's pair set.
CollisionPairSet& CollisionPairs_Get();

// Marks every object with a collision handler (own or inherited), and the object each
// handler names, as taking part in collision events (object flag 0x8). The pair set is
// built as well when some object is managed or uses physics, or when the data file's
// usage word asks for it (bit 57). Logs the time taken to the output console.
void CreateColPairs();
// The same with the decision made by the caller: with pairs, the set is emptied and
// built. Returns the number of objects that have a collision handler (0 without pairs).
int32_t CollisionPairs_Build(bool withPairs);
