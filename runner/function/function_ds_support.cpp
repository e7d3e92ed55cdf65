/*
 * Reads built-in arguments by position without running past the end of the argument array. Value
 * readers replace an absent argument with undefined and let the usual conversion decide what that
 * gives. The list and map readers raise an error instead and return null, so their callers must
 * test the pointer.
 */
#include "function/function_ds_support.h"

#include "code/argument_check.h"
#include "code/script_error.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

// What an argument the call did not give reads as.
static RValue* MissingArgument() {
    // Rewritten on every use: a conversion never changes it, but nothing may rely on that.
    static RValue undefined;
    undefined.i64 = 0;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    return &undefined;
}

const RValue* DsArg(int argc, RValue* args, int i) {
    return i < argc ? &args[i] : MissingArgument();
}

int32_t DsArg_Int32(int argc, RValue* args, int i) {
    // The position is 0 in the fallback because MissingArgument points at a single value, not at
    // an array that could be indexed by i.
    return i < argc ? Arg_GetInt32(args, i) : Arg_GetInt32(MissingArgument(), 0);
}

bool DsArg_Bool(int argc, RValue* args, int i) {
    return i < argc ? Arg_GetBool(args, i) : Arg_GetBool(MissingArgument(), 0);
}

double DsArg_Real(int argc, RValue* args, int i) {
    return i < argc ? Arg_GetReal(args, i) : Arg_GetReal(MissingArgument(), 0);
}

const char* DsArg_String(int argc, RValue* args, int i) {
    return i < argc ? Arg_GetString(args, i) : Arg_GetString(MissingArgument(), 0);
}

void Ds_RaiseMissing() {
    Runtime_Error("Data structure with index does not exist.");
}

CDS_List* DsArg_List(int argc, RValue* args, int i, int32_t* index) {
    if (i >= argc) {
        Ds_RaiseMissing();
        return nullptr;
    }
    const int32_t n = Arg_GetInt32(args, i);
    // Stored before the lookup, so the caller learns the index even when no list has it. With no
    // argument i, the caller's initial value stays.
    if (index != nullptr) *index = n;
    CDS_List* list = DsList_Find(n);
    if (list == nullptr) Ds_RaiseMissing();
    return list;
}

CDS_Map* DsArg_Map(int argc, RValue* args, int i, int32_t* index) {
    if (i >= argc) {
        Ds_RaiseMissing();
        return nullptr;
    }
    const int32_t n = Arg_GetInt32(args, i);
    // ReplaceNested relies on this index to refuse storing a map inside itself.
    if (index != nullptr) *index = n;
    CDS_Map* map = DsMap_Find(n);
    if (map == nullptr) Ds_RaiseMissing();
    return map;
}
