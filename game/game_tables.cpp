// The game's tables, generated from names.def: the name records, the compiled-function
// table and the descriptor the runner binds at load.
#include <iterator>

#include "game.h"
#include "qvl.h"

#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name)
#define QVL_MEMBER(name)
#define QVL_BUILTIN(name) SlotRef name{#name, -1};
namespace bi {
#include "names.def"
}
#undef QVL_BUILTIN
#define QVL_BUILTIN(name)
#undef QVL_GLOBAL
#define QVL_GLOBAL(name) SlotRef name{#name, -1};
namespace gv {
#include "names.def"
}
#undef QVL_GLOBAL
#define QVL_GLOBAL(name)
#undef QVL_MEMBER
#define QVL_MEMBER(name) SlotRef name{#name, -1};
namespace mv {
#include "names.def"
}
#undef QVL_MEMBER
#define QVL_MEMBER(name)

namespace {

// The compiled-function table, in code-index order.
CompiledFunctionEntry g_functions[] = {
#undef QVL_FUNCTION
#define QVL_FUNCTION(name) {#name, name, nullptr},
#include "names.def"
};
#undef QVL_FUNCTION
#define QVL_FUNCTION(name)

// The variable references: globals first (the descriptor's global count covers them), then
// the members.
SlotRef* g_variables[] = {
#undef QVL_GLOBAL
#define QVL_GLOBAL(name) &gv::name,
#include "names.def"
#undef QVL_GLOBAL
#define QVL_GLOBAL(name)
#undef QVL_MEMBER
#define QVL_MEMBER(name) &mv::name,
#include "names.def"
#undef QVL_MEMBER
#define QVL_MEMBER(name)
    nullptr};

constexpr int32_t kGlobalCount = 0
#undef QVL_GLOBAL
#define QVL_GLOBAL(name) +1
#include "names.def"
#undef QVL_GLOBAL
#define QVL_GLOBAL(name)
    ;

SlotRef* g_builtins[] = {
#undef QVL_BUILTIN
#define QVL_BUILTIN(name) &bi::name,
#include "names.def"
#undef QVL_BUILTIN
#define QVL_BUILTIN(name)
    nullptr};

}  // namespace

#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_MEMBER
#undef QVL_BUILTIN

void Game_CompiledCodeInit(CompiledCodeInfo* info) {
    const int32_t variableCount = static_cast<int32_t>(std::size(g_variables) - 1);
    info->globalVariableCount = kGlobalCount;
    info->instanceVariableCount = variableCount - kGlobalCount;
    info->codeCount = static_cast<int32_t>(std::size(g_functions));
    info->variableReferences = g_variables;
    info->functionReferences = g_builtins;
    info->functions = g_functions;
    info->stackTraceHead = StackTrace_HeadAddress();
}

const CompiledFunctionEntry* Game_GetFunctionTable(int32_t* count) {
    *count = static_cast<int32_t>(std::size(g_functions));
    return g_functions;
}

void Game_ResetNameRecords() {
    for (SlotRef* ref : g_variables)
        if (ref != nullptr) ref->id = -1;
    for (SlotRef* ref : g_builtins)
        if (ref != nullptr) ref->id = -1;
}
