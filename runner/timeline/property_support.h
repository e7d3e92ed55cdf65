// Shared pieces of the sequence property accessors: the whole-property index marker, the
// index check of scalar properties, and values referring to engine objects.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"

// Accessor definitions: a getter fills result from self; a setter takes args[0] (the
// index of either is in the last argument).
#define GETTER(name) \
    void name(RValue* result, [[maybe_unused]] QBObjectBase* self, QBObjectBase*, int, RValue* args)
#define SETTER(name) void name(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args)

namespace seqprop {

constexpr int64_t kWhole = INT32_MIN;

inline int64_t IndexOf(const RValue* args, int32_t slot) {
    return args[slot].i64;
}
// False (with the error) when a scalar property was indexed.
inline bool Scalar(int64_t index) {
    if (index == kWhole) return true;
    Runtime_Error("trying to index a property which is not an array");
    return false;
}
inline void SetObject(RValue* out, QBObjectBase* object) {
    if (object == nullptr) {
        Value_SetReal(out, -1);
        return;
    }
    Value_Destroy(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}
// A struct value's object of the kind, else null.
inline QBObjectBase* ObjectOfKind(const RValue* v, int32_t kind) {
    if (Value_Kind(v) != VALUE_OBJECT || v->obj == nullptr || v->obj->objectKind != kind) return nullptr;
    return v->obj;
}
// Whole read: a new array of the objects; indexed read: one, the index checked.
template <class T>
void ObjectList(RValue* out, const std::vector<T*>& objects, int64_t index) {
    const auto n = static_cast<int32_t>(objects.size());
    if (index != kWhole) {
        if (index < 0 || index >= n) {
            Runtime_Error("trying to access index %d from an array with %d elements", static_cast<int32_t>(index), n);
            return;
        }
        SetObject(out, objects[static_cast<size_t>(index)]);
        return;
    }
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    if (n == 0 || !Array_Grow(array, n)) return;
    for (int32_t i = 0; i < n; ++i) {
        SetObject(Array_GetElementPtr(array, i), objects[static_cast<size_t>(i)]);
        GC_WriteBarrier(array, objects[static_cast<size_t>(i)]);
    }
}
// A whole array of reals.
inline void RealList(RValue* out, const float* values, int32_t n) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    if (!Array_Grow(array, n)) return;
    for (int32_t i = 0; i < n; ++i) Value_SetReal(Array_GetElementPtr(array, i), values[i]);
}
// The array behind a value, or null (not an array, or no array behind it).
inline RefDynamicArrayOfRValue* ArrayOf(const RValue* v) {
    return Value_Kind(v) == VALUE_ARRAY ? v->arr : nullptr;
}
inline float Float(const RValue* v) {
    return static_cast<float>(Value_GetReal(v));
}

}  // namespace seqprop
