// The queue data structure behind the ds_queue_* built-ins: a first-in-first-out array of
// values; the live entries run from head to tail - 1, growth counts from the tail, and
// dequeuing compacts the array once more has been consumed than is live. Values are held
// as support/ds_common.h describes (no marks). Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "code/value.h"
#include "support/ds_common.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"

class CDS_Queue {
public:
    CDS_Queue() = default;
    // Clears the queue, frees the storage and detaches the proxy.
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    // Appends a copy of value at the tail (capacity := tail + 16 when full).
    void Enqueue(const RValue* value);
    // Moves the head value into result (released first), advances the head and compacts
    // when more than 16 slots and more than half the tail are consumed; false, result
    // untouched, when empty.
    bool Dequeue(RValue* result);
    // The oldest (newest) live slot, null when empty.
    RValue* Head();
    RValue* Tail();
    // Replaces the value offset places after the head by a copy of value; false, nothing
    // changed, when the queue holds no such value.
    bool ReplaceAfterHead(int32_t offset, const RValue* value);
    int32_t Size() const { return tail_ - head_; }
    bool Empty() const { return head_ == tail_; }
    int32_t GetHead() const { return head_; }
    int32_t GetTail() const { return tail_; }
    int32_t GetCapacity() const { return capacity_; }
    // Head and tail 0; every slot released and left undefined; capacity 0 with the storage
    // kept (the next growth reallocates it); the proxy detached.
    void Clear();
    // Takes over the source's head, tail, capacity and a copy of every slot; null clears.
    void Copy(const CDS_Queue* source);
    // The queue's text (version 203): tail, head, capacity, then every slot live or not.
    std::string WriteToString() const;
    // Replaces the queue with a queue text (versions 201 to 203; legacy: every record read
    // as a string). A text that cannot be read (a head or tail outside the slots read) is
    // refused (false) and the queue stays as it was. Slots outside head to tail - 1 keep
    // no reference.
    bool ReadFromString(const char* text, bool legacy);

    // The proxy, or null while no managed value was stored since the last clear.
    DS_GCProxy* Proxy() const { return proxy_; }
    // Slot i of the storage (0 <= i < capacity), else null: for tests.
    const RValue* Slot(int32_t i) const { return i >= 0 && i < capacity_ ? &entries_[i] : nullptr; }

private:
    bool Resize(int32_t capacity);
    static void MarkEntries(void* queue);

    int32_t tail_ = 0;
    int32_t head_ = 0;
    int32_t capacity_ = 0;
    // Memory-manager block; after a clear it may be larger than capacity_ slots.
    RValue* entries_ = nullptr;
    DS_GCProxy* proxy_ = nullptr;
};

// The queue table: lookups and creation in the lowest free entry.
DsIndexTable<CDS_Queue>& DsTables_Queues();
// The live queue with that index, or null (no error).
CDS_Queue* DsQueue_Find(int32_t index);
// Creates an empty queue: its index.
int32_t DsQueue_Create();
// Number of live queues; *highest the highest live index (-1 when none), *length the table
// length (either may be null).
int32_t DsTables_CountQueues(int32_t* highest, int32_t* length);
// Destroys every queue (lengths kept): part of the shutdown of every structure.
void DsQueues_FreeAll();
// Destroys every queue and empties the table (tests only).
void DsQueues_ResetForTest();
