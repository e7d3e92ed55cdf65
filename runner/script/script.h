// The script table: one record per script asset of the data file, by script index, with
// its name and its compiled function (compiled mode) or code record (bytecode mode).
// Script references are script indices plus 100000. Main thread only.
//
// This is the table's least form: records, lookups and a way to fill and empty it. The
// data-file reader (SCPT), binding, global initialisation and running of scripts come
// with the script loader.
#pragma once

#include <cstdint>

#include "code/object.h"
#include "code/script_ref.h"

struct CCode;

// One entry of the compiled-function table: a compiled body and its trace name. (The
// table itself is the compiled-code interface's; scripts point at their entry.)
struct CompiledFunctionEntry {
    const char* name = nullptr;           // trace name, e.g. "qvl_Script_player_update_stats"
    CompiledFunction function = nullptr;  // the compiled body
};

// First script reference (script index + 100000).
constexpr int32_t SCRIPT_REF_BASE = 100000;
// The prefix of every script's full name ("qvl_Script_player_update_stats").
constexpr const char SCRIPT_NAME_PREFIX[] = "qvl_Script_";
constexpr int32_t SCRIPT_NAME_PREFIX_LENGTH = 11;
// Bit 31 of the code word: the script is a constructor; bits 0-30 are its code index.
constexpr uint32_t SCRIPT_CODE_CONSTRUCTOR = 0x80000000u;
constexpr uint32_t SCRIPT_CODE_INDEX_MASK = 0x7FFFFFFFu;

// One script.
struct CScript {
    CScript() = default;
    // Destroys an owned code record (bytecode mode; none exist yet).
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // True when bit 31 of the code word is set.
    bool IsConstructor() const { return (codeWord & SCRIPT_CODE_CONSTRUCTOR) != 0; }
    // Bits 0-30 of the code word.
    int32_t CodeIndex() const { return static_cast<int32_t>(codeWord & SCRIPT_CODE_INDEX_MASK); }

    CCode* code = nullptr;                            // owned code record (bytecode mode), else null
    const CompiledFunctionEntry* compiled = nullptr;  // compiled-function table entry, else null
    QBObjectBase* staticObject = nullptr;             // made on first use, with the name as class text
    uint32_t codeWord = 0;                            // bit 31 constructor, bits 0-30 code index
    const char* name = nullptr;                       // full name, used in place (data image); not owned
};

// The script at index 0 to count - 1, else null.
CScript* Script_GetByIndex(int32_t index);
// Number of script indices.
int32_t Script_GetCount();
// True when index (or a script reference, 100000 taken off) is inside the table and holds
// a script.
bool Script_Exists(int32_t indexOrRef);
// The script's name without its "qvl_Script_" prefix; "<undefined>" for an index outside
// the table or without script.
const char* Script_GetName(int32_t indexOrRef);
// The script reference (index + 100000) of the script called name, with or without the
// "qvl_Script_" prefix, searching from the last index down; -1 when none.
int32_t Script_Find(const char* name);
// The index of the script whose full name is text, searching from the last index down;
// -1 when none.
int32_t Script_FindByFullName(const char* text);

// The id of the first extension function called name in any extension package, else -1.
// Extension packages arrive with the extension loader; until then no name is found.
int32_t Extension_FindFunctionId(const char* name);

// The script's static object: a struct with the script's name as class text, made on
// first use and kept alive for the run. Null for a null script.
QBObjectBase* Script_MakeStaticObject(CScript* script);

// ---- Filling the table (the loader, and tests) ----------------------------------------

// Makes the table count indices long, every index without script (the old table is
// emptied first).
void Script_Reset(int32_t count);
// Puts a new script called name (kept as given: it must outlive the table) with the code
// word at index, replacing any script there; the table grows to hold index. Returns the
// script, or null for a negative index or a null name.
CScript* Script_Add(int32_t index, const char* name, uint32_t codeWord);
// Destroys every script and empties the table (count 0).
void Script_Clear();
