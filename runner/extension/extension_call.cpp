/*
 * Routes an extension call to its target. The script-visible id is reduced to a table id, the
 * per-id tables then give the call kind, and an external function goes on to DLL_Call with its
 * defined index.
 */
#include "extension/extension_call.h"

#include "extension/dll_call.h"
#include "extension/extension_load.h"
#include "function/function_registry.h"

bool Extension_Call(QBObjectBase* self, QBObjectBase* other, int32_t id, int32_t argc, RValue* args,
                    RValue* result) {
    if (id < 0 || id > Extension_GetHighestId()) return false;
    switch (Extension_GetCallKind(id)) {
        case EXTENSION_CALL_EXTERNAL:
            DLL_Call(self, other, Extension_GetDefinedIndex(id), argc, args, result);
            return true;
        case EXTENSION_CALL_SCRIPT:
            // Which script code such a function would run is not settled: nothing runs.
            return true;
        default:
            return false;
    }
}

bool Extension_CallById(QBObjectBase* self, QBObjectBase* other, int32_t id, int32_t argc, RValue* args,
                        RValue* result) {
    // Tested before the subtraction, which would overflow for ids near INT32_MIN.
    if (id < FUNCTION_ID_EXTENSION_BASE) return false;
    return Extension_Call(self, other, id - FUNCTION_ID_EXTENSION_BASE, argc, args, result);
}
