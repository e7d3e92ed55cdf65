// Calling registered built-ins by name as compiled code calls them, with argument values
// built from numbers and arrays of numbers, and reading array results back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/value.h"
#include "function/function_registry.h"

namespace builtintest {

// An argument list that owns its values.
class Args {
public:
    Args() {
        for (RValue& v : values_) Value_InitUndefined(&v);
    }
    Args(std::initializer_list<double> reals) : Args() {
        for (double r : reals) Real(r);
    }
    ~Args() {
        for (RValue& v : values_) Value_Destroy(&v);
    }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    Args& Real(double r) {
        Value_SetReal(&Next(), r);
        return *this;
    }
    Args& Array(const std::vector<double>& reals) {
        RValue& v = Next();
        RefDynamicArrayOfRValue* array = Array_CreateInValue(&v);
        if (!reals.empty()) Array_Grow(array, static_cast<int32_t>(reals.size()));
        for (size_t i = 0; i < reals.size(); ++i)
            Value_SetReal(Array_GetElementPtr(array, static_cast<int32_t>(i)), reals[i]);
        return *this;
    }
    Args& Text(const char* text) {
        RValue& v = Next();
        Value_Destroy(&v);
        Value_InitString(&v, text);
        return *this;
    }
    int Count() const { return count_; }
    // The slots a handler may read: the given arguments, then undefined.
    RValue* Slots() { return values_; }

private:
    RValue& Next() {
        if (count_ >= BUILTIN_READABLE_ARGUMENTS) ADD_FAILURE() << "too many arguments";
        return values_[count_ < BUILTIN_READABLE_ARGUMENTS ? count_++ : count_ - 1];
    }
    RValue values_[BUILTIN_READABLE_ARGUMENTS]{};
    int count_ = 0;
};

// Result of one call; released when it goes.
struct Result {
    RValue value{};
    Result() { Value_InitUnset(&value); }
    ~Result() { Value_Destroy(&value); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    uint32_t Kind() const { return Value_Kind(&value); }
    double Real() const { return Value_Kind(&value) == VALUE_NUMBER ? value.real : -99999.0; }
    // The elements of an array result as reals (empty for anything else).
    std::vector<double> Reals() const {
        std::vector<double> out;
        if (Value_Kind(&value) != VALUE_ARRAY || value.arr == nullptr) return out;
        for (int32_t i = 0; i < Array_GetLength(value.arr); ++i) {
            RValue* e = Array_GetElementPtr(value.arr, i);
            out.push_back(Value_Kind(e) == VALUE_NUMBER ? e->real : -99999.0);
        }
        return out;
    }
};

// Calls the first built-in registered as name with the arguments; fails the test when none
// is registered.
inline void Call(Result& result, const char* name, Args& args) {
    int32_t id = -1;
    if (!Function_Find(name, &id) || Function_GetEntry(id) == nullptr) {
        ADD_FAILURE() << name << " is not registered";
        return;
    }
    Function_GetEntry(id)->handler(&result.value, nullptr, nullptr, args.Count(), args.Slots());
}

inline void Call(Result& result, const char* name) {
    Args none;
    Call(result, name, none);
}

// The names registered, in order.
inline std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    for (int32_t id = 0; id < Function_GetCount(); ++id) names.emplace_back(Function_GetEntry(id)->name);
    return names;
}

// A text or number argument for the by-value form below.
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
