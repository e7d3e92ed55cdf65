/*
 * Answers whether shaders are supported and whether a given one compiled, the latter through a
 * pair of function pointers that ShaderQuery_Install stores by copy.
 */
#include "function/function_shader_query.h"

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "platform/installed_services.h"

namespace {
ShaderTableQuery g_query;
}

void ShaderQuery_Install(const ShaderTableQuery& query) {
    InstalledServices_Note(__func__);
    g_query = query;
}

const ShaderTableQuery& ShaderQuery_Get() {
    return g_query;
}

void ShaderQueryFunctions_Register() {
    Function_Add("shaders_are_supported", F_ShadersAreSupported, 0);
    Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1);
}

FUNCTION_HANDLER(F_ShadersAreSupported) {
    Value_SetBool(result, true);
}

FUNCTION_HANDLER(F_ShaderIsCompiled) {
    Value_SetReal(result, 0);
    const int32_t index = Builtin_Int32(argc, args, 0);
    // Without a count function the size is 0, so each index fails the range test and the compile
    // check is never reached.
    const int32_t count = g_query.count != nullptr ? g_query.count() : 0;
    if (index < 0 || index >= count) {
        Runtime_Error("Illegal shader handle");
        return;
    }
    if (g_query.compiled != nullptr && g_query.compiled(index)) Value_SetReal(result, 1);
}
