#include "code/value_serialise.h"

#include <unordered_set>
#include <vector>

#include "buffer/buffer.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"

// One byte per variable id from 100000 upward: 1 marks a global variable. Main thread.
static std::vector<uint8_t> s_globalFlags;
static constexpr int32_t kFirstVariableId = 100000;
static constexpr int32_t kInitialGlobalFlags = 10000;
// The fewest bytes one saved value takes (its kind word): bounds every length read.
static constexpr int64_t kMinSavedValueBytes = 4;

namespace {

// Values owned by this scope; whatever is still held at the end is released.
class ValueList {
public:
    explicit ValueList(size_t n) : values_(n) {
        for (RValue& v : values_) Undefine(&v);
    }
    ~ValueList() {
        for (RValue& v : values_) Value_Destroy(&v);
    }
    ValueList(const ValueList&) = delete;
    ValueList& operator=(const ValueList&) = delete;

    RValue* at(size_t i) { return &values_[i]; }
    // Hands value i over to the caller (bit copy) and forgets it.
    RValue Take(size_t i) {
        RValue taken = values_[i];
        Undefine(&values_[i]);
        return taken;
    }
    static void Undefine(RValue* v) {
        v->i64 = 0;
        v->flags = 0;
        v->kind = VALUE_UNDEFINED;
    }

private:
    std::vector<RValue> values_;
};

}  // namespace

// ---- Typed access through the buffer ------------------------------------------------------

static bool WriteReal(IBuffer* buffer, int32_t type, double real) {
    RValue v;
    v.flags = 0;
    Value_InitReal(&v, real);
    return buffer->Write(type, &v) == BUFFER_OK;
}

static bool WriteInt32(IBuffer* buffer, int32_t i) {
    return WriteReal(buffer, BUFFER_S32, i);
}

static bool WriteUint64(IBuffer* buffer, int64_t bits) {
    RValue v;
    v.flags = 0;
    Value_InitInt64(&v, bits);
    return buffer->Write(BUFFER_U64, &v) == BUFFER_OK;
}

// Reads one fixed-width item into a scratch value; false when the buffer has no more.
static bool ReadItem(IBuffer* buffer, int32_t type, RValue* out) {
    out->flags = 0;
    Value_InitReal(out, 0.0);
    return buffer->Read(type, out) == BUFFER_OK;
}

static bool ReadInt32(IBuffer* buffer, int32_t* out) {
    RValue v;
    if (!ReadItem(buffer, BUFFER_S32, &v)) return false;
    *out = Value_AsInt32(&v);
    return true;
}

// A length read from the buffer is plausible only when that many saved values could
// still follow: this keeps a damaged file from asking for a huge block.
static bool LengthFits(const IBuffer* buffer, int32_t length) {
    if (length < 0) return false;
    const int64_t remaining = static_cast<int64_t>(buffer->size) - buffer->position;
    return static_cast<int64_t>(length) * kMinSavedValueBytes <= remaining;
}

// ---- The saved form --------------------------------------------------------------------------

// Writes the kind word and the payload of value; an array writes only the given length
// (its elements follow as values of their own).
static bool WriteHead(IBuffer* buffer, const RValue* value, int32_t arrayLength) {
    if (!WriteReal(buffer, BUFFER_U32, value->kind)) return false;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return WriteReal(buffer, BUFFER_F64, value->real);
        case VALUE_STRING: {
            const CountedString* record = value->str;
            return buffer->WriteString(record != nullptr ? record->text : nullptr) == BUFFER_OK;
        }
        case VALUE_ARRAY:
            return WriteInt32(buffer, arrayLength);
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            return WriteUint64(buffer, value->i64);
        case VALUE_INT32:
            return WriteInt32(buffer, value->i32);
        default:
            return true;
    }
}

bool Value_Serialise(const RValue* value, IBuffer* buffer) {
    // Arrays nest to any depth, so the walk keeps its own stack instead of recursing.
    struct Frame {
        const RefDynamicArrayOfRValue* array;
        int32_t next;
    };
    std::vector<Frame> path;
    std::unordered_set<const RefDynamicArrayOfRValue*> onPath;
    const RValue* current = value;
    for (;;) {
        const RefDynamicArrayOfRValue* array = Value_Kind(current) == VALUE_ARRAY ? current->arr : nullptr;
        // An array inside itself would never end: it is written empty where it repeats.
        if (array != nullptr && onPath.count(array) != 0) array = nullptr;
        const int32_t length = array != nullptr ? array->length : 0;
        if (!WriteHead(buffer, current, length)) return false;
        if (length > 0) {
            path.push_back(Frame{array, 0});
            onPath.insert(array);
        }
        while (!path.empty() && path.back().next >= path.back().array->length) {
            onPath.erase(path.back().array);
            path.pop_back();
        }
        if (path.empty()) return true;
        current = &path.back().array->elements[path.back().next++];
    }
}

// Reads one saved value into slot (which holds nothing that needs releasing). A new
// array is given its length, zero-filled, and returned in made for its elements.
static bool ReadOne(IBuffer* buffer, RValue* slot, RefDynamicArrayOfRValue** made) {
    *made = nullptr;
    int32_t word = 0;
    if (!ReadInt32(buffer, &word)) return false;
    const auto kindWord = static_cast<uint32_t>(word);
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = kindWord;
    RValue item;
    switch (kindWord & VALUE_KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            if (!ReadItem(buffer, BUFFER_F64, &item)) return false;
            slot->real = item.real;
            return true;
        case VALUE_STRING:
            if (!ReadItem(buffer, BUFFER_STRING, &item)) return false;
            if (Value_Kind(&item) != VALUE_STRING) return false;
            slot->str = item.str;  // the record moves into the slot
            return true;
        case VALUE_ARRAY: {
            int32_t length = 0;
            if (!ReadInt32(buffer, &length) || !LengthFits(buffer, length)) return false;
            RefDynamicArrayOfRValue* array = Array_Create();
            slot->arr = array;  // held from here on, so a failure below releases it
            if (!Array_Grow(array, length)) return false;
            *made = array;
            return true;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            if (!ReadItem(buffer, BUFFER_U64, &item)) return false;
            slot->i64 = item.i64;
            return true;
        case VALUE_INT32: {
            int32_t i = 0;
            if (!ReadInt32(buffer, &i)) return false;
            slot->i32 = i;
            return true;
        }
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            // The object itself is not in the saved form: the value comes back undefined.
            slot->kind = VALUE_UNDEFINED;
            return true;
        default:
            return true;
    }
}

bool Value_Deserialise(RValue* value, IBuffer* buffer) {
    struct Frame {
        RefDynamicArrayOfRValue* array;
        int32_t next;
    };
    std::vector<Frame> path;
    ValueList root(1);
    RValue* slot = root.at(0);
    RefDynamicArrayOfRValue* parent = nullptr;
    for (;;) {
        RefDynamicArrayOfRValue* made = nullptr;
        if (!ReadOne(buffer, slot, &made)) {
            Value_Destroy(value);
            ValueList::Undefine(value);
            return false;
        }
        if (made != nullptr) {
            if (parent != nullptr) GC_WriteBarrier(parent, made);
            if (made->length > 0) path.push_back(Frame{made, 0});
        }
        while (!path.empty() && path.back().next >= path.back().array->length) path.pop_back();
        if (path.empty()) break;
        parent = path.back().array;
        slot = &parent->elements[path.back().next++];
    }
    Value_Destroy(value);
    *value = root.Take(0);
    if (Value_Kind(value) == VALUE_ARRAY) GC_WriteBarrier(GCRoot_Top(), value->arr);
    return true;
}

// ---- Globals section ----------------------------------------------------------------------

// The number of global variables of the running game that the global struct can hold.
static uint32_t GlobalCount(const QBObjectBase* global) {
    if (global == nullptr || global->slots == nullptr) return 0;
    const uint32_t count = GlobalStruct_GetGlobalCount();
    return count < global->slotCount ? count : global->slotCount;
}

bool Globals_WriteToBuffer(IBuffer* buffer) {
    QBObjectBase* global = GlobalStruct_Get();
    const uint32_t count = GlobalCount(global);
    if (!WriteInt32(buffer, static_cast<int32_t>(count))) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Value_Serialise(&global->slots[i], buffer)) return false;
    }
    if (!WriteInt32(buffer, static_cast<int32_t>(s_globalFlags.size()))) return false;
    for (uint8_t flag : s_globalFlags) {
        if (!WriteInt32(buffer, flag)) return false;
    }
    return true;
}

bool Globals_ReadFromBuffer(IBuffer* buffer) {
    int32_t count = 0;
    if (!ReadInt32(buffer, &count)) return false;
    QBObjectBase* global = GlobalStruct_Get();
    const uint32_t expected = GlobalCount(global);
    if (count < 0 || static_cast<uint32_t>(count) != expected) {
        Runtime_Error("Save game format has changed");
        return false;
    }
    // Everything is read before anything is replaced, so a damaged section changes nothing.
    ValueList values(expected);
    for (uint32_t i = 0; i < expected; ++i) {
        if (!Value_Deserialise(values.at(i), buffer)) return false;
    }
    int32_t flagCount = 0;
    if (!ReadInt32(buffer, &flagCount) || !LengthFits(buffer, flagCount)) return false;
    std::vector<uint8_t> flags(static_cast<size_t>(flagCount));
    for (uint8_t& flag : flags) {
        RValue entry;
        if (!ReadItem(buffer, BUFFER_S32, &entry)) return false;
        flag = Value_AsReal(&entry) > 0.5 ? 1 : 0;
    }
    for (uint32_t i = 0; i < expected; ++i) {
        RValue* slot = &global->slots[i];
        Value_Destroy(slot);
        *slot = values.Take(i);
        if (Value_Kind(slot) == VALUE_ARRAY) GC_WriteBarrier(global, slot->arr);
    }
    s_globalFlags = std::move(flags);
    return true;
}

// ---- Global flag table -----------------------------------------------------------------------

void Variable_Global_Init() {
    s_globalFlags.assign(kInitialGlobalFlags, 0);
}

bool Variable_IsGlobalId(int32_t id) {
    if (id < kFirstVariableId) return false;
    const auto entry = static_cast<size_t>(id - kFirstVariableId);
    return entry < s_globalFlags.size() && s_globalFlags[entry] != 0;
}

int32_t Variable_GetGlobalFlagCount() {
    return static_cast<int32_t>(s_globalFlags.size());
}
