// Calling registered built-ins by name with argument values, for the asset built-in tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "code/value.h"
#include "function/function_registry.h"

namespace builtintest {

inline RValue Str(const char* text) {
    RValue v{};
    Value_SetString(&v, text);
    return v;
}

inline RValue Num(double d) {
    RValue v{};
    Value_SetReal(&v, d);
    return v;
}

// The result of the built-in registered as name (-99 when it leaves the result alone); the
// arguments are released afterwards.
inline RValue Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue result{};
    Value_SetReal(&result, -99);
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    if (handler != nullptr) handler(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& arg : args) Value_Destroy(&arg);
    return result;
}

}  // namespace builtintest
