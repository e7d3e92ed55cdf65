// Shared pieces of the internal-function and script-exception tests: calling a built-in
// by its table id as compiled code does, argument lists and values that release
// themselves, the message of a raised script error, and a fixture with a fresh built-in
// table, script table and exception state.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/argument_check.h"
#include "code/internal_functions.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace inttest {

// An argument list whose values are released at the end of the scope.
class Args {
public:
    Args() = default;
    ~Args() {
        for (RValue& v : values_) Value_Destroy(&v);
    }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    Args& Real(double d) {
        RValue v{};
        Value_InitReal(&v, d);
        return Push(v);
    }
    Args& Int64(int64_t i) {
        RValue v{};
        Value_InitInt64(&v, i);
        return Push(v);
    }
    Args& Bool(bool b) {
        RValue v{};
        Value_InitBool(&v, b);
        return Push(v);
    }
    Args& Text(const char* text) {
        RValue v{};
        v.flags = 0;
        Value_InitString(&v, text);
        return Push(v);
    }
    Args& Unset() {
        RValue v{};
        Value_InitUnset(&v);
        return Push(v);
    }
    Args& Undefined() {
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        return Push(v);
    }
    Args& Object(QBObjectBase* object) {
        RValue v{};
        v.obj = object;
        v.kind = VALUE_OBJECT;
        return Push(v);
    }
    // A counted copy of value.
    Args& Value(const RValue& value) {
        RValue v{};
        Value_Copy(&v, &value);
        return Push(v);
    }

    int Count() const { return static_cast<int>(values_.size()); }
    RValue* Data() { return values_.empty() ? nullptr : values_.data(); }
    RValue& operator[](size_t i) { return values_[i]; }

private:
    Args& Push(const RValue& v) {
        values_.push_back(v);
        return *this;
    }
    std::vector<RValue> values_;
};

// A value that releases itself.
struct Local {
    RValue v{};
    Local() { Value_InitUnset(&v); }
    explicit Local(double d) { Value_InitReal(&v, d); }
    explicit Local(const char* text) {
        v.flags = 0;
        Value_InitString(&v, text);
    }
    ~Local() { Value_Destroy(&v); }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
};

// The id of a registered built-in (test failure when missing).
inline int32_t IdOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return id;
}

// Calls built-in id as the call by index does: result reset to undefined first, the
// built-in's name current while it runs.
inline void CallById(int32_t id, RValue* result, QBObjectBase* self, QBObjectBase* other, Args& args) {
    const BuiltinFunction* entry = Function_GetEntry(id);
    ASSERT_NE(entry, nullptr) << id;
    Value_Destroy(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    const char* saved = CurrentBuiltinName;
    CurrentBuiltinName = entry->name;
    struct Restore {
        const char* name;
        ~Restore() { CurrentBuiltinName = name; }
    } restore{saved};
    entry->handler(result, self, other, args.Count(), args.Data());
}

// CallById of the built-in called name.
inline void Call(const char* name, RValue* result, QBObjectBase* self, QBObjectBase* other, Args& args) {
    CallById(IdOf(name), result, self, other, args);
}

// The message of the script error that fn raises, or "<no error>".
using errortest::ErrorOf;

// A fresh built-in table holding the internal functions, an empty script table and a
// clean exception and error state.
class InternalFunctionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        InternalFunctions_Register();
        Script_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
    }
    void TearDown() override {
        Exception_Reset();
        Error_ResetStateForTest();
        Script_Clear();
        Function_Clear();
    }
};

}  // namespace inttest
