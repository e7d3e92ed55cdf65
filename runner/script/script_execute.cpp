/*
 * Binds the scripts of the table to their code, runs the global initialisation code and executes
 * single scripts. The loader hands over the code ids first; Script_Prepare then binds all scripts
 * before any global code runs, so that code can already call them. Script_Execute chooses by what
 * binding left in the record: a compiled function is called directly, otherwise bytecode goes to
 * the VM.
 */
#include "script/script_execute.h"

#include <memory>

#include "code/code.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/js_object.h"
#include "code/object_prototype.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/vm_run.h"
#include "script/script.h"
#include "script/script_table.h"

namespace {

// Kept apart from the table, so clearing the table does not lose the ids and Script_Prepare can
// run from the same list again.
std::vector<int32_t> g_globalInitIds;
bool (*g_gameEndRequested)() = nullptr;

// Arguments passed without allocation; more go through a vector.
constexpr int32_t kInlineArguments = 16;

}  // namespace

void Script_SetGlobalInitCodes(std::vector<int32_t> codeIds) {
    g_globalInitIds = std::move(codeIds);
}

void Script_SetGameEndCheck(bool (*gameEndRequested)()) {
    g_gameEndRequested = gameEndRequested;
}

// Binds every script; false after raising the error of the first that cannot be bound.
static bool Script_CompileAll() {
    const ScriptTable& table = Script_Table();
    for (size_t i = 0; i < table.scripts.size(); ++i) {
        CScript* script = table.scripts[i].get();
        // Empty slots count as success. Binding stops at the first failure, and scripts before it
        // stay bound.
        if (script == nullptr || script->Compile()) continue;
        const std::string* name = table.names[i].get();
        // The text must be set before the error is raised, because Runtime_Error's second argument
        // reads it back.
        Error_SetLastText(
            Console_Format("no compiled function for code index %d", script->CodeIndex()).c_str());
        Runtime_Error("COMPILATION ERROR in Script: %s\n%s", name != nullptr ? name->c_str() : "<undefined>",
                      Error_GetLastText());
        return false;
    }
    return true;
}

bool Script_Prepare() {
    MethodPrototype_Get();
    if (!Script_CompileAll()) return false;
    ScriptTable& table = Script_Table();
    // Records of an earlier run are dropped, so repeated preparation does not pile them up.
    table.globalInitCodes.clear();
    QBObjectBase* global = GlobalStruct_Get();
    for (int32_t id : g_globalInitIds) {
        // Tested before each code, so a request made by one code stops the next. Stopping early
        // still counts as success.
        if (g_gameEndRequested != nullptr && g_gameEndRequested()) break;
        // The table owns the record before it runs, so the record stays alive even if its code
        // throws. Growing the vector moves only the owning pointers, not the records.
        table.globalInitCodes.push_back(std::make_unique<CCode>(static_cast<uint32_t>(id), 0));
        Code_ExecuteChecked(global, global, table.globalInitCodes.back().get(), nullptr, 0);
    }
    return true;
}

bool Script_Execute(int32_t indexOrRef, QBObjectBase* self, QBObjectBase* other, int32_t argc, RValue* result,
                    RValue* args) {
    const int32_t index = indexOrRef >= SCRIPT_REF_BASE ? indexOrRef - SCRIPT_REF_BASE : indexOrRef;
    CScript* script = Script_GetByIndex(index);
    if (script == nullptr) return false;
    if (script->compiled == nullptr && script->code != nullptr && script->code->bytecode != nullptr) {
        VM_Exec(script->code.get(), self, other, result, nullptr, argc < 0 ? 0 : argc, args);
        return true;
    }
    if (script->compiled == nullptr || script->compiled->function == nullptr) {
        const std::string reason =
            Console_Format("In script %s:\n%s", script->name != nullptr ? script->name : "<undefined>",
                           "the script is not bound to a compiled function");
        Error_SetLastText(reason.c_str());
        return false;
    }
    // A missing list passes no arguments rather than pointers into nothing.
    if (args == nullptr || argc < 0) argc = 0;
    RValue* inlinePointers[kInlineArguments];
    std::unique_ptr<RValue*[]> heapPointers;
    RValue** pointers = inlinePointers;
    // 16 arguments still fit the array on the stack; 17 take the heap array, which its owner frees
    // even when the script throws.
    if (argc > kInlineArguments) {
        heapPointers = std::make_unique<RValue*[]>(static_cast<size_t>(argc));
        pointers = heapPointers.get();
    }
    // Compiled functions take an array of pointers. These point at the caller's own values, so a
    // script that writes to an argument changes the caller's list.
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
    // Gives the function a place to write when the caller wants no result; the value ends with
    // this call.
    LocalValue dropped;
    // The script's arguments are current for the call; the caller's come back after it.
    ScriptArgumentsScope current(args, argc, argc);
    // self may be referred to from nothing but this call (the extensions' instance).
    GCRootScope holder(self);
    script->compiled->function(self, other, result != nullptr ? result : &dropped.value, argc, pointers);
    return true;
}
