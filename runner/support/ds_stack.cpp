/*
 * Keeps values in one contiguous block whose top is slot count_ - 1, and hands out stacks by table
 * index. Values enter through Push, ReplaceBelowTop, Copy or ReadFromString, each of which sees to
 * the collector proxy before it stores them. Slots below count_ own references and those above it
 * own none, so a resize may drop the spare ones unreleased. Clear brings the stack back to empty,
 * for the destructor as for a newly read text.
 */
#include "support/ds_stack.h"

#include <vector>

#include "code/gc.h"
#include "support/ds_slots.h"
#include "support/ds_text.h"
#include "support/ds_text_records.h"
#include "support/stream.h"

static constexpr int32_t kStackVersionBase = 100;

CDS_Stack::~CDS_Stack() {
    Clear();
}

// Handed to the proxy as its callback, hence the untyped pointer. It visits only slots below
// count_, so a value is out of its sight until the count covers it.
void CDS_Stack::MarkEntries(void* stack) {
    const CDS_Stack* self = static_cast<const CDS_Stack*>(stack);
    for (int32_t i = 0; i < self->count_; ++i) GC_MarkValue(&self->entries_[i]);
}

bool CDS_Stack::Resize(int32_t capacity) {
    if (capacity == capacity_) return true;
    return DsSlots_Resize(&entries_, &capacity_, capacity);
}

void CDS_Stack::Push(const RValue* value) {
    // value may lie in this stack's own storage, which growing moves.
    const RValue source = *value;
    // With 16 of 16 slots used the block grows to 32; when it cannot grow, the push is dropped
    // without a signal.
    if (count_ >= capacity_) {
        if (count_ >= DS_SEQUENCE_MAX_COUNT || !Resize(count_ + 16)) return;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_STACK, this, MarkEntries, &source);
    DsStoreScope scope(proxy_);
    DsValue_Store(&entries_[count_], &source);
    ++count_;
}

bool CDS_Stack::ReplaceBelowTop(int32_t depth, const RValue* value) {
    if (depth < 0 || depth >= count_) return false;
    DsProxy_Ensure(&proxy_, DS_KIND_STACK, this, MarkEntries, value);
    DsStoreScope scope(proxy_);
    // The copy comes before the release, since value may be this very slot or be kept alive only
    // by it.
    RValue copy;
    DsValue_Store(&copy, value);
    // With count_ 5, depth 0 is slot 4 and depth 4 is slot 0.
    RValue& slot = entries_[count_ - 1 - depth];
    DsValue_Release(&slot);
    slot = copy;
    return true;
}

bool CDS_Stack::Pop(RValue* result) {
    if (count_ == 0) return false;
    --count_;
    RValue& slot = entries_[count_];
    const RValue moved = slot;
    // The reference now belongs to moved; blanking the slot keeps it from having two owners.
    DsSlot_SetRealZero(&slot);
    // Released after the move: result may have held the only other reference.
    RValue old = *result;
    *result = moved;
    Value_Destroy(&old);
    return true;
}

RValue* CDS_Stack::Top() {
    return count_ > 0 ? &entries_[count_ - 1] : nullptr;
}

void CDS_Stack::Clear() {
    DsSlots_Release(entries_, count_);
    Code_Free(entries_);
    entries_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    DsProxy_Detach(&proxy_);
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    // Going on would release the very values that are to be copied.
    if (source == this) return;
    DsSlots_Release(entries_, count_);
    count_ = 0;
    // Slots past the old count hold no reference; a shrinking block drops nothing live.
    if (!Resize(source->capacity_)) return;
    // A proxy on the source means it may hold managed values, so this stack gets its own before
    // the first store.
    if (source->proxy_ != nullptr && proxy_ == nullptr) {
        proxy_ = new DS_GCProxy(DS_KIND_STACK, this, MarkEntries);
    }
    DsStoreScope scope(proxy_);
    for (int32_t i = 0; i < source->count_; ++i) DsValue_Store(&entries_[i], &source->entries_[i]);
    count_ = source->count_;
}

std::string CDS_Stack::WriteToString() const {
    CStream stream;
    stream.WriteInteger(kStackVersionBase + 3);
    stream.WriteInteger(count_);
    for (int32_t i = 0; i < count_; ++i) DsText_WriteValue(&stream, &entries_[i]);
    return stream.ConvertToString();
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    stream.ConvertFromString(text != nullptr ? text : "");
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kStackVersionBase, legacy);
    if (mode < 0) return false;
    int32_t count = 0;
    // The smallest record is 4 bytes: an undefined value is its kind word alone.
    if (!DsText_ReadCount(&stream, 4, &count) || count > DS_SEQUENCE_MAX_COUNT) return false;
    // Read whole before anything changes, so a refused text leaves the stack as it was.
    std::vector<RValue> values;
    if (!DsText_ReadRecords(&stream, mode, count, &values)) return false;
    Clear();
    if (!Resize(count)) {
        DsText_ReleaseAll(&values);
        return false;
    }
    if (DsText_AnyManaged(values)) proxy_ = new DS_GCProxy(DS_KIND_STACK, this, MarkEntries);
    // The references pass from the vector to the stack.
    for (int32_t i = 0; i < count; ++i) entries_[i] = values[static_cast<size_t>(i)];
    count_ = count;
    return true;
}

// ---- Table -------------------------------------------------------------------------------

DsIndexTable<CDS_Stack>& DsTables_Stacks() {
    static DsIndexTable<CDS_Stack> table;
    return table;
}

CDS_Stack* DsStack_Find(int32_t index) {
    return DsTables_Stacks().Get(index);
}

int32_t DsStack_Create() {
    // With 0, 1 and 2 made and 1 freed, the next stack gets index 1 again.
    return DsTables_Stacks().Create();
}

int32_t DsTables_CountStacks(int32_t* highest, int32_t* length) {
    return DsTables_Stacks().CountLive(highest, length);
}

void DsStacks_FreeAll() {
    DsTables_Stacks().FreeAll();
}

void DsStacks_ResetForTest() {
    // This keeps the length; Reset then drops it, so the next stack gets index 0.
    DsStacks_FreeAll();
    DsTables_Stacks().Reset();
}
