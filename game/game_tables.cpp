// The game's tables, generated from names.def: the name records, the compiled-function
// table and the descriptor the runner binds at load.
#include <iterator>

#include "game.h"
#include "qvl.h"

#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name)
#define QVL_MEMBER(name)
#define QVL_EXTENSION(name)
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
#undef QVL_EXTENSION
#define QVL_EXTENSION(name) SlotRef name{#name, -1};
namespace xf {
#include "names.def"
}
#undef QVL_EXTENSION
#define QVL_EXTENSION(name)

namespace {

// The script name of a compiled function: its trace name without "qvl_Script_"; null for
// the other kinds (top-level bodies and events have no script of their own).
constexpr const char* ScriptNameOf(const char* trace) {
    constexpr char kPrefix[] = "qvl_Script_";
    for (size_t i = 0; i + 1 < sizeof kPrefix; ++i)
        if (trace[i] != kPrefix[i]) return nullptr;
    return trace + sizeof kPrefix - 1;
}

}  // namespace

#undef QVL_FUNCTION
#define QVL_FUNCTION(name) SlotRef name{ScriptNameOf(#name), -1};
namespace sr {
#include "names.def"
}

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

// The function references: the built-ins, the extension functions (bound by name like the
// built-ins, so a data file whose extensions lack one is refused at load), then the scripts
// by name (a reference without a name, of a top-level body, is skipped by the binding and
// stays -1).
SlotRef* g_builtins[] = {
#undef QVL_BUILTIN
#define QVL_BUILTIN(name) &bi::name,
#include "names.def"
#undef QVL_BUILTIN
#define QVL_BUILTIN(name)
#undef QVL_EXTENSION
#define QVL_EXTENSION(name) &xf::name,
#include "names.def"
#undef QVL_EXTENSION
#define QVL_EXTENSION(name)
#undef QVL_FUNCTION
#define QVL_FUNCTION(name) &sr::name,
#include "names.def"
#undef QVL_FUNCTION
#define QVL_FUNCTION(name)
    nullptr};

}  // namespace

#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_MEMBER
#undef QVL_BUILTIN
#undef QVL_EXTENSION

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
