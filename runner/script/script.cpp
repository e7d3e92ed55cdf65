/*
 * Keeps the process-wide script table and answers lookups on it. Scripts and their name copies sit
 * in two vectors of equal length, addressed by script index; an empty slot holds null, and the
 * lookups skip it or answer with their not-found value. Filling goes through Script_Reset and
 * Script_Add here, or directly into the vectors through Script_Table. Compile then ties a record
 * to its code, and lookup by function finds nothing until that has happened. Script pointers
 * handed out stay owned by the table and die when it is cleared or their slot is replaced.
 */
#include "script/script.h"

#include <cstring>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/object_container.h"
#include "code/struct.h"
#include "script/script_table.h"

namespace {

ScriptTable g_scripts;

}  // namespace

ScriptTable& Script_Table() {
    return g_scripts;
}

CScript::~CScript() = default;

bool CScript::Compile() {
    if (CompiledCode_GetInfo() == nullptr) {
        // Bytecode mode: the script runs its CODE entry's bytecode.
        if (code == nullptr) code = std::make_unique<CCode>(codeWord, 0);
        // The record is made once and reused on a later call; it stays in place even when it turns
        // out to have no bytecode and the answer is false.
        return code->bytecode != nullptr;
    }
    // An entry without a function still leaves compiled set although the answer is false, so users
    // of compiled test its function as well.
    compiled = CompiledCode_GetEntry(CodeIndex());
    return compiled != nullptr && compiled->function != nullptr;
}

// The script index of an index or script reference (100000 taken off).
static int32_t Script_IndexOf(int32_t indexOrRef) {
    // 100005 and 5 both give 5. Negative values pass through unchanged and are turned away by the
    // range checks of the lookups.
    return indexOrRef >= SCRIPT_REF_BASE ? indexOrRef - SCRIPT_REF_BASE : indexOrRef;
}

// The name copy at index, or null.
static const std::string* Script_NameAt(int32_t index) {
    if (index < 0 || index >= Script_GetCount()) return nullptr;
    return g_scripts.names[static_cast<size_t>(index)].get();
}

CScript* Script_GetByIndex(int32_t index) {
    if (index < 0 || index >= Script_GetCount()) return nullptr;
    return g_scripts.scripts[static_cast<size_t>(index)].get();
}

int32_t Script_GetCount() {
    return static_cast<int32_t>(g_scripts.scripts.size());
}

bool Script_Exists(int32_t indexOrRef) {
    return Script_GetByIndex(Script_IndexOf(indexOrRef)) != nullptr;
}

const char* Script_GetName(int32_t indexOrRef) {
    const int32_t index = Script_IndexOf(indexOrRef);
    const std::string* name = Script_GetByIndex(index) != nullptr ? Script_NameAt(index) : nullptr;
    if (name == nullptr) return "<undefined>";
    const char* text = name->c_str();
    // strncmp stops at the end of a shorter name, so no length check is needed. "qvl_Script_jump"
    // gives "jump". The result points into the table's name copy, so it lasts only as long as that
    // slot does.
    if (std::strncmp(text, SCRIPT_NAME_PREFIX, SCRIPT_NAME_PREFIX_LENGTH) == 0) {
        text += SCRIPT_NAME_PREFIX_LENGTH;
    }
    return text;
}

int32_t Script_Find(const char* name) {
    if (name == nullptr) return -1;
    const std::string full = std::string(SCRIPT_NAME_PREFIX) + name;
    // Going down from the end makes the highest index win when two scripts share a name. A match
    // at index 3 returns 100003.
    for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
        const std::string* candidate = Script_NameAt(i);
        if (candidate == nullptr) continue;
        if (*candidate == full || *candidate == name) return SCRIPT_REF_BASE + i;
    }
    return -1;
}

int32_t Script_FindByFullName(const char* text) {
    if (text == nullptr) return -1;
    for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
        if (Script_GetByIndex(i) == nullptr) continue;
        const std::string* candidate = Script_NameAt(i);
        if (candidate != nullptr && *candidate == text) return i;
    }
    return -1;
}

CScript* Script_FindByFunction(CompiledFunction function) {
    // An entry of the compiled-function table may hold a null function, which a null argument
    // would otherwise match.
    if (function == nullptr) return nullptr;
    for (const std::unique_ptr<CScript>& script : g_scripts.scripts) {
        if (script != nullptr && script->compiled != nullptr && script->compiled->function == function) {
            return script.get();
        }
    }
    return nullptr;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
    for (const std::unique_ptr<CScript>& script : g_scripts.scripts) {
        // CodeIndex masks the constructor bit, so a code word of 0x80000005 is found under 5.
        if (script != nullptr && script->CodeIndex() == codeIndex) return script.get();
    }
    return nullptr;
}

void Script_Reset(int32_t count) {
    // Clearing first makes the resize below fill every slot with null instead of keeping old
    // records.
    Script_Clear();
    if (count <= 0) return;
    g_scripts.scripts.resize(static_cast<size_t>(count));
    g_scripts.names.resize(static_cast<size_t>(count));
}

CScript* Script_Add(int32_t index, const char* name, uint32_t codeWord) {
    if (index < 0 || name == nullptr) return nullptr;
    // Both vectors grow together to keep their indices aligned. Adding index 4 to an empty table
    // gives a count of 5, with 0 to 3 left null.
    if (index >= Script_GetCount()) {
        g_scripts.scripts.resize(static_cast<size_t>(index) + 1);
        g_scripts.names.resize(static_cast<size_t>(index) + 1);
    }
    auto script = std::make_unique<CScript>();
    script->name = name;
    script->codeWord = codeWord;
    // The table owns this copy, while the record's own name still points at the caller's text.
    // Replacing a slot destroys its old script, so pointers to that one end here.
    g_scripts.names[static_cast<size_t>(index)] = std::make_unique<std::string>(name);
    g_scripts.scripts[static_cast<size_t>(index)] = std::move(script);
    return g_scripts.scripts[static_cast<size_t>(index)].get();
}

void Script_Clear() {
    g_scripts.scripts.clear();
    g_scripts.names.clear();
    // The global-init records belong to the game the table came from: left behind, they
    // would still answer lookups by code index (Code_FindByIndex) for a later game.
    g_scripts.globalInitCodes.clear();
}

// The collector is going away and frees every static object: the records forget them.
static void Script_ForgetStaticObjects() {
    for (const std::unique_ptr<CScript>& script : g_scripts.scripts) {
        if (script != nullptr) script->staticObject = nullptr;
    }
}

QBObjectBase* Script_MakeStaticObject(CScript* script) {
    if (script == nullptr) return nullptr;
    if (script->staticObject == nullptr) {
        // The flag outlives the table, so the hook is registered once per process however often
        // scripts are reloaded. The hook walks whatever table exists when it runs; a script it has
        // reset gets a new object on the next request.
        static bool hookAdded = false;
        if (!hookAdded) {
            GC_AddShutdownHook(Script_ForgetStaticObjects);
            hookAdded = true;
        }
        QBObjectBase* object = Struct_CreateObject();
        object->className = script->name;
        // Only the script record refers to it: keep it for the run.
        GCContainer_KeepForRun(object);
        script->staticObject = object;
    }
    return script->staticObject;
}
