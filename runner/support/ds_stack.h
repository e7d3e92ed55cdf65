// The stack data structure behind the ds_stack_* built-ins: a last-in-first-out array of
// values that grows by 16 slots. Values are held as support/ds_common.h describes (no
// marks). Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "code/value.h"
#include "support/ds_common.h"
#include "support/ds_registry.h"

// The most values a stack, queue or priority queue may hold: a push past it does nothing,
// and a text asking for more is refused.
constexpr int32_t DS_SEQUENCE_MAX_COUNT = 1 << 26;

class CDS_Stack {
public:
    CDS_Stack() = default;
    // Clears the stack, frees the storage and detaches the proxy.
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    // Pushes a copy of value on top (capacity := count + 16 when full).
    void Push(const RValue* value);
    // Moves the top value into result (released first) and leaves real 0 in its slot; false,
    // result untouched, when empty.
    bool Pop(RValue* result);
    // The top slot, null when empty.
    RValue* Top();
    // Replaces the value depth places below the top by a copy of value; false, nothing
    // changed, when the stack holds no such value.
    bool ReplaceBelowTop(int32_t depth, const RValue* value);
    bool Empty() const { return count_ == 0; }
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    // Releases every value, frees the storage (count and capacity 0), detaches the proxy.
    void Clear();
    // Takes over the source's count, capacity and a copy of every slot; null clears.
    void Copy(const CDS_Stack* source);
    // The stack's text (version 103): count, then the values from the bottom up.
    std::string WriteToString() const;
    // Replaces the values with those of a stack text (versions 101 to 103; legacy: every
    // record read as a string). A text that cannot be read is refused (false) and the stack
    // stays as it was.
    bool ReadFromString(const char* text, bool legacy);

    // The proxy, or null while no managed value was stored since the last clear.
    DS_GCProxy* Proxy() const { return proxy_; }
    // Slot i of the storage (0 <= i < capacity), else null: for tests.
    const RValue* Slot(int32_t i) const { return i >= 0 && i < capacity_ ? &entries_[i] : nullptr; }

private:
    bool Resize(int32_t capacity);
    static void MarkEntries(void* stack);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    RValue* entries_ = nullptr;  // memory-manager block of capacity_ slots
    DS_GCProxy* proxy_ = nullptr;
};

// The stack table: lookups and creation in the lowest free entry.
DsIndexTable<CDS_Stack>& DsTables_Stacks();
// The live stack with that index, or null (no error).
CDS_Stack* DsStack_Find(int32_t index);
// Creates an empty stack: its index.
int32_t DsStack_Create();
// Number of live stacks; *highest the highest live index (-1 when none), *length the table
// length (either may be null).
int32_t DsTables_CountStacks(int32_t* highest, int32_t* length);
// Destroys every stack (lengths kept): part of the shutdown of every structure.
void DsStacks_FreeAll();
// Destroys every stack and empties the table (tests only).
void DsStacks_ResetForTest();
