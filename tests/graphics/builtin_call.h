// Calling a registered built-in by name with real and text arguments, for the graphics
// built-in tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>

#include "code/value.h"
#include "function/function_registry.h"
#include "script_error_support.h"

namespace builtintest {

using Arg = std::variant<double, const char*>;

// The result of the handler called with the arguments (the real -99 when it sets none).
inline RValue CallHandler(BuiltinHandler handler, std::initializer_list<Arg> list = {}) {
    RValue args[16]{};
    int argc = 0;
    for (const Arg& a : list) {
        if (const double* d = std::get_if<double>(&a)) {
            Value_SetReal(&args[argc++], *d);
        } else {
            Value_InitString(&args[argc++], std::get<const char*>(a));
        }
    }
    RValue result{};
    Value_SetReal(&result, -99.0);
    if (handler != nullptr) handler(&result, nullptr, nullptr, argc, args);
    for (int i = 0; i < argc; ++i) Value_Destroy(&args[i]);
    return result;
}
// The result of the built-in called name.
inline RValue Call(const char* name, std::initializer_list<Arg> list = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    return CallHandler(handler, list);
}
// Its result as a real.
inline double Real(const char* name, std::initializer_list<Arg> list = {}) {
    RValue r = Call(name, list);
    const double d = r.real;
    Value_Destroy(&r);
    return d;
}
// The message of the script error it raises, or "<no error>".
inline std::string Error(const char* name, std::initializer_list<Arg> list) {
    return errortest::ErrorOf([&] { Call(name, list); });
}

}  // namespace builtintest
