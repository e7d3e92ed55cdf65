/*
 * Adapts script calls to the DsMapSecure functions: each handler stores a starting result, checks
 * the argument count, converts the arguments and forwards them, and a call with too few arguments
 * raises nothing and returns that starting result.
 */
#include "function/function_ds_secure.h"

#include "code/argument_check.h"
#include "code/value.h"
#include "support/ds_map_secure.h"

void F_DsMapSecureSave(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, 0);
    if (argc < 2) return;
    const int32_t map = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    DsMapSecure_Save(map, name);
}

void F_DsMapSecureLoad(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Stored before the count check so that a short call returns the no-map value and not 0, which
    // could be taken for a map index.
    Value_SetReal(result, -1);
    if (argc < 1) return;
    Value_SetReal(result, DsMapSecure_Load(Arg_GetString(args, 0)));
}

void F_DsMapSecureLoadBuffer(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    if (argc < 1) return;
    Value_SetReal(result, DsMapSecure_LoadBuffer(Arg_GetInt32(args, 0)));
}

void F_DsMapSecureSaveBuffer(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, 0);
    if (argc < 2) return;
    const int32_t map = Arg_GetInt32(args, 0);
    const int32_t buffer = Arg_GetInt32(args, 1);
    Value_SetReal(result, DsMapSecure_SaveBuffer(map, buffer));
}
