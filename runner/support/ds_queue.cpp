/*
 * Stores values in one array with two moving indexes: enqueuing writes at tail_ and advances it,
 * dequeuing takes from head_ and advances that. Consumed slots at the front are reclaimed only by
 * the compaction in Dequeue, so growth depends on tail_ and not on the number of live values. The
 * collector marks just the live range through a proxy, which is why slots outside it must hold no
 * references. Copying and the text form work on the whole capacity and keep the positions of head
 * and tail.
 */
#include "support/ds_queue.h"

#include <vector>

#include "code/gc.h"
#include "support/ds_slots.h"
#include "support/ds_text.h"
#include "support/ds_text_records.h"
#include "support/stream.h"

static constexpr int32_t kQueueVersionBase = 200;

CDS_Queue::~CDS_Queue() {
    Clear();
    // Clear releases the values but keeps the block, so the block is freed separately here.
    Code_Free(entries_);
    entries_ = nullptr;
}

void CDS_Queue::MarkEntries(void* queue) {
    const CDS_Queue* self = static_cast<const CDS_Queue*>(queue);
    for (int32_t i = self->head_; i < self->tail_; ++i) GC_MarkValue(&self->entries_[i]);
}

bool CDS_Queue::Resize(int32_t capacity) {
    return DsSlots_Resize(&entries_, &capacity_, capacity);
}

void CDS_Queue::Enqueue(const RValue* value) {
    // value may lie in this queue's own storage, which growing moves.
    const RValue source = *value;
    // Compares the tail, not Size(): with head 10, tail 16 and capacity 16 only 6 values are live,
    // yet the array still grows to 32. At the maximum tail, or when growing fails, the value is
    // dropped silently.
    if (tail_ >= capacity_) {
        if (tail_ >= DS_SEQUENCE_MAX_COUNT || !Resize(tail_ + 16)) return;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_QUEUE, this, MarkEntries, &source);
    DsStoreScope scope(proxy_);
    DsValue_Store(&entries_[tail_], &source);
    // Advanced last, so the collector never sees a slot in the live range before it is stored.
    ++tail_;
}

bool CDS_Queue::ReplaceAfterHead(int32_t offset, const RValue* value) {
    // With head 3 and tail 7, offsets 0 to 3 are accepted, and offset 2 names slot 5.
    if (offset < 0 || offset >= Size()) return false;
    DsProxy_Ensure(&proxy_, DS_KIND_QUEUE, this, MarkEntries, value);
    DsStoreScope scope(proxy_);
    RValue copy;
    DsValue_Store(&copy, value);
    RValue& slot = entries_[head_ + offset];
    DsValue_Release(&slot);
    slot = copy;
    return true;
}

bool CDS_Queue::Dequeue(RValue* result) {
    if (head_ == tail_) return false;
    RValue& slot = entries_[head_];
    const RValue moved = slot;
    // The reference moves out with the local copy, so the slot must give it up or it would be
    // released again later.
    DsSlot_SetRealZero(&slot);
    ++head_;
    // With tail 40 nothing moves until head reaches 21; the 19 live values then go to slots 0 to
    // 18, giving head 0 and tail 19. A short queue waits for head 17.
    if (head_ > 16 && head_ > tail_ / 2) {
        const int32_t live = tail_ - head_;
        // Here live is always smaller than head_, so source and target ranges never overlap and
        // zeroing a source cannot wipe a value already moved.
        for (int32_t i = 0; i < live; ++i) {
            entries_[i] = entries_[head_ + i];
            DsSlot_SetRealZero(&entries_[head_ + i]);
        }
        tail_ = live;
        head_ = 0;
    }
    // Released after the move: result may have held the only other reference.
    RValue old = *result;
    *result = moved;
    Value_Destroy(&old);
    return true;
}

// The pointer leads into the array, so a later Enqueue that grows it, or a Dequeue, can leave it
// stale.
RValue* CDS_Queue::Head() {
    return head_ != tail_ ? &entries_[head_] : nullptr;
}

RValue* CDS_Queue::Tail() {
    return head_ != tail_ ? &entries_[tail_ - 1] : nullptr;
}

void CDS_Queue::Clear() {
    DsSlots_Release(entries_, capacity_);
    head_ = 0;
    tail_ = 0;
    // With tail and capacity both 0, the next Enqueue counts as full and asks for 16 slots.
    capacity_ = 0;
    DsProxy_Detach(&proxy_);
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    DsSlots_Release(entries_, capacity_);
    head_ = 0;
    tail_ = 0;
    if (!Resize(source->capacity_)) return;
    if (source->proxy_ != nullptr && proxy_ == nullptr) {
        proxy_ = new DS_GCProxy(DS_KIND_QUEUE, this, MarkEntries);
    }
    DsStoreScope scope(proxy_);
    for (int32_t i = 0; i < capacity_; ++i) DsValue_Store(&entries_[i], &source->entries_[i]);
    // Set after every slot is stored; until then the live range is empty and the collector skips
    // it.
    head_ = source->head_;
    tail_ = source->tail_;
}

std::string CDS_Queue::WriteToString() const {
    CStream stream;
    stream.WriteInteger(kQueueVersionBase + 3);
    stream.WriteInteger(tail_);
    stream.WriteInteger(head_);
    stream.WriteInteger(capacity_);
    // Writes capacity records, not Size(): 2 live values in 16 slots give 16 records, which keeps
    // head and tail valid as indexes when read back.
    for (int32_t i = 0; i < capacity_; ++i) DsText_WriteValue(&stream, &entries_[i]);
    return stream.ConvertToString();
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    stream.ConvertFromString(text != nullptr ? text : "");
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kQueueVersionBase, legacy);
    if (mode < 0) return false;
    const int32_t tail = stream.ReadInteger();
    const int32_t head = stream.ReadInteger();
    int32_t capacity = 0;
    if (!DsText_ReadCount(&stream, 4, &capacity) || capacity > DS_SEQUENCE_MAX_COUNT) return false;
    // Establishes 0 <= head <= tail <= capacity, which the indexing elsewhere relies on. Equal
    // head and tail are accepted as an empty queue.
    if (head < 0 || head > tail || tail > capacity) return false;
    // Read whole before anything changes, so a refused text leaves the queue as it was.
    std::vector<RValue> values;
    if (!DsText_ReadRecords(&stream, mode, capacity, &values)) return false;
    // Only live slots may hold references: the collector sees only those, and compaction
    // and enqueuing overwrite the others without releasing them.
    for (int32_t i = 0; i < capacity; ++i) {
        RValue& value = values[static_cast<size_t>(i)];
        if ((i < head || i >= tail) && Value_IsCountedKind(value.kind)) DsValue_Release(&value);
    }
    Clear();
    if (!Resize(capacity)) {
        // The vector does not drop references by itself, so they are released here.
        DsText_ReleaseAll(&values);
        return false;
    }
    // Clear has left proxy_ null, and the plain assignments below skip DsProxy_Ensure, so the
    // proxy is decided by scanning the values.
    if (DsText_AnyManaged(values)) proxy_ = new DS_GCProxy(DS_KIND_QUEUE, this, MarkEntries);
    // The references pass from the vector to the queue.
    for (int32_t i = 0; i < capacity; ++i) entries_[i] = values[static_cast<size_t>(i)];
    head_ = head;
    tail_ = tail;
    return true;
}

// ---- Table -------------------------------------------------------------------------------

DsIndexTable<CDS_Queue>& DsTables_Queues() {
    static DsIndexTable<CDS_Queue> table;
    return table;
}

CDS_Queue* DsQueue_Find(int32_t index) {
    return DsTables_Queues().Get(index);
}

int32_t DsQueue_Create() {
    return DsTables_Queues().Create();
}

int32_t DsTables_CountQueues(int32_t* highest, int32_t* length) {
    return DsTables_Queues().CountLive(highest, length);
}

void DsQueues_FreeAll() {
    DsTables_Queues().FreeAll();
}

void DsQueues_ResetForTest() {
    // Freeing keeps the table's length, so the reset has to follow to empty it.
    DsQueues_FreeAll();
    DsTables_Queues().Reset();
}
