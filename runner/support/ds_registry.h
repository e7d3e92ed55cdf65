// The index tables through which scripts, compiled code, asynchronous events and native
// extensions address lists and maps by integer index, the creation and destruction rules
// shared by every kind, the destruction cascade that takes nested marked structures with
// the structure that holds them, and the shutdown of every structure.
//
// Map tables and contents are guarded by "DsMutex"; list creation and clearing hold it too.
// Everything else runs on the main thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "code/value.h"
#include "support/ds_common.h"

class CDS_List;
class CDS_Map;

// One table per kind: entry i holds the structure with index i, or null once it is freed.
// The length counts every index handed out so far (freed ones included) and never
// decreases; the storage grows 16 entries at a time.
template <class T>
class DsIndexTable {
public:
    // Number of indices handed out so far.
    int32_t Length() const { return length_; }
    // Number of entries allocated.
    int32_t Capacity() const { return static_cast<int32_t>(entries_.size()); }
    // True when 0 <= index < length (the entry may be freed).
    bool InRange(int32_t index) const { return index >= 0 && index < length_; }
    // The live structure with that index, or null.
    T* Get(int32_t index) const { return InRange(index) ? entries_[index].get() : nullptr; }
    // The lowest free index below the length, else a new index at the end (growing by 16).
    int32_t Reserve() {
        // Every entry below the hint is live, so the search starts there: without it, making
        // n structures in a row scanned n^2 / 2 entries.
        for (int32_t i = lowestFree_; i < length_; ++i) {
            if (entries_[i] == nullptr) return lowestFree_ = i;
        }
        if (length_ >= Capacity()) entries_.resize(static_cast<size_t>(length_) + 16);
        lowestFree_ = length_;
        return length_++;
    }
    // Stores structure at a reserved index.
    void Store(int32_t index, std::unique_ptr<T> structure) {
        if (!InRange(index)) return;
        if (structure == nullptr) lowestFree_ = std::min(lowestFree_, index);
        entries_[index] = std::move(structure);
    }
    // Takes the structure out of its entry (the entry becomes null); null when there is none.
    std::unique_ptr<T> Take(int32_t index) {
        if (!InRange(index)) return nullptr;
        lowestFree_ = std::min(lowestFree_, index);
        return std::move(entries_[index]);
    }
    // Creates a structure from args in the lowest free entry: its index.
    template <class... Args>
    int32_t Create(Args&&... args) {
        int32_t index = -1;
        CreateGet(&index, std::forward<Args>(args)...);
        return index;
    }
    // Create that also gives the new structure; *index receives its index.
    template <class... Args>
    T* CreateGet(int32_t* index, Args&&... args) {
        *index = Reserve();
        Store(*index, std::make_unique<T>(std::forward<Args>(args)...));
        return InRange(*index) ? entries_[*index].get() : nullptr;
    }
    // Number of live structures; *highest gets the highest live index (-1 when none) and
    // *length the table length (either may be null).
    int32_t CountLive(int32_t* highest, int32_t* length) const {
        int32_t live = 0;
        int32_t top = -1;
        for (int32_t i = 0; i < length_; ++i) {
            if (entries_[i] == nullptr) continue;
            ++live;
            top = i;
        }
        if (highest != nullptr) *highest = top;
        if (length != nullptr) *length = length_;
        return live;
    }
    // Destroys every structure one entry at a time, lowest index first; the length is kept.
    void FreeAll() {
        for (int32_t i = 0; i < length_; ++i) Take(i).reset();
    }
    // Forgets every entry and the length (tests only; destroys what is left).
    void Reset() {
        entries_.clear();
        length_ = 0;
        lowestFree_ = 0;
    }

private:
    std::vector<std::unique_ptr<T>> entries_;
    int32_t length_ = 0;
    int32_t lowestFree_ = 0;  // no free entry lies below it
};

// The two tables built so far.
DsIndexTable<CDS_List>& DsTables_Lists();
DsIndexTable<CDS_Map>& DsTables_Maps();

// The index for a new list (no lock); the caller stores its list there at once.
int32_t DsList_ReserveSlot();
// The index for a new map, found under "DsMutex"; the caller holds the lock until it has
// stored its map there.
int32_t DsMap_ReserveSlot();
// Creates an empty list in the lowest free entry: its index.
int32_t DsList_Create();
// Creates an empty map of bucketCount buckets (clamped, see CDS_Map) under "DsMutex".
int32_t DsMap_Create(int32_t bucketCount);

// The live list or map with that index, or null (no error).
CDS_List* DsList_Find(int32_t index);
CDS_Map* DsMap_Find(int32_t index);
// The list with that index; raises "Data structure with index does not exist." and gives
// null when there is none.
CDS_List* DsList_Get(int32_t index);

// Destroys the list or map with that index (nested marked structures with it) and nulls its
// entry; freed or out-of-range indices are ignored.
void DsList_DestroyIndex(int32_t index);
void DsMap_DestroyIndex(int32_t index);

// Number of live lists or maps; *highest gets the highest live index (-1 when none) and
// *length the table length (either may be null).
int32_t DsTables_CountLists(int32_t* highest, int32_t* length);
int32_t DsTables_CountMaps(int32_t* highest, int32_t* length);

// Shutdown: destroys every map, then every list, then every stack, queue, grid and priority
// queue, under "DsMutex"; lengths are kept.
void DS_FreeAll();
// The same (the shutdown sequence's name for it).
void DataStructures_FreeAll();
// Destroys everything and resets every table to empty (tests only).
void DsTables_ResetForTest();

// ---- The destruction cascade (used by the clear operations) --------------------------------

// How many clears take part in the running cascade (guarded by "DsMutex", which every
// clear holds). Inline, as the cascade's entry and exit are: every list and map clear,
// and so every destruction, passes through them.
extern int32_t g_DsCascadeDepth;

// One clear taking part in a cascade. The outermost one destroys, in Finish, every nested
// structure that the clears met (each destruction may meet more). Nested structures are
// taken out of their table as soon as they are met, so a chain of marks that leads back to
// one of them, or to a structure whose clear is running, never destroys anything twice and
// never recurses deeper than one clear at a time.
class DsCascade {
public:
    DsCascade() : outermost_(g_DsCascadeDepth++ == 0) {}
    ~DsCascade() {
        Finish();
        --g_DsCascadeDepth;
    }
    DsCascade(const DsCascade&) = delete;
    DsCascade& operator=(const DsCascade&) = delete;
    // Destroys the pending structures when this is the outermost clear.
    void Finish() {
        if (outermost_) FinishOutermost();
    }

private:
    void FinishOutermost();
    bool outermost_;
};

// DsCascade_Release of a value marked as a list or map index.
void DsCascade_ReleaseMarked(RValue* value);
// Within a DsCascade: a value marked as a list or map index takes that live structure (not
// one already being cleared or destroyed, and not a shared one that a live structure outside
// the cascade still marks) out of its table for destruction; then the value is released and
// left undefined. So after a copy the nested structure lives until the last structure that
// marks it is cleared or destroyed. (Inline: most values a clear meets carry no mark.)
inline void DsCascade_Release(RValue* value) {
    if ((value->kind & DS_MARK_BITS) != 0) {
        DsCascade_ReleaseMarked(value);
    } else {
        DsValue_Release(value);
    }
}
// A copy now holds value as well: when it is marked, the live structure it names is flagged
// as shared, so that a cascade looks for its other holders before destroying it.
void DsCascade_NoteShared(const RValue* value);
