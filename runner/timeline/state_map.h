// The per-track run-time state of a sequence instance (the sound of an audio key, the
// instance of an instance key, the particle system of a particle track) lives in small
// open-addressing hash maps: robin-hood insertion, backward-shift removal, load factor at
// most 0.6, doubling growth.
//
// Audio and instance states are keyed by the path along which the evaluation reached the
// key data (the contents of the evaluation stack), so one track reached twice (a sequence
// nested twice) gets two states. Particle states are keyed by track id. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

struct QBObjectBase;

// A copy of the evaluation stack: the objects on the path, bottom first.
struct PathKey {
    std::vector<QBObjectBase*> items;
    bool operator==(const PathKey&) const = default;
};

// The path hash, low 31 bits; a hash whose low 31 bits are all 0 is stored as 1, because 0
// marks an empty slot.
uint32_t PathKey_Hash(std::span<QBObjectBase* const> path);
inline uint32_t PathKey_Hash(const PathKey& key) {
    return PathKey_Hash(std::span<QBObjectBase* const>(key.items));
}
bool PathKey_Equal(std::span<QBObjectBase* const> a, std::span<QBObjectBase* const> b);
// The integer hash of particle states, low 31 bits, never 0.
uint32_t StateMap_IntHash(int32_t key);

// K is PathKey or int32_t; V is the state record.
template <class K, class V>
class StateMap {
public:
    struct Entry {
        V value{};
        K key{};
        uint32_t hash = 0;  // 0: empty slot
    };
    using Release = std::function<void(Entry&)>;

    explicit StateMap(int32_t capacity = 8) { Init(capacity); }

    // Empties the map at a capacity (rounded up to a power of two), releasing nothing.
    void Init(int32_t capacity) {
        int32_t c = 1;
        while (c < capacity) c *= 2;
        entries_.assign(static_cast<size_t>(c), Entry{});
        used_ = 0;
        SetLimits();
    }
    void SetRelease(Release release) { release_ = std::move(release); }

    int32_t Capacity() const { return static_cast<int32_t>(entries_.size()); }
    int32_t Used() const { return used_; }
    Entry& At(int32_t i) { return entries_[static_cast<size_t>(i)]; }
    const Entry& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    bool IsUsed(int32_t i) const { return entries_[static_cast<size_t>(i)].hash != 0; }

    // The slot of the entry for a key (given with its hash), or -1.
    template <class Probe>
    int32_t FindHashed(uint32_t hash, const Probe& key) const {
        int32_t i = static_cast<int32_t>(hash & mask_);
        for (uint32_t probe = 0;; ++probe) {
            const Entry& e = entries_[static_cast<size_t>(i)];
            if (e.hash == 0) return -1;
            if (e.hash == hash && Matches(e.key, key)) return i;
            if (probe > Displacement(i, e.hash)) return -1;
            i = static_cast<int32_t>((static_cast<uint32_t>(i) + 1) & mask_);
        }
    }
    int32_t Find(const K& key) const { return FindHashed(HashOf(key), key); }
    V* FindValue(const K& key) {
        const int32_t i = Find(key);
        return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].value;
    }

    // Inserts or replaces (the old value released); the slot finally holding the key.
    int32_t Insert(K key, V value) {
        if (used_ > threshold_) Grow();
        const uint32_t hash = HashOf(key);  // before the key is moved away
        return Place(hash, std::move(key), std::move(value), true);
    }

    void Remove(const K& key) { RemoveAt(Find(key)); }
    // Releases slot i and closes the gap by moving the following run back.
    void RemoveAt(int32_t i) {
        if (i < 0 || entries_[static_cast<size_t>(i)].hash == 0) return;
        if (release_) release_(entries_[static_cast<size_t>(i)]);
        for (;;) {
            const int32_t n = static_cast<int32_t>((static_cast<uint32_t>(i) + 1) & mask_);
            Entry& next = entries_[static_cast<size_t>(n)];
            if (next.hash == 0 || Displacement(n, next.hash) == 0) break;
            entries_[static_cast<size_t>(i)] = std::move(next);
            i = n;
        }
        entries_[static_cast<size_t>(i)] = Entry{};
        --used_;
    }

    // Releases every used entry and empties the map (its capacity kept).
    void Clear() {
        for (Entry& e : entries_)
            if (e.hash != 0) {
                if (release_) release_(e);
                e = Entry{};
            }
        used_ = 0;
    }

    template <class F>
    void ForEach(F f) {
        for (Entry& e : entries_)
            if (e.hash != 0) f(e);
    }

private:
    static uint32_t HashOf(const PathKey& key) { return PathKey_Hash(key); }
    static uint32_t HashOf(int32_t key) { return StateMap_IntHash(key); }
    // Keys are always compared, not only their hashes: two paths that collide keep two states.
    static bool Matches(const PathKey& a, std::span<QBObjectBase* const> b) { return PathKey_Equal(a.items, b); }
    static bool Matches(const PathKey& a, const PathKey& b) { return a == b; }
    static bool Matches(int32_t a, int32_t b) { return a == b; }

    uint32_t Displacement(int32_t i, uint32_t hash) const {
        return (static_cast<uint32_t>(entries_.size()) + static_cast<uint32_t>(i) - (hash & mask_)) & mask_;
    }
    void SetLimits() {
        mask_ = static_cast<uint32_t>(entries_.size()) - 1;
        threshold_ = static_cast<int32_t>(static_cast<double>(entries_.size()) * 0.6);
    }
    void Grow() {
        std::vector<Entry> old = std::move(entries_);
        entries_.assign(old.size() * 2, Entry{});
        SetLimits();
        used_ = 0;
        for (Entry& e : old)
            if (e.hash != 0) Place(e.hash, std::move(e.key), std::move(e.value), false);
    }
    int32_t Place(uint32_t hash, K key, V value, bool mayReplace) {
        ++used_;
        int32_t i = static_cast<int32_t>(hash & mask_);
        int32_t placed = -1;
        Entry carry{std::move(value), std::move(key), hash};
        for (uint32_t probe = 0;; ++probe) {
            Entry& e = entries_[static_cast<size_t>(i)];
            if (e.hash == 0) {
                e = std::move(carry);
                return placed < 0 ? i : placed;
            }
            if (mayReplace && placed < 0 && e.hash == carry.hash && Matches(e.key, carry.key)) {
                if (release_) release_(e);
                e.value = std::move(carry.value);
                --used_;
                return i;
            }
            const uint32_t theirs = Displacement(i, e.hash);
            if (theirs < probe) {
                std::swap(e, carry);
                if (placed < 0) placed = i;
                probe = theirs;
            }
            i = static_cast<int32_t>((static_cast<uint32_t>(i) + 1) & mask_);
        }
    }

    std::vector<Entry> entries_;
    int32_t used_ = 0;
    uint32_t mask_ = 0;
    int32_t threshold_ = 0;
    Release release_;
};
