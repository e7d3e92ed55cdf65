/*
 * Lets game code turn run-time checks off and on: the built-in only sets the validation mode, and
 * ReleaseMode_Swap, installed as that mode's hook, switches the checks.
 */
#include "function/function_release_mode.h"

#include "function/function_ds_grid.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_vertex_buffer.h"
#include "platform/environment.h"
#include "support/ds_grid.h"

void ReleaseMode_Swap(bool validating) {
    DebugChecks = validating;
    DsGrid_InstallAccessors(validating);
    VertexBuffer_SetWriters(validating);
}

void F_QvlReleaseMode(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // 1 gives false, 0 gives true.
    Runtime_SetValidationMode(Builtin_Real(argc, args, 0) < 0.5);
}

void ReleaseMode_Register() {
    Runtime_SetValidationSwapHook(ReleaseMode_Swap);
    Function_Add("qvl_release_mode", F_QvlReleaseMode, 1);
}
