/*
 * Expands one list, demo_functions.def, several times under different macro definitions, so that
 * the name records, the function table and the two reference tables keep the order of the list.
 * Demo_CompiledCodeInit then hands out pointers to these static tables, not copies, so whoever
 * holds the descriptor shares them with this code.
 */
#include "demo_game.h"

#include <iterator>

#define QVL_FUNCTION(name)
// The id starts at -1, meaning unbound, and #name makes the text used for binding the same as the
// identifier.
#define QVL_GLOBAL(name) SlotRef g_demoGlobal_##name{#name, -1};
#define QVL_BUILTIN(name) SlotRef g_demoBuiltin_##name{#name, -1};
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN

// The compiled-function table, in code-index order.
static CompiledFunctionEntry g_demoFunctions[] = {
#define QVL_FUNCTION(name) {#name, name, nullptr},
#define QVL_GLOBAL(name)
#define QVL_BUILTIN(name)
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN
};

// The variable references, globals first (the descriptor's global count covers them).
static SlotRef* g_demoVariables[] = {
#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name) &g_demoGlobal_##name,
#define QVL_BUILTIN(name)
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN
    nullptr};

// The built-ins the compiled code calls, bound by name at load.
static SlotRef* g_demoFunctionRefs[] = {
#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name)
#define QVL_BUILTIN(name) &g_demoBuiltin_##name,
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN
    nullptr};

void Demo_CompiledCodeInit(CompiledCodeInfo* info) {
    // Leaves out the closing nullptr: two globals make a three-element array and a count of 2.
    info->globalVariableCount = static_cast<int32_t>(std::size(g_demoVariables) - 1);
    info->instanceVariableCount = 0;
    // This table has no closing nullptr, so its full size is the count.
    info->codeCount = static_cast<int32_t>(std::size(g_demoFunctions));
    info->variableReferences = g_demoVariables;
    info->functionReferences = g_demoFunctionRefs;
    info->functions = g_demoFunctions;
    info->stackTraceHead = StackTrace_HeadAddress();
}
