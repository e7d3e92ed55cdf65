/*
 * Stands between script arguments and the string built-ins. Each argument reader tests the array
 * pointer and the count before touching element i, and only then converts it or checks its kind; i
 * itself must not be negative. The setters write the caller's result, and text is copied into a
 * block of its own that the result then takes over.
 */
#include "function/function_string_support.h"

#include <cstring>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/value.h"
#include "function/function_array_support.h"

std::string_view StringArg_Text(int argc, const RValue* args, int i) {
    if (args == nullptr || i >= argc) return {};
    return Arg_GetString(args, i);
}

int32_t StringArg_Int(int argc, const RValue* args, int i, int32_t fallback) {
    if (args == nullptr || i >= argc) return fallback;
    return Arg_GetInt32(args, i);
}

double StringArg_Real(int argc, const RValue* args, int i, double fallback) {
    if (args == nullptr || i >= argc) return fallback;
    return Arg_GetReal(args, i);
}

bool StringArg_Bool(int argc, const RValue* args, int i, bool fallback) {
    if (args == nullptr || i >= argc) return fallback;
    return Arg_GetBool(args, i);
}

const RValue* StringArg_ArrayValue(int argc, const RValue* args, int i) {
    if (args == nullptr || i >= argc || Value_Kind(&args[i]) != VALUE_ARRAY) return nullptr;
    return &args[i];
}

void StringResult_SetText(RValue* result, std::string_view text) {
    // The copy is finished before result changes, so text may view result's own old string. A text
    // over the limit, or a failed allocation, leaves result as it was.
    char* block = text.size() <= STRING_MAX_BYTES ? String_AllocText(text.size()) : nullptr;
    if (block == nullptr) return;
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    Value_SetStringTakeText(result, block, static_cast<int32_t>(text.size()));
}

void StringResult_SetReal(RValue* result, double value) {
    Value_SetReal(result, value);
    result->flags = 0;
}

void StringResult_SetBool(RValue* result, bool value) {
    Value_SetBool(result, value ? 1 : 0);
    result->flags = 0;
}

RefDynamicArrayOfRValue* StringResult_SetNewArray(RValue* result, int64_t n) {
    // Keeps n within what the int32_t cast below can carry, before result is touched.
    if (n < 0 || n > INT32_MAX) return nullptr;
    // Held by result from here on, so the array is reachable while it is filled; grown
    // here so that a length that cannot be had answers null instead of raising.
    RefDynamicArrayOfRValue* array = Result_NewArray(result, 0);
    if (!Array_Grow(array, static_cast<int32_t>(n))) return nullptr;
    return array;
}
