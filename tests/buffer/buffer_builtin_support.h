// Calls of the buffer built-ins by name, as compiled code makes them through the table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/buffer_builtins.h"
#include "buffer/buffer_table.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"

namespace buffer_test {

// One argument: a number or a text.
struct Arg {
    Arg(double d) : number(d) {}
    Arg(int32_t i) : number(i) {}
    Arg(uint32_t u) : number(u) {}
    Arg(const char* t) : text(t) {}
    double number = 0;
    const char* text = nullptr;
};

// The result of one call: the value (released at the end) or the error it raised.
struct CallResult {
    RValue value{};
    std::string error;
    CallResult() { Value_InitUnset(&value); }
    ~CallResult() { Value_Destroy(&value); }
    CallResult(const CallResult&) = delete;
    CallResult& operator=(const CallResult&) = delete;
    // Numbers, bools and 32-bit integers (what the narrow buffer types read as).
    double Real() const {
        if (Value_Kind(&value) == VALUE_INT32) return value.i32;
        return Value_Kind(&value) == VALUE_NUMBER || Value_Kind(&value) == VALUE_BOOL ? value.real : -999;
    }
    std::string Text() const {
        return Value_Kind(&value) == VALUE_STRING ? value.str->text : "<not a string>";
    }
};

// Registers the buffer built-ins once per test process.
inline void EnsureRegistered() {
    static const bool registered = [] {
        Buffer_Register();
        return true;
    }();
    (void)registered;
}

// Calls the built-in name with numbers and texts; a raised error is caught into error.
inline void Call(CallResult* out, const char* name, std::vector<Arg> args = {}) {
    EnsureRegistered();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].text == nullptr)
            Value_InitReal(&values[i], args[i].number);
        else
            Value_InitString(&values[i], args[i].text);
    }
    try {
        handler(&out->value, nullptr, nullptr, static_cast<int>(values.size()), values.data());
    } catch (const QBQVLException& e) {
        out->error = e.what();
    }
    for (RValue& v : values) Value_Destroy(&v);
}

// The real result of a call that must not raise.
inline double CallReal(const char* name, std::vector<Arg> args = {}) {
    CallResult r;
    Call(&r, name, std::move(args));
    EXPECT_EQ(r.error, "") << name;
    return r.Real();
}

// The error a call raises ("" for none).
inline std::string CallError(const char* name, std::vector<Arg> args = {}) {
    CallResult r;
    Call(&r, name, std::move(args));
    return r.error;
}

}  // namespace buffer_test
