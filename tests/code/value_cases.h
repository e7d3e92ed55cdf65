// Shared pieces of the conversion tests: values of every kind written in one word each,
// a pool that releases the strings the cases made, the message of a raised script error,
// structs whose members are native methods, and the checks of tables of conversion cases.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "../script_error_support.h"
#include "code/array.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"

namespace valuecases {

inline RValue Kind(uint32_t kind, int64_t payload = 0) {
    RValue v{};
    v.i64 = payload;
    v.kind = kind;
    return v;
}
inline RValue Num(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
inline RValue Bool(double payload) {
    RValue v = Num(payload);
    v.kind = VALUE_BOOL;
    return v;
}
inline RValue I32(int32_t i) {
    RValue v{};
    v.i32 = i;
    v.kind = VALUE_INT32;
    return v;
}
inline RValue I64(int64_t i) {
    return Kind(VALUE_INT64, i);
}
// An instance reference: the id with the reference marker in the upper half.
inline RValue Ref(int32_t id) {
    return Kind(VALUE_REF, static_cast<int64_t>(0x7FF8000000000000ull | static_cast<uint32_t>(id)));
}
inline RValue Ptr(const void* p) {
    RValue v{};
    v.ptr = const_cast<void*>(p);
    v.kind = VALUE_PTR;
    return v;
}
inline RValue Undef() {
    return Kind(VALUE_UNDEFINED);
}
inline RValue Null() {
    return Kind(VALUE_NULL);
}
inline RValue Unset() {
    return Kind(VALUE_UNSET);
}
inline RValue Obj(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}
inline RValue Arr(RefDynamicArrayOfRValue* array) {
    RValue v{};
    v.arr = array;
    v.kind = VALUE_ARRAY;
    return v;
}
inline double NaN() {
    return std::numeric_limits<double>::quiet_NaN();
}
inline double Inf() {
    return std::numeric_limits<double>::infinity();
}

// Owns the strings made for a test's cases; the cases hold bit copies.
class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        for (RValue& v : held_) Value_Destroy(&v);
    }
    RValue Str(const char* text) {
        RValue v{};
        Value_InitString(&v, text);
        held_.push_back(v);
        return v;
    }
    // A string value without a record.
    static RValue NoRecord() { return Kind(VALUE_STRING); }

private:
    std::vector<RValue> held_;
};

// The message of the script error that f raises, or "(no error)".
template <class F>
std::string ErrorOf(F&& f) {
    return errortest::ErrorOf(std::forward<F>(f), "(no error)");
}

// Same real, NaN included, and zeros told apart by sign.
inline bool SameReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// One conversion case: the value, the expected result, and the error text ("" for none).
template <class T>
struct ConversionCase {
    const char* label;
    RValue value;
    T expected;
    const char* error;
};

// Runs convert on each case's value: the expected error, or no error and the expected
// result (reals compared with SameReal).
template <class T, class F>
void CheckConversions(F convert, const std::vector<ConversionCase<T>>& cases) {
    for (const ConversionCase<T>& c : cases) {
        T result{};
        const std::string error = ErrorOf([&] { result = convert(&c.value); });
        EXPECT_EQ(error, *c.error != '\0' ? c.error : "(no error)") << c.label;
        if (*c.error != '\0') continue;
        if constexpr (std::is_floating_point_v<T>) {
            EXPECT_TRUE(SameReal(result, c.expected)) << c.label << ": " << result;
        } else {
            EXPECT_EQ(result, c.expected) << c.label;
        }
    }
}

// A new registered struct with the standard struct hooks, as compiled code's structs have
// them: the script-object conversions see members only through the hooks.
inline QBObjectBase* NewStruct() {
    QBObjectBase* object = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    JS_SetOrdinaryHooks(object);
    return object;
}

// Gives object a member holding a method over handler (flags 6, as prototype methods have).
inline void AddMethod(QBObjectBase* object, const char* name, BuiltinHandler handler) {
    RValue method{};
    Method_Create(&method, handler, nullptr);
    object->AddValue(name, &method, 6);
    Value_Destroy(&method);
}

// A new array of the given values (references taken).
inline RefDynamicArrayOfRValue* NewArray(const std::vector<RValue>& values) {
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Grow(array, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        RValue* element = Array_GetElementPtr(array, static_cast<int32_t>(i));
        Value_Destroy(element);
        Value_Copy(element, &values[i]);
    }
    return array;
}

}  // namespace valuecases
