// Script values: the tagged RValue, the counted string record behind string values,
// and the operations that create, copy, assign and release values. Every other part
// of the runtime handles values only through these, so their ownership rules are the
// rules of the whole system: strings and arrays are reference-counted (taken on copy,
// released before overwrite); objects are kept alive by the collector, which copies
// inform through its write barrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "code/gc.h"
#include "code/value_convert.h"

struct CountedString;
// The array record (code/array.h, which builds on this header).
struct RefDynamicArrayOfRValue;
// Take and drop one reference to an array (code/array.h); the count never frees it.
void Array_IncRef(RefDynamicArrayOfRValue* array);
void Array_DecRef(RefDynamicArrayOfRValue* array);

// Kind numbers (the low 24 bits of RValue::kind).
enum ValueKind : uint32_t {
    VALUE_NUMBER = 0,        // double
    VALUE_STRING = 1,        // CountedString*, null reads as the empty text
    VALUE_ARRAY = 2,         // RefDynamicArrayOfRValue*, or null
    VALUE_PTR = 3,           // raw pointer; owned with VALUE_FLAG_OWNED
    VALUE_VEC3 = 4,          // named only
    VALUE_UNDEFINED = 5,     // payload 0
    VALUE_OBJECT = 6,        // QBObjectBase*: struct, instance, method ...
    VALUE_INT32 = 7,         // low half of the payload
    VALUE_VEC4 = 8,          // named only
    VALUE_VEC44 = 9,         // named only
    VALUE_INT64 = 10,        // int64
    VALUE_ACCESSOR = 11,     // QBObjectBase*, kept alive like objects
    VALUE_NULL = 12,         // no payload
    VALUE_BOOL = 13,         // a double: 1.0 true, 0.0 false
    VALUE_ITERATOR = 14,     // named only
    VALUE_REF = 15,          // 32-bit handle in the low half
    VALUE_UNSET = 0xFFFFFF,  // never assigned; payload 0
};

// The kind lives in the low 24 bits; data structures keep marks in the upper 8.
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFF;
// Bit set of the counted kinds (string, array, object) indexed by the kind's low 5 bits.
constexpr uint32_t VALUE_COUNTED_KINDS = (1u << VALUE_STRING) | (1u << VALUE_ARRAY) | (1u << VALUE_OBJECT);

// Attribute bits of RValue::flags.
enum ValueFlag : uint32_t {
    VALUE_FLAG_ENUMERABLE = 0x1,
    VALUE_FLAG_CONFIGURABLE = 0x2,
    VALUE_FLAG_WRITABLE = 0x4,
    VALUE_FLAG_OWNED = 0x8,  // kind ptr: Value_Free destroys the pointed object
};

// One script value, copied by value. Plain data: all-zero bytes are the number 0.
struct RValue {
    union {
        double real;
        int32_t i32;
        int64_t i64;
        void* ptr;
        CountedString* str;
        RefDynamicArrayOfRValue* arr;
        QBObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "values are copied as 16 bytes by compiled code and element blocks");

// The string record shared by string values. Records live in the memory manager's pools.
struct CountedString {
    const char* text;  // NUL-terminated UTF-8, or null
    int32_t count;     // values sharing the record; 1 when made
    int32_t length;    // byte length; negative (bit 31) marks constant text never freed
    // Bytes known to be usable in the text block (NUL included); 0 when unknown. Lets a
    // sole owner append in place; never more than the block really holds.
    int32_t capacity;

    // Fills the record with its own copy of text (count 1); null text gives no text.
    void Init(const char* source);
};

// Base of the objects a ptr value can own: Value_Free destroys them through this.
class ValueOwnedObject {
public:
    virtual ~ValueOwnedObject() = default;
};

// ---- Kind tests -------------------------------------------------------------------

// The kind number of v, marks removed.
inline uint32_t Value_Kind(const RValue* v) {
    return v->kind & VALUE_KIND_MASK;
}
// True when a value of this kind word holds a reference that must be released.
// The unset kind's low five bits are 31, outside the set, so it is never counted.
inline bool Value_IsCountedKind(uint32_t kind) {
    return ((1u << (kind & 31)) & VALUE_COUNTED_KINDS) != 0;
}

// ---- Release and reference taking ---------------------------------------------------

// Releases what v holds: a string reference (payload then null), an array reference,
// or, for a ptr with VALUE_FLAG_OWNED, the pointed object. Other kinds: nothing.
void Value_Free(RValue* v);
// Slow halves of taking a reference: arrays (count, owner, barrier) and objects (barrier).
void Value_TakeArrayReference(RefDynamicArrayOfRValue* array);
void Value_TakeObjectReference(QBObjectBase* object);

// Stores src's payload in dst and takes the reference of a counted kind. dst's kind and
// flags are the caller's business.
inline void Value_CopyCounted(RValue* dst, const RValue* src) {
    dst->i64 = src->i64;
    switch (src->kind & VALUE_KIND_MASK) {
        case VALUE_STRING:
            if (src->str != nullptr) ++src->str->count;
            break;
        case VALUE_ARRAY:
            if (src->arr != nullptr) Value_TakeArrayReference(src->arr);
            break;
        case VALUE_OBJECT:
            if (src->obj != nullptr) Value_TakeObjectReference(src->obj);
            break;
        default:
            break;
    }
}

// The destructor of every value: releases it when its kind is counted. Owned ptr
// values are never destroyed here (only a direct Value_Free does that).
inline void Value_Destroy(RValue* v) {
    if (Value_IsCountedKind(v->kind)) Value_Free(v);
}
// Value_Destroy for compiled code's locals.
inline void Value_DestroyLocal(RValue* v) {
    Value_Destroy(v);
}

// ---- Fresh storage, nothing released ---------------------------------------------------

// Undefined, flags 0.
inline void Value_InitUndefined(RValue* v) {
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}
// Releases what v holds, then leaves it undefined (a built-in's result with nothing to give).
inline void Value_SetUndefined(RValue* v) {
    Value_Destroy(v);
    Value_InitUndefined(v);
}
// Moves what from holds into to, leaving from undefined: what copying it and releasing the
// original would leave, without touching a reference count.
inline void Value_MoveInto(RValue* to, RValue* from) {
    *to = *from;
    Value_InitUndefined(from);
}

// ---- Initialisers: fresh storage, nothing released, flags untouched --------------------

// Unset: the state of a variable never assigned.
inline void Value_InitUnset(RValue* v) {
    v->i64 = 0;
    v->kind = VALUE_UNSET;
}
// A number.
inline void Value_InitReal(RValue* v, double d) {
    v->real = d;
    v->kind = VALUE_NUMBER;
}
// A number holding the 32-bit integer.
inline void Value_InitInt(RValue* v, int32_t i) {
    v->real = static_cast<double>(i);
    v->kind = VALUE_NUMBER;
}
// An int32 (payload sign-extended so the whole word is defined).
inline void Value_InitInt32(RValue* v, int32_t i) {
    v->i64 = i;
    v->kind = VALUE_INT32;
}
// An int64.
inline void Value_InitInt64(RValue* v, int64_t i) {
    v->i64 = i;
    v->kind = VALUE_INT64;
}
// A bool: 1.0 for true, 0.0 for false.
inline void Value_InitBool(RValue* v, bool b) {
    v->real = b ? 1.0 : 0.0;
    v->kind = VALUE_BOOL;
}
// A string with a new record holding its own copy of text (null text: a record without text).
void Value_InitString(RValue* v, const char* text);
// A string whose constant record points at text in place (string literals): the text is
// never copied or freed. A record that cannot be allocated leaves a null payload.
void Value_MakeString(RValue* v, const char* text);
// A ptr value that owns object (flags become VALUE_FLAG_OWNED).
void Value_InitOwnedPtr(RValue* v, std::unique_ptr<ValueOwnedObject> object);

// ---- Setters: release the old content first ----------------------------------------

// A number.
inline void Value_SetReal(RValue* v, double d) {
    Value_Destroy(v);
    Value_InitReal(v, d);
}
// A number holding the 32-bit integer.
inline void Value_SetInt(RValue* v, int32_t i) {
    Value_Destroy(v);
    Value_InitInt(v, i);
}
// An int64.
inline void Value_SetInt64(RValue* v, int64_t i) {
    Value_Destroy(v);
    Value_InitInt64(v, i);
}
// A bool: 1.0 when b is non-zero, else 0.0.
inline void Value_SetBool(RValue* v, int64_t b) {
    Value_Destroy(v);
    Value_InitBool(v, b != 0);
}
// A string with a new record copying text; flags become 0. text may lie in v's own string.
void Value_SetString(RValue* v, const char* text);
// A string with a new record copying the given record's text; flags become 0. The copy
// owns its own text, so releasing it never touches the source record. Null gives a
// string without record.
void Value_SetStringRecord(RValue* v, const CountedString* record);

// A memory-manager text block for a string of length bytes, its NUL already written at
// text[length], to be filled in place and handed to Value_SetStringTakeText. Null when
// memory runs out or length does not fit a record (31 bits).
char* String_AllocText(size_t length);
// A string (flags 0) whose new record takes over text: a memory-manager block of at least
// length + 1 bytes whose first NUL is text[length]. The old content is released afterwards,
// so text may have been built from v's own. False when length is negative or the record
// cannot be made: text is then freed and v left as it was.
bool Value_SetStringTakeText(RValue* v, char* text, int32_t length);
// Appends length bytes of text to the string value v in place when v is the only holder of
// a record owning its text, growing the block geometrically; flags become 0. False, with v
// unchanged, when it cannot (shared or constant record, no text, text lying in v's own
// block, out of memory): the caller then builds a new string.
bool Value_AppendTextInPlace(RValue* v, const char* text, size_t length);

// The byte length of a record's text from its length field (0 for a null record or text).
inline size_t String_Length(const CountedString* record) {
    if (record == nullptr || record->text == nullptr) return 0;
    const int32_t length = record->length & 0x7FFFFFFF;
    // The clipped length of a text past 31 bits says nothing: measure it.
    return length == 0x7FFFFFFF ? std::strlen(record->text) : static_cast<size_t>(length);
}

// ---- Copies ---------------------------------------------------------------------

// Copy-constructs dst (fresh storage) from src: kind, flags, payload, reference taken.
inline void Value_Copy(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (Value_IsCountedKind(src->kind)) {
        Value_CopyCounted(dst, src);
    } else {
        dst->i64 = src->i64;
    }
}
// Same as Value_Copy.
inline void Value_CopyInto(RValue* dst, const RValue* src) {
    Value_Copy(dst, src);
}

// Releases dst, then copy-constructs it from src. Only for values that cannot alias.
inline void Value_Set(RValue* dst, const RValue* src) {
    Value_Destroy(dst);
    Value_Copy(dst, src);
}

// Assignment: dst becomes a copy of src, releasing what dst held. Safe when src lies
// inside what dst holds (an element of dst's array) and when both are the same value.
inline void Value_Assign(RValue* dst, const RValue* src) {
    if (dst == src) return;
    const RValue snapshot = *src;
    // Holding an extra count while dst is released keeps a shared array from reading as
    // unshared in between (dst may hold the same array, or the array src lies in).
    RefDynamicArrayOfRValue* const pinned =
        (snapshot.kind & VALUE_KIND_MASK) == VALUE_ARRAY ? snapshot.arr : nullptr;
    if (pinned != nullptr) Array_IncRef(pinned);
    Value_Destroy(dst);
    if (pinned != nullptr) Array_DecRef(pinned);
    dst->kind = snapshot.kind;
    dst->flags = snapshot.flags;
    if (Value_IsCountedKind(snapshot.kind)) {
        Value_CopyCounted(dst, &snapshot);
    } else {
        dst->i64 = snapshot.i64;
    }
}

// A local value that starts unset and is released at the end of its scope, also
// when a script error passes through.
struct LocalValue {
    RValue value{};
    LocalValue() { Value_InitUnset(&value); }
    ~LocalValue() { Value_Destroy(&value); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
};

// ---- Reading as numbers ------------------------------------------------------------

// The value as a double (conversion errors are script errors).
inline double Value_AsReal(const RValue* v) {
    return (v->kind & VALUE_KIND_MASK) == VALUE_NUMBER ? v->real : Value_GetReal(v);
}
// The value as a truth value.
inline bool Value_AsBool(const RValue* v) {
    // Numbers and bools are the common case: above 0.5 is true (NaN is not).
    const uint32_t kind = v->kind & VALUE_KIND_MASK;
    if (kind == VALUE_NUMBER || kind == VALUE_BOOL) return v->real > 0.5;
    return Value_GetBool(v);
}
// The value as a 32-bit integer.
inline int32_t Value_AsInt32(const RValue* v) {
    return Value_GetInt32(v);
}
// The value as a 64-bit integer.
inline int64_t Value_AsInt64(const RValue* v) {
    return Value_GetInt64(v);
}

// ---- Text and memory of the code module (also offered to native extensions) ----------

// A memory-manager block of size bytes, not cleared.
void* Code_Alloc(size_t size);
// Resizes a memory-manager block; growth reads as zero bytes.
void* Code_Realloc(void* block, size_t size);
// Gives a memory-manager block back (null is ignored).
void Code_Free(void* block);
// A memory-manager copy of text, NUL included; null gives null.
char* Code_StrDup(const char* text);
// A new memory-manager block holding a followed by b; one null gives a copy of the
// other, both null give null.
char* String_Concat(const char* a, const char* b);
// The index of the first NUL within n bytes of text, else n (0 for null text).
size_t Text_BoundedLength(const char* text, size_t n);
