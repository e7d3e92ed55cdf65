// Marking: the gray stack, the mark bitmap and the marking operations of managed
// objects. The collector queues roots; each processed entry marks its object, which
// queues its children, until the stack is empty or the step's time is up.
#include <algorithm>
#include <cstddef>

#include "code/array.h"
#include "code/gc_state.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "code/weak_ref.h"
#include "platform/timing.h"

namespace {

// Gray entries processed between two readings of the clock.
constexpr size_t kClockCheckInterval = 32;
// Array elements queued by one gray entry.
constexpr int32_t kElementsPerSlice = 256;

void SetBit(uint32_t* bitmap, int32_t capacity, int32_t index) {
    if (index >= 0 && index < capacity) bitmap[index >> 5] |= 1u << (index & 31);
}

// MarkSelf of the object a member value refers to, for kinds object and accessor.
void MarkSelfOfValue(const RValue* value, uint32_t* bitmap, int32_t capacity) {
    const uint32_t kind = Value_Kind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj != nullptr)
        value->obj->MarkSelf(bitmap, capacity);
}

// Queues up to kElementsPerSlice elements of a marked array from first, and an entry for
// the rest. The array is read afresh each time: scripts may resize it between steps (a
// store into it runs the barrier, so nothing written meanwhile is missed). While slices
// are pending the array keeps its queued flag, so an explicit release finds the entries.
void QueueElements(GCState& s, RefDynamicArrayOfRValue* array, int32_t first) {
    const int32_t end = std::min(array->length, first + kElementsPerSlice);
    for (int32_t i = first; i < end; ++i) GC_MarkValue(&array->elements[i]);
    if (end < array->length) {
        array->flags |= OBJECT_FLAG_QUEUED;
        s.gray.push_back(GCGrayEntry{array, false, end});
    } else {
        array->flags &= ~OBJECT_FLAG_QUEUED;
    }
}

}  // namespace

// ---- Bitmap and gray stack ----------------------------------------------------------------

void GCMark_ResizeBitmap(bool clearAll) {
    GCState& s = GC_State();
    const size_t words = (static_cast<size_t>(GCObjectTable_Capacity()) + 31) / 32;
    if (clearAll) s.bitmap.assign(words, 0u);
    // Growth reads as zero words; a table never shrinks, but keep what is marked if it did.
    if (s.bitmap.size() < words) s.bitmap.resize(words, 0u);
}

int32_t GCMark_BitmapBits() {
    return static_cast<int32_t>(GC_State().bitmap.size() * 32);
}

void GCMark_SetBit(int32_t index) {
    GCState& s = GC_State();
    SetBit(s.bitmap.data(), GCMark_BitmapBits(), index);
}

bool GCMark_IsBitSet(int32_t index) {
    const GCState& s = GC_State();
    if (index < 0 || static_cast<size_t>(index) >= s.bitmap.size() * 32) return false;
    return (s.bitmap[static_cast<size_t>(index) >> 5] & (1u << (index & 31))) != 0;
}

void GCMark_ClearGrayStack() {
    GCState& s = GC_State();
    // Processed entries had their flag cleared and may name objects freed since.
    for (size_t i = s.grayPosition; i < s.gray.size(); ++i) {
        if (s.gray[i].object != nullptr) s.gray[i].object->flags &= ~OBJECT_FLAG_QUEUED;
    }
    s.gray.clear();
    s.grayPosition = 0;
}

void GCMark_Unqueue(QBObjectBase* object) {
    if ((object->flags & OBJECT_FLAG_QUEUED) == 0) return;
    GCState& s = GC_State();
    for (size_t i = s.grayPosition; i < s.gray.size(); ++i) {
        if (s.gray[i].object == object) s.gray[i].object = nullptr;
    }
    object->flags &= ~OBJECT_FLAG_QUEUED;
}

bool GCMark_Drain(bool force) {
    GCState& s = GC_State();
    size_t processed = 0;  // in entries; a slice of array elements counts as 32
    size_t sinceCheck = 0;
    while (s.grayPosition < s.gray.size()) {
        // Copied: marking pushes entries and may move the stack.
        const GCGrayEntry entry = s.gray[s.grayPosition];
        ++s.grayPosition;
        size_t cost = 1;
        if (entry.object != nullptr && entry.nextElement >= 0) {
            QueueElements(s, static_cast<RefDynamicArrayOfRValue*>(entry.object), entry.nextElement);
            cost = kClockCheckInterval;
        } else if (entry.object != nullptr && entry.object->objectKind == OBJECT_KIND_ARRAY) {
            // The array itself now; its elements a slice at a time through later entries.
            if (entry.force) s.forceFlag = true;
            const bool marked = entry.object->QBObjectBase::Mark(s.bitmap.data(), GCMark_BitmapBits());
            s.forceFlag = false;
            entry.object->flags &= ~OBJECT_FLAG_QUEUED;
            if (marked) QueueElements(s, static_cast<RefDynamicArrayOfRValue*>(entry.object), 0);
            cost = kClockCheckInterval;
        } else if (entry.object != nullptr) {
            if (entry.force) s.forceFlag = true;
            entry.object->Mark(s.bitmap.data(), GCMark_BitmapBits());
            s.forceFlag = false;
            entry.object->flags &= ~OBJECT_FLAG_QUEUED;
        }
        processed += cost;
        sinceCheck += cost;
        if (force || sinceCheck < kClockCheckInterval) continue;
        sinceCheck = 0;
        const int64_t now = Timing_Time();
        const bool owesQuota = processed < static_cast<size_t>(s.quota > 0 ? s.quota : 0);
        if (now > (owesQuota ? s.hardDeadline : s.deadline)) return s.grayPosition >= s.gray.size();
    }
    return true;
}

// ---- Queuing ------------------------------------------------------------------------------

void GC_MarkObject(QBObjectBase* object, bool force) {
    GCState& s = GC_State();
    if (object == nullptr || !s.inProgress) return;
    if ((object->flags & OBJECT_FLAG_QUEUED) != 0 || object->markCounter == s.counter) return;
    if (!force && object->generation > s.phaseGeneration) return;
    object->flags |= OBJECT_FLAG_QUEUED;
    s.gray.push_back(GCGrayEntry{object, force, -1});
}

void GC_MarkValue(const RValue* value) {
    if (value == nullptr) return;
    GC_MarkObject(Value_ReferencedObject(value), false);
}

// ---- Marking operations of every managed object ---------------------------------------------

bool QBObjectBase::Mark(uint32_t* bitmap, int32_t capacity) {
    GCState& s = GC_State();
    if (!s.forceFlag && generation > s.phaseGeneration) return false;
    s.forceFlag = false;
    if (markCounter == s.counter) return false;
    markCounter = s.counter;
    ++s.markedCount;
    // The disposed flag stays: a dispose method runs once per object, even when the
    // object was made reachable again.
    SetBit(bitmap, capacity, tableIndex);
    GC_MarkObject(prototype, false);
    if (members != nullptr) members->ForEach([](int32_t, RValue* cell) { GC_MarkValue(cell); });
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i) GC_MarkValue(&slots[i]);
    for (uint32_t i = 0; i < weakRefCount; ++i) GC_MarkObject(weakRefs[i], false);
    return true;
}

bool QBObjectBase::MarkSelf(uint32_t* bitmap, int32_t capacity) {
    GCState& s = GC_State();
    if (markCounter == s.counter) return false;
    markCounter = s.counter;
    SetBit(bitmap, capacity, tableIndex);
    return true;
}

void QBObjectBase::MarkChildren(uint32_t* bitmap, int32_t capacity) {
    if (prototype != nullptr) prototype->MarkSelf(bitmap, capacity);
    if (members != nullptr)
        members->ForEach(
            [bitmap, capacity](int32_t, RValue* cell) { MarkSelfOfValue(cell, bitmap, capacity); });
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i) MarkSelfOfValue(&slots[i], bitmap, capacity);
}
