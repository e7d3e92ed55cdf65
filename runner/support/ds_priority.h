// The priority queue behind the ds_priority_* built-ins: unsorted pairs of a value and a
// priority (any values) in two arrays that grow by 16 slots; extremes and searches are
// linear scans, and every removal moves the last entry into the vacated position. Values
// are held as support/ds_common.h describes (no marks). Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "code/value.h"
#include "support/ds_common.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"

class CDS_Priority {
public:
    CDS_Priority() = default;
    // Clears the queue (storage freed) and detaches the proxy.
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Appends copies of value and priority (both arrays grow to count + 16 when full).
    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals (DsPrecision) gets a copy of priority; nothing when
    // no value is equal.
    void ChangePriority(const RValue* value, const RValue* priority);
    // The priority slot of the first entry whose value equals, null when none.
    RValue* FindPriority(const RValue* value);
    // The value slot of the entry with the greatest (least) priority, the lowest position
    // among equals; null when empty.
    RValue* FindMax();
    RValue* FindMin();
    // result := real 0, then (when not empty) a copy of the chosen entry's value, and that
    // entry is removed.
    void DeleteMax(RValue* result);
    void DeleteMin(RValue* result);
    // Removes the first entry whose value equals; nothing when none.
    void DeleteValue(const RValue* value);
    // Replaces entry position's value (its priority stays) by a copy of value; false,
    // nothing changed, for a position outside the entries.
    bool ReplaceValueAt(int32_t position, const RValue* value);
    bool Empty() const { return count_ == 0; }
    int32_t GetCount() const { return count_; }
    int32_t GetValueCapacity() const { return valueCapacity_; }
    // Releases every slot of both arrays, frees them (capacities 0), detaches the proxy.
    void Clear();
    // Takes over the source's count, capacities and a copy of every slot; null clears.
    void Copy(const CDS_Priority* source);
    // The queue's text (version 503): count, the priorities, then the values.
    std::string WriteToString() const;
    // Replaces the entries with those of a priority text (versions 501 to 503; legacy: every
    // record read as a string). A text that cannot be read is refused (false) and the queue
    // stays as it was.
    bool ReadFromString(const char* text, bool legacy);

    // The proxy, or null while no managed value was stored since the last clear.
    DS_GCProxy* Proxy() const { return proxy_; }
    // Entry i's value and priority (0 <= i < count), else null: for tests.
    const RValue* ValueAt(int32_t i) const { return i >= 0 && i < count_ ? &values_[i] : nullptr; }
    const RValue* PriorityAt(int32_t i) const { return i >= 0 && i < count_ ? &priorities_[i] : nullptr; }

private:
    // The position of the first entry whose value equals, -1 when none.
    int32_t FindValue(const RValue* value) const;
    // The position of the extreme priority (sign 1: greatest, -1: least); -1 when empty.
    int32_t FindExtreme(int sign) const;
    // Releases entry position and moves the last entry into it.
    void RemoveAt(int32_t position);
    void DeleteExtreme(RValue* result, int sign);
    static void MarkEntries(void* queue);

    int32_t count_ = 0;
    int32_t valueCapacity_ = 0;
    RValue* values_ = nullptr;  // memory-manager blocks
    int32_t priorityCapacity_ = 0;
    RValue* priorities_ = nullptr;
    DS_GCProxy* proxy_ = nullptr;
};

// The priority-queue table: lookups and creation in the lowest free entry.
DsIndexTable<CDS_Priority>& DsTables_Priorities();
// The live priority queue with that index, or null (no error).
CDS_Priority* DsPriority_Find(int32_t index);
// Creates an empty priority queue: its index.
int32_t DsPriority_Create();
// Number of live priority queues; *highest the highest live index (-1 when none), *length
// the table length (either may be null).
int32_t DsTables_CountPriorities(int32_t* highest, int32_t* length);
// Destroys every priority queue (lengths kept): part of the shutdown of every structure.
void DsPriorities_FreeAll();
// Destroys every priority queue and empties the table (tests only).
void DsPriorities_ResetForTest();
