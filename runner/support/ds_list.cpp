#include "support/ds_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "support/ds_registry.h"
#include "support/ds_text.h"
#include "support/random.h"

// Defined here so that it is user-provided: a value-initialised new list is then not
// cleared as a whole first (its inline slots are written when they are used).
CDS_List::CDS_List() = default;

namespace {

// The real 0 that unused slots read as.
void SetRealZero(RValue* slot) {
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_NUMBER;
}

}  // namespace

CDS_List::~CDS_List() {
    Clear();
    if (entries_ != inlineSlots_) Code_Free(entries_ - head_);
    entries_ = nullptr;
    head_ = 0;
    capacity_ = 0;
    DsProxy_Detach(&proxy_);
}

void CDS_List::MarkEntries(void* list) {
    const CDS_List* self = static_cast<const CDS_List*>(list);
    for (int32_t i = 0; i < self->count_; ++i) GC_MarkValue(&self->entries_[i]);
}

bool CDS_List::MoveOutOfRecord(int32_t capacity) {
    RValue* block = nullptr;
    if (capacity > 0) {
        block = static_cast<RValue*>(Code_Realloc(nullptr, static_cast<size_t>(capacity) * sizeof(RValue)));
        if (block == nullptr) return false;
        std::memcpy(block, inlineSlots_, static_cast<size_t>(std::min(capacity, capacity_)) * sizeof(RValue));
    }
    entries_ = block;
    capacity_ = capacity;
    return true;
}

void CDS_List::Compact() {
    if (head_ == 0) return;
    RValue* base = entries_ - head_;
    std::memmove(base, entries_, static_cast<size_t>(capacity_) * sizeof(RValue));
    for (int32_t i = capacity_; i < capacity_ + head_; ++i) SetRealZero(&base[i]);
    entries_ = base;
    capacity_ += head_;
    head_ = 0;
}

bool CDS_List::Resize(int32_t capacity) {
    if (capacity == capacity_) return true;
    if (entries_ == inlineSlots_) return MoveOutOfRecord(capacity);
    Compact();
    if (capacity == capacity_) return true;
    void* grown = Code_Realloc(entries_, static_cast<size_t>(capacity) * sizeof(RValue));
    if (grown == nullptr && capacity > 0) return false;
    entries_ = static_cast<RValue*>(grown);
    capacity_ = capacity;
    return true;
}

void CDS_List::Add(const RValue* value) {
    // value may lie in this list's own storage, which growing moves.
    const RValue source = *value;
    if (count_ >= capacity_) {
        if (count_ >= DS_LIST_MAX_COUNT) return;
        const int32_t step = std::max(16, capacity_ / 8);
        // Room as large as a growth step freed at the front is used again, not added to.
        if (head_ >= step)
            Compact();
        else if (!Resize(std::min(count_ + step, DS_LIST_MAX_COUNT)))
            return;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_LIST, this, MarkEntries, &source);
    DsStoreScope scope(proxy_);
    DsValue_Store(&entries_[count_], &source);
    ++count_;
}

void CDS_List::AddTaken(RValue* value) {
    // Objects and arrays take their references with the collector's barrier: copied.
    if (DsValue_IsManaged(value) || count_ >= capacity_) {
        Add(value);
        DsValue_Release(value);
        return;
    }
    Value_MoveInto(&entries_[count_++], value);
}

bool CDS_List::ReserveBlock(int32_t capacity) {
    return Resize(std::min(capacity, DS_LIST_MAX_COUNT));
}

void CDS_List::Insert(int32_t position, const RValue* value) {
    if (position < 0 || position > count_ || count_ >= DS_LIST_MAX_COUNT) return;
    const RValue source = *value;
    if (count_ >= capacity_ && !Resize(count_ + 16)) return;
    std::memmove(&entries_[position + 1], &entries_[position],
                 static_cast<size_t>(count_ - position) * sizeof(RValue));
    Value_InitUnset(&entries_[position]);
    entries_[position].flags = 0;
    DsProxy_Ensure(&proxy_, DS_KIND_LIST, this, MarkEntries, &source);
    DsStoreScope scope(proxy_);
    DsValue_Store(&entries_[position], &source);
    ++count_;
}

RValue* CDS_List::Set(int32_t position, const RValue* value, RValue* old) {
    if (position < 0) {
        Runtime_Error("DS_LIST index is negative (%d)\n", position);
        return nullptr;
    }
    if (position >= DS_LIST_MAX_COUNT) {
        Runtime_Error("DS_LIST index is too large (%d)\n", position);
        return nullptr;
    }
    const RValue source = *value;
    const int32_t count = std::max(count_, position + 1);
    if (count >= capacity_ && !Resize(count + 16)) {
        Runtime_Error("DS_LIST index is too large (%d)\n", position);
        return nullptr;
    }
    count_ = count;
    RValue* slot = &entries_[position];
    if (old != nullptr) {
        RValue previous;
        Value_Copy(&previous, slot);
        Value_Destroy(old);
        *old = previous;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_LIST, this, MarkEntries, &source);
    DsStoreScope scope(proxy_);
    // Copy before releasing: the slot may hold the last reference to what value refers to.
    RValue copy;
    DsValue_Store(&copy, &source);
    Value_Destroy(slot);
    *slot = copy;
    return old;
}

void CDS_List::Replace(int32_t position, const RValue* value) {
    if (position < 0 || position >= count_) return;
    DsProxy_Ensure(&proxy_, DS_KIND_LIST, this, MarkEntries, value);
    DsStoreScope scope(proxy_);
    RValue copy;
    DsValue_Store(&copy, value);
    Value_Destroy(&entries_[position]);
    entries_[position] = copy;
}

void CDS_List::Delete(int32_t position) {
    if (position < 0 || position >= count_) return;
    DsValue_Release(&entries_[position]);
    if (TailIsClean()) dirtyEnd_ = 0;  // it stays clean however the count drops
    // The slots after the entries then move down by one with the storage's start, which
    // leaves them as a back delete would only when they all read alike (real 0).
    if (position < count_ / 2 && entries_ != inlineSlots_ && TailIsClean()) {
        std::memmove(&entries_[1], &entries_[0], static_cast<size_t>(position) * sizeof(RValue));
        SetRealZero(&entries_[0]);
        ++entries_;
        ++head_;
        --capacity_;
        --count_;
        return;
    }
    std::memmove(&entries_[position], &entries_[position + 1],
                 static_cast<size_t>(count_ - position - 1) * sizeof(RValue));
    SetRealZero(&entries_[count_ - 1]);
    --count_;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (DsValue_Compare(&entries_[i], value) == 0) return i;
    }
    return -1;
}

RValue* CDS_List::GetValue(int32_t position) {
    return position >= 0 && position < count_ ? &entries_[position] : nullptr;
}

void CDS_List::ReleaseAll() {
    for (int32_t i = 0; i < count_; ++i) DsValue_Release(&entries_[i]);
}

void CDS_List::Clear() {
    DsMutexGuard hold;
    DsCascade cascade;
    clearing = true;
    // count_ drops to 0 only after the walk; the walk itself never changes this list.
    for (int32_t i = 0; i < count_; ++i) DsCascade_Release(&entries_[i]);
    dirtyEnd_ = std::max(dirtyEnd_, count_);
    count_ = 0;
    cascade.Finish();
    clearing = false;
    DsProxy_Detach(&proxy_);
}

void CDS_List::Copy(const CDS_List* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    ReleaseAll();
    dirtyEnd_ = std::max(dirtyEnd_, count_);
    count_ = 0;
    if (!Resize(source->capacity_)) return;
    if (source->proxy_ != nullptr && proxy_ == nullptr) {
        proxy_ = new DS_GCProxy(DS_KIND_LIST, this, MarkEntries);
    }
    DsStoreScope scope(proxy_);
    for (int32_t i = 0; i < capacity_; ++i) DsValue_Store(&entries_[i], &source->entries_[i]);
    count_ = source->count_;
    dirtyEnd_ = source->dirtyEnd_;
    for (int32_t i = 0; i < count_; ++i) DsCascade_NoteShared(&entries_[i]);
}

// Merges the runs [lo, mid) and [mid, hi) of from into to. Every index stays inside its run
// whatever compare answers, so a comparison that is no strict weak order only gives an odd
// order, never a stray access.
template <typename Compare>
static void MergeRuns(const RValue* from, RValue* to, size_t lo, size_t mid, size_t hi, Compare& compare) {
    size_t left = lo;
    size_t right = mid;
    size_t out = lo;
    while (left < mid && right < hi) {
        // Take from the right run only when it orders strictly first: equal values keep
        // their order.
        if (compare(&from[right], &from[left]) < 0) {
            to[out++] = from[right++];
        } else {
            to[out++] = from[left++];
        }
    }
    while (left < mid) to[out++] = from[left++];
    while (right < hi) to[out++] = from[right++];
}

void CDS_List::Sort(bool ascending) {
    const size_t n = static_cast<size_t>(count_);
    if (n < 2) return;
    const int sign = ascending ? 1 : -1;
    auto compare = [sign](const RValue* a, const RValue* b) {
        return Value_Compare(a, b, DsPrecision, false) * sign;
    };
    // Sorted as bit copies in scratch blocks: references move with the records, and a
    // comparison that raises leaves the list as it was.
    std::vector<RValue> a(entries_, entries_ + n);
    std::vector<RValue> b(n);
    RValue* from = a.data();
    RValue* to = b.data();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            MergeRuns(from, to, lo, mid, hi, compare);
        }
        std::swap(from, to);
    }
    std::memcpy(entries_, from, n * sizeof(RValue));
}

void CDS_List::Shuffle() {
    // count_ is at most DS_LIST_MAX_COUNT (2^26), so 8 x count_ fits.
    const int32_t swaps = 8 * count_;
    for (int32_t i = 0; i < swaps; ++i) {
        const uint32_t a = Random_Int(count_);
        const uint32_t b = Random_Int(count_);
        if (a >= static_cast<uint32_t>(count_)) {
            DebugConsole_Printf("ind1=%d", static_cast<int32_t>(a));
            continue;
        }
        if (b >= static_cast<uint32_t>(count_)) {
            DebugConsole_Printf("ind2=%d", static_cast<int32_t>(b));
            continue;
        }
        std::swap(entries_[a], entries_[b]);
    }
}

void CDS_List::AdoptEntries(std::vector<RValue>* values) {
    Clear();
    const int32_t n = static_cast<int32_t>(std::min<size_t>(values->size(), DS_LIST_MAX_COUNT));
    if (!Resize(n)) {
        DsText_ReleaseAll(values);
        return;
    }
    bool managed = false;
    for (int32_t i = 0; i < n; ++i) managed = managed || DsValue_IsManaged(&(*values)[i]);
    if (managed && proxy_ == nullptr) proxy_ = new DS_GCProxy(DS_KIND_LIST, this, MarkEntries);
    if (n > 0) std::memcpy(entries_, values->data(), static_cast<size_t>(n) * sizeof(RValue));
    count_ = n;
    dirtyEnd_ = 0;  // the storage holds exactly the entries
    // The references now belong to the list; anything past the limit is released.
    values->erase(values->begin(), values->begin() + n);
    DsText_ReleaseAll(values);
}
