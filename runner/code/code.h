// Code records and the compiled game's tables. A code record (CCode) stands for one
// runnable body of the game: a script function, a script asset's top-level body, an
// object event, a timeline moment, a room's or a placed instance's creation code. With a
// compiled game loaded every record binds a native function of the compiled-function
// table; without one, a record takes the bytecode of its CODE entry (VMBuffer) and the
// interpreter runs it.
//
// The compiled game (the real game, the demo, or a test's own table) reaches the
// runtime through one seam: it installs an initialiser (CompiledCode_SetGame) that fills
// the descriptor (CompiledCodeInfo) with its name records and its compiled-function
// table. The loader then fetches the descriptor (CompiledCode_Load), binds the names to
// ids (CompiledCode_BindGlobals, CompiledCode_BindReferences) and makes the records.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code/code_run_flags.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/stack_trace.h"
#include "code/value.h"

// ---- Name records and the compiled-function table ---------------------------------------

// One name that compiled code uses, kept in the program's data: built-in functions and
// variables start with id -1 and get their ids by name at load; scripts carry
// 100000 + their script index from the start. Compiled code passes the id (and a member
// name's hint, below).
struct SlotRef {
    const char* name = nullptr;
    int32_t id = -1;
    // For a member name: the member-map entry where compiled code last found this member
    // (Member_Get, Member_Set). Objects filled by the same writes in the same order keep
    // a member at the same entry, so the next object's entry is tried first; the entry is
    // checked for the id, so a hint left by any other object only costs the usual probe.
    // Main thread only, like every member access of compiled code.
    mutable uint32_t hint = 0;
};

// One entry of the compiled-function table: a body, its trace name, and the name record
// of that name (null when compiled code never names it).
struct CompiledFunctionEntry {
    const char* name = nullptr;           // trace name, e.g. "qvl_Script_player_update_stats"
    CompiledFunction function = nullptr;  // the compiled body
    SlotRef* reference = nullptr;         // the SlotRef of that name, or null
};

// The descriptor the compiled game fills before the data file is loaded.
struct CompiledCodeInfo {
    const uint8_t* embeddedImage = nullptr;  // a data image linked into the program; null here
    uint32_t embeddedImageSize = 0;
    int32_t globalVariableCount = 0;             // global variables the compiled code declares
    int32_t instanceVariableCount = 0;           // instance variables it declares
    int32_t codeCount = 0;                       // bodies, and entries of the compiled-function table
    SlotRef** variableReferences = nullptr;      // null-terminated list
    SlotRef** functionReferences = nullptr;      // null-terminated list
    CompiledFunctionEntry* functions = nullptr;  // codeCount entries
    StackTraceFrame** stackTraceHead = nullptr;  // where compiled code keeps the innermost frame
};

// The compiled game's initialiser (CompiledCode_Init of the linked game).
using CompiledGameInit = void (*)(CompiledCodeInfo* info);

// Installs the initialiser of the compiled game linked into the program (null: none).
// The game's start-up registration, the demo and tests call this before loading.
void CompiledCode_SetGame(CompiledGameInit init);
// Has the installed initialiser fill info (cleared first); false when no game is installed.
bool CompiledCode_Init(CompiledCodeInfo* info);
// The loader's step: makes the descriptor, has the game fill it and keeps it until
// Code_Shutdown. The descriptor, or null when no game is installed or the game filled a
// table that cannot be used (negative counts, entries without a table); then a message
// goes to the output console.
const CompiledCodeInfo* CompiledCode_Load();
// The descriptor kept by CompiledCode_Load, or null.
const CompiledCodeInfo* CompiledCode_GetInfo();
// The compiled-function table's entry at index, or null outside the table (or without
// descriptor).
const CompiledFunctionEntry* CompiledCode_GetEntry(int32_t index);

// Binds the first globalVariableCount variable references as globals: each name gets
// its id from the variable-name tables and joins the global-name list. The tables are
// started for the descriptor's counts. False without descriptor.
bool CompiledCode_BindGlobals();
// Binds the remaining names: variable references (ids below 100000 by name; ids from
// 100000 enter their name at that slot), function references (the id Function_Find gives)
// and the SlotRef of every compiled-function entry. Also binds the runtime's own
// references (the internal functions the compiled-code helpers call). A function name
// that resolves to nothing refuses the binding: false, and *error (when given) names
// it. False without descriptor.
bool CompiledCode_BindReferences(std::string* error);

// ---- Bytecode buffers -----------------------------------------------------------------

// The bytecode of a code record, run by the interpreter (not part of compiled mode).
class VMBuffer {
public:
    VMBuffer() = default;
    // Frees owned bytecode (bytecode inside the data image is not owned).
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t length = 0;                    // bytecode length in bytes
    int32_t localCount = 0;                // from the code entry
    int32_t start = 0;                     // where the code starts inside its (shared) block
    uint32_t argumentWord = 0;             // from the code entry
    const uint8_t* code = nullptr;         // the bytecode
    std::unique_ptr<uint8_t[]> ownedCode;  // set when the bytecode is not inside the data image
};

// ---- Code records ---------------------------------------------------------------------

// Kinds of a code record.
constexpr int32_t CODE_KIND_SCRIPT = 1;  // runnable code (every record the readers make)
constexpr int32_t CODE_KIND_EVENT = 2;   // runnable code
constexpr int32_t CODE_KIND_CONSTANT = 3;
// Bit 31 of the index given to CCode: the code is a constructor.
constexpr uint32_t CODE_INDEX_CONSTRUCTOR = 0x80000000u;
// Bit 31 of CCode::flags: the code is a constructor.
constexpr uint32_t CODE_FLAG_CONSTRUCTOR = 0x80000000u;

class CCode {
public:
    // A record for a code index whose bit 31 is the constructor flag; kind is 0 for every
    // reader (the record's kind becomes kind + 1). In compiled mode the record binds entry
    // index of the compiled-function table; without a compiled game it takes the bytecode
    // of the loaded CODE entry index. An index outside the table or the entries binds
    // nothing and runs nothing. Every record but one for index -1 (no code) joins the global list.
    CCode(uint32_t index, int32_t kind);
    // Leaves the global list.
    virtual ~CCode();

    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // True when the compiled function takes the script form (self, other, result, args).
    bool IsScript() const { return scriptFlag != 0; }
    // The code's static struct, made on first use (named after the code) and kept for the run.
    QBObjectBase* GetStaticObject();

    CCode* next = nullptr;  // the global list
    int32_t kind = CODE_KIND_SCRIPT;
    int32_t word = 1;                    // not read by the runtime
    const char* source = "";             // source text (bytecode mode with the debug file), else ""
    const char* sourceCopy = "";         // second copy of it
    RValue constant;                     // the value of a constant record (kind 3); unset otherwise
    std::unique_ptr<VMBuffer> bytecode;  // null in compiled mode
    std::unique_ptr<VMBuffer> lineInfo;  // null in compiled mode
    const char* name = nullptr;          // trace name, or null for a record without entry
    int32_t index = 0;                   // code index (bit 31 removed)
    const CompiledFunctionEntry* compiled = nullptr;  // the binding, or null
    bool unlisted = false;   // kept for the loader; the destructor unlinks the record anyway
    int32_t scriptFlag = 0;  // compiled mode: 1 for "qvl_Script"/"qvl_GlobalScript" names
    uint16_t localCount = 0;
    uint16_t argumentCount = 0;
    uint32_t flags = 0;                    // CODE_FLAG_CONSTRUCTOR and the entry's flag bits
    QBObjectBase* staticObject = nullptr;  // made on first use, or null

private:
    // Bytecode mode: takes name, bytecode, counts and flag bits from CODE entry index.
    void TakeEntryBytecode();
};

// The global list of records (all but those made for -1), newest first, and its count.
CCode* Code_GetListHead();
int32_t Code_GetListCount();
// The first listed record with that code index, or null.
CCode* Code_FindByIndex(int32_t index);

// ---- The code table and running code ----------------------------------------------------

// Appends a record to the code table: a new record for codeIndex in compiled mode (or when
// bytecode is loaded) and for an index other than -1, else an empty slot. The table owns
// the records. Returns the slot's position.
int32_t Code_Add(int32_t codeIndex, int32_t kind);
// The record at position index of the code table, or null past the end (or an empty slot).
CCode* Code_GetByIndex(int32_t index);
// Positions in the code table.
int32_t Code_GetCount();

// Code execution, on by default; off ("-oldexec") every code record run does nothing and
// reports success, so no script or event code runs.
void Code_SetExecutionEnabled(bool enabled);
bool Code_ExecutionEnabled();

// Runs a code record: a script (script flag set) as (self, other, result, 0 arguments),
// any other compiled code as (self, other); a constant record copies its value into result.
// True unless the run failed; true when no compiled game is loaded or code is null.
// Script errors pass through as QBQVLException.
bool Code_Execute(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int argc);
// Code_Execute; a failed run raises the pending error text as a script error and clears it.
bool Code_ExecuteChecked(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int argc);
// The compiled function an event handler's record calls with no result (a compiled record
// that is neither a script nor a constant), or null (always null while code execution is
// off). Passes that run one handler on many
// instances call it through Code_ExecuteDirect and skip the per-run result handling. Inline:
// every event a handler runs for asks it.
inline CompiledFunction Code_DirectFunction(const CCode* code);
// Runs a function found by Code_DirectFunction exactly as Code_ExecuteChecked runs its record,
// and with argument_relative cleared, as every handler's run starts: one store clears the
// run flags (code/code_run_flags.h) and argument_relative together.
inline bool Code_ExecuteDirect(CompiledFunction function, QBObjectBase* self, QBObjectBase* other);
// Code_Execute; a failed run makes result the string "ERROR".
bool Code_ExecuteOrError(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int argc);
// Marks the current run as failed with text (the interpreter's report of a failed run).
void Code_SetPendingError(const char* text);
// Raises the pending error text of a failed run as a script error and clears the failure;
// false (when the raise returns).
bool Code_RaisePendingError();

// Shutdown: the code table and its records are freed and the descriptor dropped, so a
// relaunch starts from an empty loader. (The path and timeline tables are freed by their
// own shutdown steps.)
void Code_Shutdown();

// ---- Inline details ------------------------------------------------------------------------

// True while code execution is on and a compiled game is loaded: Code_DirectFunction's
// condition besides the record itself. Kept by code.cpp wherever either changes.
extern bool g_CodeDirectCalls;

inline CompiledFunction Code_DirectFunction(const CCode* code) {
    if (!g_CodeDirectCalls || code == nullptr || code->kind == CODE_KIND_CONSTANT) return nullptr;
    if (code->compiled == nullptr || code->IsScript()) return nullptr;
    return code->compiled->function;
}

inline bool Code_ExecuteDirect(CompiledFunction function, QBObjectBase* self, QBObjectBase* other) {
    CodeRun_ClearFlags();
    function(self, other, nullptr, 0, nullptr);
    // Kept off the straight path: a dispatch pass makes this run once per instance.
    if (g_CodeRunFlags.failed) [[unlikely]]
        return Code_RaisePendingError();
    return true;
}
