#include "code/array.h"

#include <cstdint>
#include <memory>
#include <new>

#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/global_struct.h"
#include "code/property.h"
#include "code/script_error.h"

// Main thread only: compiled code and the interpreter set it around every call.
ArrayOwner g_ArrayCurrentOwner = 0;
static bool s_copyOnWrite = true;
static ArrayIndexError s_indexError;

static const char* const kTagCodeMain = "Files/Code/Code_Main";
static const char* const kOutOfBounds = "index out of bounds request %d maximum size is %d";
static const char* const kImmutable = "Unable to write to immutable array";

namespace {

// A value of this scope, released when the scope ends.
class ScopedValue {
public:
    ScopedValue() {
        value.i64 = 0;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
    }
    ~ScopedValue() { Value_Destroy(&value); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    RValue value;
};

}  // namespace

// The array value holds, or null when it is no array or an array value without array.
static RefDynamicArrayOfRValue* HeldArray(const RValue* value) {
    return Value_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// The holder given to the write barrier: the preferred one, else the global struct, so
// that a young array stored where no holder was named is still seen by the collector.
static QBObjectBase* BarrierHolder(QBObjectBase* preferred) {
    return preferred != nullptr ? preferred : GlobalStruct_Get();
}

static void FillIndexError(int32_t index, int32_t length) {
    s_indexError.pending = true;
    s_indexError.index = index;
    s_indexError.secondIndex = 0;
    s_indexError.length = length;
    s_indexError.secondLength = -1;
}

// The interpreter's failed access: the record is filled and the result is the number 0.
static bool FailAccess(RValue* result, int32_t index, int32_t length) {
    FillIndexError(index, length);
    Value_SetReal(result, 0.0);
    return false;
}

// Makes value an array value holding a new array (count 1) with the given owner. The new
// array is made before the old content is released, so a failure leaves value intact.
static RefDynamicArrayOfRValue* BecomeNewArray(RValue* value, ArrayOwner owner) {
    RefDynamicArrayOfRValue* array = Array_Create();
    array->owner = owner;
    Value_Destroy(value);
    value->arr = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    return array;
}

// Lengthens array so that index is inside it. False when index + 1 cannot be a length;
// running out of memory is a script error.
static bool GrowForIndex(RefDynamicArrayOfRValue* array, int32_t index) {
    if (index < array->length) return true;
    if (index == INT32_MAX) return false;
    if (!Array_Grow(array, index + 1)) Runtime_Error("Unable to grow array to %d elements", index + 1);
    return true;
}

// A new array (count 1, owner) holding copies of n values from source, references taken.
// It sits on the holder stack while filled: the copies' barrier names it as holder.
static RefDynamicArrayOfRValue* NewCopy(const RValue* source, int32_t n, ArrayOwner owner) {
    RefDynamicArrayOfRValue* copy = Array_Create();
    copy->owner = owner;
    if (n <= 0) return copy;
    if (!Array_Grow(copy, n)) Runtime_Error("Unable to grow array to %d elements", n);
    GCRootScope holder(copy);
    for (int32_t i = 0; i < n; ++i) Value_Copy(&copy->elements[i], &source[i]);
    return copy;
}

// The copy-on-write step of compiled-code writes: a shared array owned by another writer
// is replaced in value by a private copy owned by the current owner.
static void CopySharedForWrite(RValue* value) {
    RefDynamicArrayOfRValue* array = value->arr;
    if (!s_copyOnWrite || g_ArrayCurrentOwner == array->owner || array->count == 1) return;
    RefDynamicArrayOfRValue* copy = NewCopy(array->elements, array->length, g_ArrayCurrentOwner);
    --array->count;
    value->arr = copy;
    GC_WriteBarrier(BarrierHolder(GCRoot_Top()), copy);
}

// Releases every element and frees the block; the array is left empty.
static void ReleaseElements(RefDynamicArrayOfRValue* array) {
    RValue* elements = array->elements;
    const int32_t length = array->length;
    array->elements = nullptr;
    array->length = 0;
    for (int32_t i = 0; i < length; ++i) Value_Destroy(&elements[i]);
    MemoryManager::Free(elements);
}

// Steps shared by the element stores: lengthen, store through a property element or by
// assignment with the array as the barrier's holder. The array is writable already.
static void StoreElement(RefDynamicArrayOfRValue* array, const RValue* source, QBObjectBase* self,
                         int32_t index) {
    if (index < 0) {
        FillIndexError(index, array->length);
        return;
    }
    if (index >= array->length) {
        // a[i] = a[j]: the source may lie in the block that growing moves.
        const auto begin = reinterpret_cast<uintptr_t>(array->elements);
        const auto end = begin + sizeof(RValue) * static_cast<size_t>(array->length);
        const auto at = reinterpret_cast<uintptr_t>(source);
        const bool inside = array->elements != nullptr && at >= begin && at < end;
        const size_t offset = inside ? (at - begin) / sizeof(RValue) : 0;
        if (!GrowForIndex(array, index)) {
            FillIndexError(index, array->length);
            return;
        }
        if (inside) source = &array->elements[offset];
    }
    GCRootScope holder(array);
    Value_SetViaProperty(&array->elements[index], source, self, index);
}

// ---- The record --------------------------------------------------------------------------

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : QBObjectBase(0, VALUE_UNDEFINED) {
    objectKind = OBJECT_KIND_ARRAY;
}

void* RefDynamicArrayOfRValue::operator new(size_t size) {
    void* block = MemoryManager::Alloc(size, kTagCodeMain, __LINE__, false);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void RefDynamicArrayOfRValue::operator delete(void* block) noexcept {
    MemoryManager::Free(block);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
    ReleaseElements(this);
}

bool RefDynamicArrayOfRValue::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    for (int32_t i = 0; i < length; ++i) GC_MarkValue(&elements[i]);
    return true;
}

void RefDynamicArrayOfRValue::Free(bool keepMap) {
    ClearWeakRefs();
    FreeMembers(keepMap, nullptr);
    ReleaseElements(this);
    Object_Delete(this);
}

void RefDynamicArrayOfRValue::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    // String and array counts belong to the main thread: those elements are handed over;
    // what is left needs no release, so the destructor only frees the block.
    for (int32_t i = 0; i < length; ++i) {
        if (GCFreeBatch_MustDefer(&elements[i])) GCFreeBatch_DeferValue(batch, &elements[i], nullptr);
    }
    GCFreeBatch_AddArray(batch, this);
}

bool Array_GetCopyOnWrite() {
    return s_copyOnWrite;
}

void Array_SetCopyOnWrite(bool on) {
    s_copyOnWrite = on;
}

ArrayIndexError& Array_GetIndexError() {
    return s_indexError;
}

void Array_ClearIndexError() {
    s_indexError.pending = false;
}

RefDynamicArrayOfRValue* Array_Create() {
    std::unique_ptr<RefDynamicArrayOfRValue> array(new RefDynamicArrayOfRValue());
    array->count = 1;
    Object_Register(array.get(), OBJECT_KIND_ARRAY);
    return array.release();
}

RefDynamicArrayOfRValue* Array_CreateInValue(RValue* out) {
    RefDynamicArrayOfRValue* array = Array_Create();
    array->owner = Array_GetCurrentOwner();
    Value_Destroy(out);
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    return array;
}

RefDynamicArrayOfRValue* Array_Clone(RefDynamicArrayOfRValue* source, ArrayOwner owner, int32_t start,
                                     int32_t n) {
    if (source == nullptr) return nullptr;
    if (n == ARRAY_ALL_ELEMENTS) n = source->length;
    if (start < 0) start = 0;
    if (start > source->length) start = source->length;
    if (n > source->length - start) n = source->length - start;
    RefDynamicArrayOfRValue* copy = NewCopy(n > 0 ? &source->elements[start] : nullptr, n, owner);
    --source->count;
    return copy;
}

bool Array_Grow(RefDynamicArrayOfRValue* array, int32_t newLength) {
    if (newLength <= array->length) return newLength >= 0;
    if (newLength > kArrayMaxLength) return false;
    // The memory manager zero-fills growth: new elements read as the number 0. The first
    // block is a cleared allocation, which is what reallocating no block gives, without
    // the reallocation's look-up of the old block. (Cleared whole: a later growth that
    // stays within the block's pool element relies on the element's tail being zero.)
    const size_t bytes = sizeof(RValue) * static_cast<size_t>(newLength);
    void* grown = array->elements == nullptr ? MemoryManager::Alloc(bytes, kTagCodeMain, __LINE__, true)
                                             : Code_Realloc(array->elements, bytes);
    if (grown == nullptr) return false;
    array->elements = static_cast<RValue*>(grown);
    array->length = newLength;
    return true;
}

void Array_IncRef(RefDynamicArrayOfRValue* array) {
    ++array->count;
}

void Array_DecRef(RefDynamicArrayOfRValue* array) {
    --array->count;
}

RValue* Array_GetElementPtr(RefDynamicArrayOfRValue* array, int32_t index) {
    return &array->elements[index];
}

int32_t Array_GetLength(RefDynamicArrayOfRValue* array) {
    return array->length;
}

void Array_SetOwner(RefDynamicArrayOfRValue* array) {
    if (array->owner == 0) array->owner = g_ArrayCurrentOwner;
}

// ---- Compiled-code access ------------------------------------------------------------

RValue* Array_MakeWritable(RValue* value, int32_t index) {
    RefDynamicArrayOfRValue* array = HeldArray(value);
    // Refused before anything changes: no element address exists for a negative index.
    if (index < 0) Runtime_Error(kOutOfBounds, index, array != nullptr ? array->length : 0);
    if (array == nullptr) {
        array = BecomeNewArray(value, g_ArrayCurrentOwner);
        GC_WriteBarrier(BarrierHolder(GCRoot_Top()), array);
    } else {
        CopySharedForWrite(value);
        array = value->arr;
    }
    if ((array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) Runtime_Error(kImmutable);
    if (!GrowForIndex(array, index)) Runtime_Error(kOutOfBounds, index, array->length);
    return &array->elements[index];
}

RValue* Value_ArrayWritableRef(RValue* value, int32_t index) {
    RValue* element = Array_MakeWritable(value, index);
    GCRoot_Push(value->arr);
    return element;
}

RValue* Value_ArrayElementRef(RValue* value, int32_t index) {
    RefDynamicArrayOfRValue* array = HeldArray(value);
    if (array == nullptr) Runtime_Error("trying to index variable that is not an array");
    Array_SetOwner(array);
    if (index < 0 || index >= array->length) Runtime_Error(kOutOfBounds, index, array->length);
    return &array->elements[index];
}

RValue* Value_ArrayElementOrNull(RValue* value, int32_t index) {
    if (Value_Kind(value) == VALUE_UNSET) Runtime_Error("ARRAY argument is unset");
    RefDynamicArrayOfRValue* array = HeldArray(value);
    if (array == nullptr || index < 0 || index >= array->length) return nullptr;
    return &array->elements[index];
}

// ---- Interpreter access ----------------------------------------------------------------

// The read half of Array_AccessElement once the element exists: a property element is
// read through its getter, anything else copied.
static void ReadElement(RValue* result, RValue* element, QBObjectBase* self, int32_t index) {
    if (!Value_IsPropertyObject(element)) {
        Value_Assign(result, element);
        return;
    }
    Property_Get(element->obj, self, index, result);
    switch (Value_Kind(result)) {
        case VALUE_ARRAY:
            GC_WriteBarrier(GCRoot_Top(), result->arr);
            break;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            GC_WriteBarrier(GCRoot_Top(), result->obj);
            break;
        default:
            break;
    }
}

bool Array_AccessElement(RValue* result, RValue* value, QBObjectBase* self, int32_t index, bool write,
                         bool grow) {
    if (index == ARRAY_NO_INDEX) {
        if (RefDynamicArrayOfRValue* held = HeldArray(value)) Array_SetOwner(held);
        if (Value_IsPropertyObject(value)) {
            Property_Get(value->obj, self, index, result);
        } else {
            Value_Assign(result, value);
        }
        return true;
    }
    if (Value_Kind(value) != VALUE_ARRAY) {
        if (!write) {
            if (!Value_IsPropertyObject(value))
                Runtime_Error("trying to index a variable which is not an array");
            Property_Get(value->obj, self, index, result);
            return true;
        }
        GC_WriteBarrier(BarrierHolder(self), BecomeNewArray(value, 0));
    }
    RefDynamicArrayOfRValue* array = value->arr;
    if (array != nullptr) Array_SetOwner(array);
    if (index < 0 || array == nullptr) return FailAccess(result, index, array != nullptr ? array->length : 0);
    // Growing or nesting into an immutable array would change it: refused like any write.
    if (write && (array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) Runtime_Error(kImmutable);
    if (write && grow) {
        if (!GrowForIndex(array, index)) return FailAccess(result, index, array->length);
        if (s_copyOnWrite && g_ArrayCurrentOwner != array->owner) {
            array = Array_Clone(array, g_ArrayCurrentOwner, 0, ARRAY_ALL_ELEMENTS);
            value->arr = array;
            GC_WriteBarrier(BarrierHolder(self), array);
        }
    }
    if (index >= array->length) return FailAccess(result, index, array->length);
    RValue* element = &array->elements[index];
    if (!write) {
        ReadElement(result, element, self, index);
        return true;
    }
    // A nested write (a[i][j] = x) indexes this element next: it must be an array.
    if (HeldArray(element) == nullptr) GC_WriteBarrier(array, BecomeNewArray(element, 0));
    Value_Destroy(result);
    result->ptr = element;
    result->flags = 0;
    result->kind = VALUE_PTR;
    return true;
}

// ---- Stores ----------------------------------------------------------------------------

void Array_SetElement(RValue* target, const RValue* source, QBObjectBase* self, int32_t index) {
    const bool targetIsArray = Value_Kind(target) == VALUE_ARRAY;
    if ((!targetIsArray && index == ARRAY_NO_INDEX) || Value_IsPropertyObject(target)) {
        Value_SetViaProperty(target, source, self, index);
        return;
    }
    if (index == ARRAY_NO_INDEX) {
        RefDynamicArrayOfRValue* sourceArray = HeldArray(source);
        if (sourceArray != nullptr) Array_SetOwner(sourceArray);
        Value_Assign(target, source);
        return;
    }
    RefDynamicArrayOfRValue* array = HeldArray(target);
    if (index < 0) {
        FillIndexError(index, array != nullptr ? array->length : 0);
        return;
    }
    // a[0] = a with a not yet an array stores a's old value, not the array made here.
    ScopedValue snapshot;
    if (array == nullptr && source == target) {
        Value_Copy(&snapshot.value, source);
        source = &snapshot.value;
    }
    if (array == nullptr) {
        array = BecomeNewArray(target, 0);
        GC_WriteBarrier(BarrierHolder(GCRoot_Top()), array);
    } else {
        CopySharedForWrite(target);
        array = target->arr;
    }
    Array_SetOwner(array);
    if ((array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) Runtime_Error(kImmutable);
    StoreElement(array, source, self, index);
}

void Array_SetElementAt(RValue* arrayValue, const RValue* source, QBObjectBase* self, int32_t index) {
    RefDynamicArrayOfRValue* array = HeldArray(arrayValue);
    if (array == nullptr || source == arrayValue) {
        Array_SetElement(arrayValue, source, self, index);
        return;
    }
    if ((array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) Runtime_Error(kImmutable);
    StoreElement(array, source, self, index);
}

void Value_SetViaProperty(RValue* destination, const RValue* source, QBObjectBase* self, int32_t index) {
    if (Value_IsPropertyObject(destination)) {
        Property_Set(destination->obj, self, source, index);
        return;
    }
    if (destination != source) Value_Assign(destination, source);
}
