#include "code/value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "code/array.h"
#include "platform/memory_manager.h"

// Memory-manager source tags of the code module's blocks.
static const char* const kTagCodeMain = "Files/Code/Code_Main";
static const char* const kTagVmExec = "Files/Code/VM_Exec";

// Bit 31 of CountedString::length: the text is constant and the record never frees it.
static constexpr uint32_t kConstantTextBit = 0x80000000u;

// A memory-manager copy of length bytes of text plus a terminating NUL; null when out of memory.
static char* Text_Copy(const char* text, size_t length) {
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, kTagVmExec, __LINE__, false));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Lengths and capacities are 31-bit: larger ones are clipped so the record's sign stays meaningful.
static int32_t Text_RecordLength(size_t length) {
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

void CountedString::Init(const char* source) {
    count = 1;
    text = nullptr;
    length = 0;
    capacity = 0;
    if (source == nullptr) return;
    const size_t bytes = std::strlen(source);
    text = Text_Copy(source, bytes);
    if (text == nullptr) return;
    length = Text_RecordLength(bytes);
    capacity = Text_RecordLength(bytes + 1);
}

// Gives a record (or a text block) back to the memory manager.
struct MemoryManagerFree {
    void operator()(void* block) const { MemoryManager::Free(block); }
};
using RecordHolder = std::unique_ptr<CountedString, MemoryManagerFree>;
using TextHolder = std::unique_ptr<char, MemoryManagerFree>;

// An uninitialised record from the memory manager's pools, or null when out of memory.
static CountedString* CountedString_Alloc() {
    void* block = MemoryManager::Alloc(sizeof(CountedString), kTagVmExec, __LINE__, false);
    return block != nullptr ? new (block) CountedString : nullptr;
}

// Short texts live in the record's own block, right behind the record: one allocation and
// one free per string instead of two. The block is asked for whole (a pool element's size),
// so the bytes past the text are the record's to append into.
static constexpr size_t kInlineBlockLimit = 256;

static char* InlineText(CountedString* record) {
    return reinterpret_cast<char*>(record + 1);
}

// True when the record's text lies in the record's own block (never freed on its own).
static bool CountedString_HasInlineText(const CountedString* record) {
    return record->text == reinterpret_cast<const char*>(record + 1);
}

// A new record (count 1) holding length bytes of text in its own block, or null when
// out of memory.
static CountedString* CountedString_CreateInline(const char* text, size_t length) {
    const size_t size = std::bit_ceil(sizeof(CountedString) + length + 1);
    void* block = MemoryManager::Alloc(size, kTagVmExec, __LINE__, false);
    if (block == nullptr) return nullptr;
    auto* record = new (block) CountedString;
    char* inlineText = InlineText(record);
    std::memcpy(inlineText, text, length);
    inlineText[length] = '\0';
    record->text = inlineText;
    record->count = 1;
    record->length = static_cast<int32_t>(length);
    record->capacity = static_cast<int32_t>(size - sizeof(CountedString));
    return record;
}

// A new record holding its own copy of text, or null when the record cannot be made.
static CountedString* CountedString_Create(const char* text) {
    if (text != nullptr) {
        const size_t length = std::strlen(text);
        if (length < kInlineBlockLimit - sizeof(CountedString))
            return CountedString_CreateInline(text, length);
    }
    // Held while the text is copied: the allocator's out-of-memory handler may throw.
    RecordHolder record(CountedString_Alloc());
    if (record != nullptr) record->Init(text);
    return record.release();
}

// Frees a record whose count reached 0: its text unless constant or in the record's block,
// then the record.
static void CountedString_Destroy(CountedString* record) {
    if (record->length >= 0 && record->text != nullptr && !CountedString_HasInlineText(record))
        MemoryManager::Free(const_cast<char*>(record->text));
    MemoryManager::Free(record);
}

// Drops one reference under the string lock (the collector thread releases strings too);
// the last one frees the text unless it is constant, then the record. Once the count is 0
// no one else can reach the record, so the frees happen outside the lock.
static void CountedString_Release(CountedString* record) {
    bool last = false;
    StringLock_Run([&] { last = --record->count == 0; });
    if (last) CountedString_Destroy(record);
}

void Value_Free(RValue* v) {
    switch (Value_Kind(v)) {
        case VALUE_STRING: {
            // Cleared first, so the release can end the function.
            CountedString* record = v->str;
            v->str = nullptr;
            if (record != nullptr) CountedString_Release(record);
            break;
        }
        case VALUE_ARRAY:
            // Arrays are freed only by the collector; the payload stays for its callers.
            if (v->arr != nullptr) {
                --v->arr->count;
                Array_SetOwner(v->arr);
            }
            break;
        case VALUE_PTR:
            if ((v->flags & VALUE_FLAG_OWNED) != 0 && v->ptr != nullptr) {
                std::unique_ptr<ValueOwnedObject> owned(static_cast<ValueOwnedObject*>(v->ptr));
                // A second release of the same value must not destroy the object again.
                v->ptr = nullptr;
            }
            break;
        default:
            break;
    }
}

void Value_TakeArrayReference(RefDynamicArrayOfRValue* array) {
    ++array->count;
    Array_SetOwner(array);
    GC_WriteBarrier(GCRoot_Top(), array);
}

void Value_TakeObjectReference(QBObjectBase* object) {
    GC_WriteBarrier(GCRoot_Top(), object);
}

void Value_InitString(RValue* v, const char* text) {
    v->str = CountedString_Create(text);
    v->kind = VALUE_STRING;
}

void Value_MakeString(RValue* v, const char* text) {
    CountedString* record = CountedString_Alloc();
    if (record != nullptr) {
        record->text = text;
        record->count = 1;
        record->length = 0;
        record->capacity = 0;  // constant text is never written
        if (text != nullptr) {
            const uint32_t bytes = static_cast<uint32_t>(Text_RecordLength(std::strlen(text)));
            record->length = static_cast<int32_t>(bytes | kConstantTextBit);
        }
    }
    v->str = record;
    v->kind = VALUE_STRING;
}

void Value_InitOwnedPtr(RValue* v, std::unique_ptr<ValueOwnedObject> object) {
    v->ptr = object.release();
    v->flags = VALUE_FLAG_OWNED;
    v->kind = VALUE_PTR;
}

// Stores a freshly made record in v, releasing the old content only afterwards, so the
// text or record it was made from may have belonged to v.
static void Value_ReplaceWithRecord(RValue* v, CountedString* record) {
    Value_Destroy(v);
    v->str = record;
    v->flags = 0;
    v->kind = VALUE_STRING;
}

void Value_SetString(RValue* v, const char* text) {
    Value_ReplaceWithRecord(v, CountedString_Create(text));
}

void Value_SetStringRecord(RValue* v, const CountedString* record) {
    CountedString* copy = record != nullptr ? CountedString_Create(record->text) : nullptr;
    Value_ReplaceWithRecord(v, copy);
}

char* String_AllocText(size_t length) {
    if (length > INT32_MAX) return nullptr;
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, kTagVmExec, __LINE__, false));
    if (text != nullptr) text[length] = '\0';
    return text;
}

bool Value_SetStringTakeText(RValue* v, char* text, int32_t length) {
    // Owned from here on, whatever happens: the allocator's out-of-memory handler may throw.
    TextHolder owned(text);
    if (length < 0) return false;
    CountedString* record = CountedString_Alloc();
    if (record == nullptr) return false;
    record->text = owned.release();
    record->count = 1;
    record->length = record->text != nullptr ? length : 0;
    record->capacity = record->text != nullptr ? Text_RecordLength(static_cast<size_t>(length) + 1) : 0;
    Value_ReplaceWithRecord(v, record);
    return true;
}

// True when text lies inside the record's own block, which growing would move or free.
static bool Text_LiesInRecord(const CountedString* record, size_t used, const char* text) {
    const size_t extent = std::max(static_cast<size_t>(record->capacity), used + 1);
    const auto start = reinterpret_cast<uintptr_t>(record->text);
    const auto at = reinterpret_cast<uintptr_t>(text);
    return at >= start && at - start < extent;
}

// Moves the record's text into a block of at least needed bytes, doubling so that a run of
// appends copies each byte a bounded number of times. False when memory runs out.
static bool CountedString_Grow(CountedString* record, size_t used, size_t needed) {
    if (needed <= static_cast<size_t>(record->capacity)) return true;
    size_t size = std::bit_ceil(std::max<size_t>(needed, 16));
    if (size > INT32_MAX) size = needed;
    char* grown = static_cast<char*>(MemoryManager::Alloc(size, kTagVmExec, __LINE__, false));
    if (grown == nullptr) return false;
    std::memcpy(grown, record->text, used);
    if (!CountedString_HasInlineText(record)) MemoryManager::Free(const_cast<char*>(record->text));
    record->text = grown;
    record->capacity = Text_RecordLength(size);
    return true;
}

bool Value_AppendTextInPlace(RValue* v, const char* text, size_t length) {
    if (Value_Kind(v) != VALUE_STRING || text == nullptr) return false;
    CountedString* record = v->str;
    // Count 1: no other value shares the record, so changing it is invisible; a constant
    // record's text is never written.
    if (record == nullptr || record->count != 1 || record->length < 0 || record->text == nullptr)
        return false;
    const size_t used = String_Length(record);
    if (used >= INT32_MAX || length >= static_cast<size_t>(INT32_MAX) - used) return false;
    if (Text_LiesInRecord(record, used, text)) return false;
    if (!CountedString_Grow(record, used, used + length + 1)) return false;
    char* block = const_cast<char*>(record->text);
    std::memcpy(block + used, text, length);
    block[used + length] = '\0';
    record->length = static_cast<int32_t>(used + length);
    v->flags = 0;
    v->kind = VALUE_STRING;  // as a new string would: marks go
    return true;
}

void* Code_Alloc(size_t size) {
    return MemoryManager::Alloc(size, kTagCodeMain, __LINE__, false);
}

void* Code_Realloc(void* block, size_t size) {
    return MemoryManager::Realloc(block, size, kTagCodeMain, __LINE__);
}

void Code_Free(void* block) {
    MemoryManager::Free(block);
}

char* Code_StrDup(const char* text) {
    if (text == nullptr) return nullptr;
    return Text_Copy(text, std::strlen(text));
}

char* String_Concat(const char* a, const char* b) {
    if (a == nullptr) return Code_StrDup(b);
    if (b == nullptr) return Code_StrDup(a);
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    char* joined =
        static_cast<char*>(MemoryManager::Alloc(lengthA + lengthB + 1, kTagVmExec, __LINE__, false));
    if (joined == nullptr) return nullptr;
    std::memcpy(joined, a, lengthA);
    std::memcpy(joined + lengthA, b, lengthB + 1);
    return joined;
}

size_t Text_BoundedLength(const char* text, size_t n) {
    if (text == nullptr) return 0;
    size_t index = 0;
    while (index < n && text[index] != '\0') ++index;
    return index;
}
