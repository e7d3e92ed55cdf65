// Shared pieces of the math, array and comparison tests: a fixture with the math group
// registered and a clean error state, values that release themselves, arrays written in one
// line, their text, and native methods for the higher-order built-ins.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/internal_call_support.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_text.h"
#include "function/function_array.h"
#include "function/function_math.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace arrtest {

using inttest::Args;
using inttest::ErrorOf;

// Values made by a test, released when the test's pool goes.
class Pool {
public:
    Pool() = default;
    ~Pool() {
        for (RValue& v : held_) Value_Destroy(&v);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    // Keeps v (its reference passes to the pool) and returns a borrowed copy of it.
    RValue Keep(RValue v) {
        held_.push_back(v);
        return v;
    }

private:
    std::vector<RValue> held_;
};

inline RValue Num(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
inline RValue Undefined() {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}
inline RValue BoolValue(bool b) {
    RValue v{};
    Value_InitBool(&v, b);
    return v;
}
// A string value (kept by the pool).
inline RValue Str(Pool& pool, const char* text) {
    RValue v{};
    Value_InitString(&v, text);
    return pool.Keep(v);
}
// An array value holding counted copies of items (kept by the pool).
inline RValue ArrayOf(Pool& pool, std::initializer_list<RValue> items) {
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.arr = Array_Create();
    EXPECT_TRUE(Array_Grow(v.arr, static_cast<int32_t>(items.size())));
    int32_t i = 0;
    for (const RValue& item : items) Value_Copy(&v.arr->elements[i++], &item);
    return pool.Keep(v);
}
// An array value of numbers (kept by the pool).
inline RValue Numbers(Pool& pool, std::initializer_list<double> numbers) {
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.arr = Array_Create();
    EXPECT_TRUE(Array_Grow(v.arr, static_cast<int32_t>(numbers.size())));
    int32_t i = 0;
    for (double d : numbers) Value_InitReal(&v.arr->elements[i++], d);
    return pool.Keep(v);
}
// A method value over a native handler (kept by the pool).
inline RValue NativeMethod(Pool& pool, BuiltinHandler handler) {
    RValue v = Undefined();
    Method_Create(&v, handler, nullptr);
    return pool.Keep(v);
}

// The value's text as the string built-in shows it ("[ 1,2,3 ]" for an array).
inline std::string Text(const RValue& v) {
    TextBuffer buffer;
    TextBuffer_AppendValue(&buffer, &v);
    std::string text = buffer.text != nullptr ? buffer.text : "";
    TextBuffer_Free(&buffer);
    return text;
}

// A result slot that releases itself.
struct Result {
    RValue v{};
    Result() { v.kind = VALUE_UNDEFINED; }
    ~Result() { Value_Destroy(&v); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

// Calls the built-in called name with no self or other.
inline void Call(const char* name, Result& result, Args& args) {
    inttest::Call(name, &result.v, nullptr, nullptr, args);
}
// The text of the result of name(args).
inline std::string CallText(const char* name, Args& args) {
    Result result;
    Call(name, result, args);
    return Text(result.v);
}
// The real result of name(args) (NaN when the result is not a number or bool).
inline double CallReal(const char* name, Args& args) {
    Result result;
    Call(name, result, args);
    const uint32_t kind = Value_Kind(&result.v);
    return kind == VALUE_NUMBER || kind == VALUE_BOOL ? result.v.real
                                                      : std::numeric_limits<double>::quiet_NaN();
}

// A fresh built-in table with the math group, an empty script table, the default epsilon and
// a clean error state.
class BuiltinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        MathFunctions_Register();
        ArrayFunctions_Register();
        Script_Clear();
        Error_ResetStateForTest();
        Array_ClearIndexError();
        MathEpsilon = 1e-05;
        savedOwner_ = Array_GetCurrentOwner();
    }
    void TearDown() override {
        Array_SetCurrentOwner(savedOwner_);
        MathEpsilon = 1e-05;
        RandomSeedReadOnly = false;
        Error_ResetStateForTest();
        Script_Clear();
        Function_Clear();
    }
    // The text of the result of name(reals...).
    template <typename... T>
    static std::string Do(const char* name, T... reals) {
        Args args;
        (args.Real(reals), ...);
        return CallText(name, args);
    }
    ArrayOwner savedOwner_ = 0;
};

}  // namespace arrtest
