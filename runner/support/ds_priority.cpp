/*
 * Keeps each entry as a pair across two parallel unsorted arrays: slot i of one holds the value,
 * slot i of the other its priority. Adding appends at count_, and every lookup or extreme is found
 * by scanning, so no order has to be restored after a change. The slots own references, and the
 * collector reaches them through a proxy that calls MarkEntries. Text is read into temporary
 * vectors first and handed to the arrays at the end. The free functions reach queues by index
 * through one shared table.
 */
#include "support/ds_priority.h"

#include <vector>

#include "code/gc.h"
#include "support/ds_slots.h"
#include "support/ds_text.h"
#include "support/ds_text_records.h"
#include "support/stream.h"

static constexpr int32_t kPriorityVersionBase = 500;

CDS_Priority::~CDS_Priority() {
    Clear();
}

// Gets the queue back as the untyped pointer given to the proxy. Only slots below count_ are
// marked, so a managed value past count_ would go unseen by the collector.
void CDS_Priority::MarkEntries(void* queue) {
    const CDS_Priority* self = static_cast<const CDS_Priority*>(queue);
    for (int32_t i = 0; i < self->count_; ++i) GC_MarkValue(&self->values_[i]);
    for (int32_t i = 0; i < self->count_; ++i) GC_MarkValue(&self->priorities_[i]);
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    // The arguments may lie in this queue's own storage, which growing moves.
    const RValue v = *value;
    const RValue p = *priority;
    // Both capacities are tested because they can differ: if values_ grows and priorities_ then
    // fails, the next Add has to try again. A queue read from text with 5 entries has capacity 5,
    // so its next Add grows both arrays to 21. At the maximum count, or when growing fails, the
    // entry is dropped silently.
    if (count_ >= valueCapacity_ || count_ >= priorityCapacity_) {
        if (count_ >= DS_SEQUENCE_MAX_COUNT) return;
        if (!DsSlots_Resize(&values_, &valueCapacity_, count_ + 16)) return;
        if (!DsSlots_Resize(&priorities_, &priorityCapacity_, count_ + 16)) return;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_PRIORITY, this, MarkEntries, &v, &p);
    // Opened after DsProxy_Ensure, since it takes the proxy that call may just have created.
    DsStoreScope scope(proxy_);
    DsValue_Store(&values_[count_], &v);
    DsValue_Store(&priorities_[count_], &p);
    // Raised last, so MarkEntries never counts a pair that is only half stored.
    ++count_;
}

// With duplicate values the lowest position wins. That need not be the oldest entry, because
// RemoveAt moves the last one forward.
int32_t CDS_Priority::FindValue(const RValue* value) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (DsValue_Compare(&values_[i], value) == 0) return i;
    }
    return -1;
}

bool CDS_Priority::ReplaceValueAt(int32_t position, const RValue* value) {
    if (position < 0 || position >= count_) return false;
    DsProxy_Ensure(&proxy_, DS_KIND_PRIORITY, this, MarkEntries, value);
    DsStoreScope scope(proxy_);
    RValue copy;
    DsValue_Store(&copy, value);
    // Released only once the copy is held, as value may point at this very slot.
    DsValue_Release(&values_[position]);
    values_[position] = copy;
    return true;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = FindValue(value);
    if (i < 0) return;
    DsProxy_Ensure(&proxy_, DS_KIND_PRIORITY, this, MarkEntries, priority);
    DsStoreScope scope(proxy_);
    // Copy before releasing: the slot may hold the last reference to what priority holds.
    RValue copy;
    DsValue_Store(&copy, priority);
    Value_Destroy(&priorities_[i]);
    priorities_[i] = copy;
}

// The pointer leads into the array itself, so it is good only until the queue next grows, removes
// an entry or is cleared.
RValue* CDS_Priority::FindPriority(const RValue* value) {
    const int32_t i = FindValue(value);
    return i >= 0 ? &priorities_[i] : nullptr;
}

// The strict comparisons leave the earlier position in place on a tie. For priorities 3, 7, 7, 1,
// sign 1 gives position 1 and sign -1 gives position 3.
int32_t CDS_Priority::FindExtreme(int sign) const {
    if (count_ == 0) return -1;
    int32_t a = 0;
    for (int32_t i = 1; i < count_; ++i) {
        const int c = DsValue_Compare(&priorities_[i], &priorities_[a]);
        if ((sign > 0 && c > 0) || (sign < 0 && c < 0)) a = i;
    }
    return a;
}

RValue* CDS_Priority::FindMax() {
    const int32_t i = FindExtreme(1);
    return i >= 0 ? &values_[i] : nullptr;
}

RValue* CDS_Priority::FindMin() {
    const int32_t i = FindExtreme(-1);
    return i >= 0 ? &values_[i] : nullptr;
}

// Needs 0 <= position < count_, which is not checked here; callers pass the result of a successful
// search. Moving the last entry changes the order among equals: with A:9, B:5, C:5, removing A
// puts C at position 0, so the next DeleteMax returns C before B.
void CDS_Priority::RemoveAt(int32_t position) {
    const int32_t last = count_ - 1;
    DsValue_Release(&values_[position]);
    DsValue_Release(&priorities_[position]);
    if (position != last) {
        // The references move; the vacated last slots keep none.
        values_[position] = values_[last];
        priorities_[position] = priorities_[last];
        // Clear releases the whole capacity, not just count_ slots, so a duplicate left here would
        // have its reference released twice.
        DsSlot_SetRealZero(&values_[last]);
        DsSlot_SetRealZero(&priorities_[last]);
    }
    --count_;
}

void CDS_Priority::DeleteExtreme(RValue* result, int sign) {
    const int32_t i = FindExtreme(sign);
    if (i < 0) {
        Value_SetReal(result, 0.0);
        return;
    }
    // The copy is taken before the result is released: the result may hold the last
    // other reference.
    RValue copy;
    DsValue_Store(&copy, &values_[i]);
    // Only the copy loses the top byte of its kind; the stored slot stays intact for RemoveAt to
    // release.
    copy.kind &= ~DS_KIND_TOP_BYTE;
    Value_Destroy(result);
    *result = copy;
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* result) {
    DeleteExtreme(result, 1);
}

void CDS_Priority::DeleteMin(RValue* result) {
    DeleteExtreme(result, -1);
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = FindValue(value);
    if (i >= 0) RemoveAt(i);
}

// Pointers, capacities and count are reset together, so the next Add finds both arrays full at 0
// and allocates 16 slots.
void CDS_Priority::Clear() {
    DsSlots_Release(values_, valueCapacity_);
    DsSlots_Release(priorities_, priorityCapacity_);
    Code_Free(values_);
    Code_Free(priorities_);
    values_ = nullptr;
    priorities_ = nullptr;
    valueCapacity_ = 0;
    priorityCapacity_ = 0;
    count_ = 0;
    DsProxy_Detach(&proxy_);
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    // The old slots are released first because DsValue_Store overwrites its target without
    // releasing it.
    DsSlots_Release(values_, valueCapacity_);
    DsSlots_Release(priorities_, priorityCapacity_);
    // If a resize below fails, the queue is left empty rather than claiming entries that were
    // never copied.
    count_ = 0;
    // The source's proxy stands in for a scan of its values: if it has one, managed values may be
    // among the slots copied.
    if (source->proxy_ != nullptr && proxy_ == nullptr) {
        proxy_ = new DS_GCProxy(DS_KIND_PRIORITY, this, MarkEntries);
    }
    if (!DsSlots_Resize(&values_, &valueCapacity_, source->valueCapacity_)) return;
    if (!DsSlots_Resize(&priorities_, &priorityCapacity_, source->priorityCapacity_)) return;
    DsStoreScope scope(proxy_);
    // Every slot up to the capacity is copied, not only the live ones; after the resize both
    // queues have equal capacities, so the source index stays in range.
    for (int32_t i = 0; i < valueCapacity_; ++i) DsValue_Store(&values_[i], &source->values_[i]);
    for (int32_t i = 0; i < priorityCapacity_; ++i) DsValue_Store(&priorities_[i], &source->priorities_[i]);
    count_ = source->count_;
}

// Priorities come before values, and ReadFromString depends on that order.
std::string CDS_Priority::WriteToString() const {
    CStream stream;
    stream.WriteInteger(kPriorityVersionBase + 3);
    stream.WriteInteger(count_);
    for (int32_t i = 0; i < count_; ++i) DsText_WriteValue(&stream, &priorities_[i]);
    for (int32_t i = 0; i < count_; ++i) DsText_WriteValue(&stream, &values_[i]);
    return stream.ConvertToString();
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    stream.ConvertFromString(text != nullptr ? text : "");
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kPriorityVersionBase, legacy);
    if (mode < 0) return false;
    int32_t count = 0;
    // Two records of at least 4 bytes each per entry.
    if (!DsText_ReadCount(&stream, 8, &count) || count > DS_SEQUENCE_MAX_COUNT) return false;
    // Read whole before anything changes, so a refused text leaves the queue as it was.
    std::vector<RValue> priorities;
    std::vector<RValue> values;
    if (!DsText_ReadRecords(&stream, mode, count, &priorities)) return false;
    if (!DsText_ReadRecords(&stream, mode, count, &values)) {
        // The vector does not drop the references its records hold, so each failure path after a
        // successful read has to release them by hand.
        DsText_ReleaseAll(&priorities);
        return false;
    }
    // Also leaves proxy_ null, which lets the code below assign a new proxy without losing an old
    // one.
    Clear();
    if (!DsSlots_Resize(&values_, &valueCapacity_, count) ||
        !DsSlots_Resize(&priorities_, &priorityCapacity_, count)) {
        DsText_ReleaseAll(&priorities);
        DsText_ReleaseAll(&values);
        Clear();
        return false;
    }
    // The entries are moved in by plain assignment, which bypasses DsProxy_Ensure, so the need for
    // a proxy is settled here by scanning both vectors.
    if (DsText_AnyManaged(values) || DsText_AnyManaged(priorities))
        proxy_ = new DS_GCProxy(DS_KIND_PRIORITY, this, MarkEntries);
    // The references pass from the vectors to the queue.
    for (int32_t i = 0; i < count; ++i) {
        values_[i] = values[static_cast<size_t>(i)];
        priorities_[i] = priorities[static_cast<size_t>(i)];
    }
    count_ = count;
    return true;
}

// ---- Table -------------------------------------------------------------------------------

DsIndexTable<CDS_Priority>& DsTables_Priorities() {
    // Built on the first call, so code running during static initialisation can use it too.
    static DsIndexTable<CDS_Priority> table;
    return table;
}

CDS_Priority* DsPriority_Find(int32_t index) {
    return DsTables_Priorities().Get(index);
}

int32_t DsPriority_Create() {
    return DsTables_Priorities().Create();
}

int32_t DsTables_CountPriorities(int32_t* highest, int32_t* length) {
    return DsTables_Priorities().CountLive(highest, length);
}

void DsPriorities_FreeAll() {
    DsTables_Priorities().FreeAll();
}

void DsPriorities_ResetForTest() {
    // Freeing keeps the table's length; the reset afterwards is what empties it.
    DsPriorities_FreeAll();
    DsTables_Priorities().Reset();
}
