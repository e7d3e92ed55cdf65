#include "demo_game.h"

#include <iterator>

#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name) SlotRef g_demoGlobal_##name{#name, -1};
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL

// The compiled-function table, in code-index order.
static CompiledFunctionEntry g_demoFunctions[] = {
#define QVL_FUNCTION(name) {#name, name, nullptr},
#define QVL_GLOBAL(name)
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
};

// The variable references, globals first (the descriptor's global count covers them).
static SlotRef* g_demoVariables[] = {
#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name) &g_demoGlobal_##name,
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
    nullptr};

static SlotRef* g_demoFunctionRefs[] = {nullptr};

void Demo_CompiledCodeInit(CompiledCodeInfo* info) {
    info->globalVariableCount = static_cast<int32_t>(std::size(g_demoVariables) - 1);
    info->instanceVariableCount = 0;
    info->codeCount = static_cast<int32_t>(std::size(g_demoFunctions));
    info->variableReferences = g_demoVariables;
    info->functionReferences = g_demoFunctionRefs;
    info->functions = g_demoFunctions;
    info->stackTraceHead = StackTrace_HeadAddress();
}
