// Shared pieces of the data-structure tests: a fixture with the data-structure built-ins
// registered, empty index tables and a clean error state, and small value helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "code/internal_call_support.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_ds.h"
#include "function/function_registry.h"
#include "script/script.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace dstest {

using inttest::Args;
using inttest::ErrorOf;

// A value that releases itself.
struct Held {
    RValue v{};
    Held() { v.kind = VALUE_UNDEFINED; }
    ~Held() { Value_Destroy(&v); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

inline RValue Num(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// A string value owned by the returned holder.
struct Text : Held {
    explicit Text(const char* text) { Value_InitString(&v, text); }
};

// The text of a string value ("<kind n>" for anything else).
inline std::string TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING) return "<kind " + std::to_string(Value_Kind(&v)) + ">";
    return v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
}

// Calls the built-in called name; the result goes to result.
inline void Call(const char* name, Held& result, Args& args) {
    inttest::Call(name, &result.v, nullptr, nullptr, args);
}
// The real result of name(args); NaN when it is not a number or bool.
inline double CallReal(const char* name, Args& args) {
    Held result;
    Call(name, result, args);
    const uint32_t kind = Value_Kind(&result.v);
    return kind == VALUE_NUMBER || kind == VALUE_BOOL ? result.v.real : std::nan("");
}
// A new list or map through the built-ins: its index.
inline int32_t NewList() {
    Args none;
    return static_cast<int32_t>(CallReal("ds_list_create", none));
}
inline int32_t NewMap() {
    Args none;
    return static_cast<int32_t>(CallReal("ds_map_create", none));
}

// A fresh built-in table with the data-structure group, empty index tables, the default
// precision and a clean error state.
class DsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        DataStructures_Register();
        Script_Clear();
        Error_ResetStateForTest();
        DsTables_ResetForTest();
    }
    void TearDown() override {
        DsTables_ResetForTest();
        Error_ResetStateForTest();
        Script_Clear();
        Function_Clear();
    }
};

}  // namespace dstest
