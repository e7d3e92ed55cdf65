// The list data structure: a growable array of values behind the ds_list_* built-ins, and
// the runner's general list of results (collision queries, JSON arrays, event lists).
// Values are held as support/ds_common.h describes; entries may carry nested marks.
//
// No lock of its own except Clear (and so destruction), which holds "DsMutex".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/value.h"
#include "platform/memory_manager.h"
#include "support/ds_common.h"

// The most entries a list may hold: a position at or past it is refused, so that a script
// number can never ask for a block of tens of gigabytes.
constexpr int32_t DS_LIST_MAX_COUNT = 1 << 26;

// Lives in the engine allocator (lists are made by the thousand for JSON arrays).
class CDS_List : public MemoryManaged {
public:
    CDS_List();
    // Clears the list (nested marked structures destroyed), frees the entries and detaches
    // the proxy.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;
    // Lists are made by the thousand (one per JSON array) and the constructor writes every
    // field that is read before it is written, so the record is not cleared first.
    static void* operator new(size_t size) { return DsRecord_Alloc(size); }
    static void operator delete(void* block) noexcept { DsRecord_Free(block); }

    // Appends a copy of value (capacity grows by max(16, capacity / 8)).
    void Add(const RValue* value);
    // Add that takes over value (left undefined) instead of copying it, for a caller that
    // made it only to store it.
    void AddTaken(RValue* value);
    // Makes room for capacity entries at once (clamped to DS_LIST_MAX_COUNT), so adding
    // them grows nothing; never shrinks. False when the storage cannot be made. A list
    // that never had storage and is given room for a few entries keeps them inside its
    // own record (a JSON array of two numbers then needs no second block).
    bool Reserve(int32_t capacity) {
        if (capacity <= capacity_) return true;
        if (entries_ == nullptr && capacity <= kInlineSlots) {
            // New slots read as real 0, as a new block's do.
            for (int32_t i = 0; i < capacity; ++i) inlineSlots_[i] = RValue{};
            entries_ = inlineSlots_;
            capacity_ = capacity;
            return true;
        }
        return ReserveBlock(capacity);
    }
    // For a caller that made room (Reserve) and stores no managed value (no proxy is
    // made): the slot at position count, undefined, now counted, for the caller to write;
    // null when the list has no room left.
    RValue* AppendUnmanaged() {
        if (count_ >= capacity_) return nullptr;
        RValue* slot = &entries_[count_++];
        Value_InitUndefined(slot);
        return slot;
    }
    // Inserts a copy at 0 <= position <= count; any other position does nothing.
    void Insert(int32_t position, const RValue* value);
    // Stores a copy at position, lengthening the list to position + 1 when shorter; old (when
    // given) receives a copy of what the slot held. A negative position raises "DS_LIST index
    // is negative (%d)\n", a position past DS_LIST_MAX_COUNT "DS_LIST index is too large
    // (%d)\n"; both change nothing and give null. Otherwise returns old.
    RValue* Set(int32_t position, const RValue* value, RValue* old);
    // Replaces the entry at 0 <= position < count; any other position does nothing.
    void Replace(int32_t position, const RValue* value);
    // Removes the entry at 0 <= position < count; any other position does nothing. An entry
    // in the front half is removed by moving the entries before it, so that a list used as a
    // queue (entries added at the end, the oldest deleted at 0) costs no whole move each time;
    // the storage keeps that slot in front until it is next grown or the front room is reused.
    void Delete(int32_t position);
    // The lowest position whose entry equals value (DsPrecision), -1 when none.
    int32_t FindIndex(const RValue* value) const;
    // The entry at 0 <= position < count, else null.
    RValue* GetValue(int32_t position);
    int32_t GetCount() const { return count_; }
    // The slots from the first entry on (a front delete leaves one fewer).
    int32_t GetCapacity() const { return capacity_; }
    bool Empty() const { return count_ == 0; }
    // Under "DsMutex": every entry gets the destruction cascade and is released (left
    // undefined); count 0, storage kept; the proxy detached.
    void Clear();
    // Takes over the source's sizes and a copy of every slot (marks included); what this list
    // held is released without the cascade. Null clears; the list itself does nothing.
    void Copy(const CDS_List* source);
    // Sorts the entries (DsPrecision comparisons); stable, and safe whatever the comparisons
    // answer. A comparison that raises leaves the list as it was.
    void Sort(bool ascending);
    // Permutes the entries with 8 x count swaps drawn from Random_Int.
    void Shuffle();
    // The list's text (version 303): count, then every entry's value record (marks dropped).
    std::string WriteToString() const;
    // Replaces the entries with those of a list text (versions 301 to 303; legacy: every
    // record read as a string). A text that cannot be read is refused (false) and the list
    // stays as it was; otherwise the list is cleared (with the cascade) and takes exactly
    // the entries read (capacity = count).
    bool ReadFromString(const char* text, bool legacy);

    // The proxy, or null while the list never held a managed value since its last clear.
    DS_GCProxy* Proxy() const { return proxy_; }
    // Slot i of the storage from the first entry on (0 <= i < capacity), live or not: for
    // tests and the text form.
    const RValue* Slot(int32_t i) const { return i >= 0 && i < capacity_ ? &entries_[i] : nullptr; }

    // Destroy stamp of the cascade; 0 until a cascade destroys the list.
    uint32_t destroyStamp = 0;
    // True while the list's own clear runs: a mark that leads back to it is only released.
    bool clearing = false;
    // Set once a copy duplicated a mark naming this structure: a cascade then destroys it
    // only when no other live structure still marks it.
    bool markShared = false;

    // Clears the list (with the cascade), then takes over the references of values as its
    // entries (storage of exactly that many slots); values is left empty.
    void AdoptEntries(std::vector<RValue>* values);

private:
    static constexpr int32_t kInlineSlots = 4;
    // Reserve of a block of its own.
    bool ReserveBlock(int32_t capacity);
    // Makes the storage hold capacity slots (new ones real 0); false when it cannot.
    bool Resize(int32_t capacity);
    // Resize for storage that lies in the record: the slots move to a block of their own.
    bool MoveOutOfRecord(int32_t capacity);
    // Moves every slot from the first entry on back to the start of the block, so the room
    // the front deletes left lies at the end again (real 0, as grown slots are).
    void Compact();
    // Whether every slot past the entries reads as real 0: only then may a front delete move
    // the slots after the entries down by one (a back delete leaves them where they are).
    bool TailIsClean() const { return dirtyEnd_ <= count_; }
    // Releases entries 0 to count - 1 without the cascade.
    void ReleaseAll();
    // Marks every live entry for the collector.
    static void MarkEntries(void* list);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    // The first entry: head_ slots into a memory-manager block of head_ + capacity_ slots, or
    // inlineSlots_ (head_ always 0 there).
    RValue* entries_ = nullptr;
    int32_t head_ = 0;
    // Slots from max(count_, dirtyEnd_) on read as real 0; a clear leaves released
    // (undefined) slots below its old count, and a copy takes the source's.
    int32_t dirtyEnd_ = 0;
    DS_GCProxy* proxy_ = nullptr;
    RValue inlineSlots_[kInlineSlots];  // written when the storage is placed here
};
