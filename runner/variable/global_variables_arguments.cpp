// The arguments of the running script as built-in variables: argument (indexed by the
// argument number), argument0 to argument15 (indexed into the array an argument holds)
// and argument_count. They read and write the current script arguments, which every
// script call makes its own (code/script_arguments.h).
//
// A write reaches only the values the call holds: a script's arguments are its own copies,
// padded to the parameters it declares, and nothing lies beyond them.
#include <cstdint>

#include "code/array.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/value.h"
#include "variable/global_variables_internal.h"

namespace {

// Argument variables with a name of their own: argument0 to argument15.
constexpr int32_t kNamedArguments = 16;
constexpr const char* kNotProvided = "illegal access of argument, argument is not provided to script";

// The current argument n for writing, or null after raising the error when the call holds
// no value there.
RValue* WritableArgument(int32_t n) {
    const ScriptArguments& current = g_ScriptArguments;
    if (n < 0 || n >= current.length || current.values == nullptr) {
        Runtime_Error("%s", kNotProvided);
        return nullptr;
    }
    return &current.values[n];
}

// argumentN: argument N (element arrayIndex of the array it holds, when an index is
// given); undefined when the call has fewer arguments.
template <int32_t N>
bool GV_ArgumentN(CInstance*, int32_t arrayIndex, RValue* out) {
    const ScriptArguments& current = g_ScriptArguments;
    if (N >= current.count) {
        out->i64 = 0;
        out->kind = VALUE_UNDEFINED;
        return true;
    }
    return Array_AccessElement(out, &current.values[N], nullptr, arrayIndex, false, false);
}

// argumentN := value, or element arrayIndex of the array argument N holds := value (the
// array copied first when another owner shares it). The value it replaces is released.
template <int32_t N>
bool SV_ArgumentN(CInstance*, int32_t arrayIndex, RValue* value) {
    RValue* argument = WritableArgument(N);
    if (argument == nullptr || value == nullptr) return false;
    Array_SetElement(argument, value, nullptr, arrayIndex);
    return true;
}

// argument[i]: a copy of argument i (strings, arrays and objects shared); an index the
// call was not given raises the error and reads nothing.
bool GV_Argument(CInstance*, int32_t arrayIndex, RValue* out) {
    const ScriptArguments& current = g_ScriptArguments;
    if (arrayIndex < 0 || arrayIndex >= current.count) {
        Runtime_Error("%s", kNotProvided);
        return false;
    }
    Value_Copy(out, &current.values[arrayIndex]);
    return true;
}

// argument[i] := value: an index outside 0 to 15 means argument 0; the whole argument is
// replaced (and what it held released).
bool SV_Argument(CInstance*, int32_t arrayIndex, RValue* value) {
    const int32_t n = arrayIndex >= 0 && arrayIndex < kNamedArguments ? arrayIndex : 0;
    RValue* argument = WritableArgument(n);
    if (argument == nullptr || value == nullptr) return false;
    Value_Assign(argument, value);
    return true;
}

bool GV_ArgumentCount(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, g_ScriptArguments.count);
    return true;
}

template <int32_t N>
constexpr GlobalVariableDef Named(const char* name) {
    return GlobalVariableDef{name, GV_ArgumentN<N>, SV_ArgumentN<N>};
}

constexpr GlobalVariableDef kScriptArguments[] = {
    {"argument", GV_Argument, SV_Argument},
    Named<0>("argument0"),
    Named<1>("argument1"),
    Named<2>("argument2"),
    Named<3>("argument3"),
    Named<4>("argument4"),
    Named<5>("argument5"),
    Named<6>("argument6"),
    Named<7>("argument7"),
    Named<8>("argument8"),
    Named<9>("argument9"),
    Named<10>("argument10"),
    Named<11>("argument11"),
    Named<12>("argument12"),
    Named<13>("argument13"),
    Named<14>("argument14"),
    Named<15>("argument15"),
    {"argument_count", GV_ArgumentCount, nullptr},
};

}  // namespace

std::span<const GlobalVariableDef> GlobalVariables_ScriptArguments() {
    return kScriptArguments;
}
