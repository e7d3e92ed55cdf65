// The script table: one record per script asset of the data file, by script index, with
// its name and its compiled function (with a compiled game every script binds its entry of
// the compiled-function table; without one it owns a code record over its CODE entry's
// bytecode). Script references are script indices plus
// 100000. The table is read from the SCPT chunk, bound by Script_Prepare
// (script/script_execute.h) and freed at shutdown. Main thread only.
//
// SCPT chunk (little-endian 32-bit words; offsets count from the start of the data image):
// script count n, then n entry offsets (0: no script at that index). Entry: name offset
// (0: none), code word (bit 31 constructor flag, bits 0-30 the code index).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "code/code.h"
#include "code/object.h"
#include "code/script_ref.h"
#include "script/image_reader.h"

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
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Binds the script to its code: the compiled-function table's entry at the code index
    // (bytecode mode: a code record over that CODE entry). False (nothing bound) when there
    // is no such entry.
    bool Compile();
    // True when bit 31 of the code word is set.
    bool IsConstructor() const { return (codeWord & SCRIPT_CODE_CONSTRUCTOR) != 0; }
    // Bits 0-30 of the code word.
    int32_t CodeIndex() const { return static_cast<int32_t>(codeWord & SCRIPT_CODE_INDEX_MASK); }

    std::unique_ptr<CCode> code;                      // bytecode mode's code record, else null
    const CompiledFunctionEntry* compiled = nullptr;  // compiled-function table entry, else null
    QBObjectBase* staticObject = nullptr;             // made on first use, with the name as class text
    uint32_t codeWord = 0;                            // bit 31 constructor, bits 0-30 code index
    const char* name = nullptr;                       // full name, used in place (data image); not owned
};

// ---- Lookups --------------------------------------------------------------------------

// The script at index 0 to count - 1, else null.
CScript* Script_GetByIndex(int32_t index);
// Number of script indices.
int32_t Script_GetCount();
// True when index (or a script reference, 100000 taken off) is inside the table and holds
// a script.
bool Script_Exists(int32_t indexOrRef);
// The script's name without its "qvl_Script_" prefix; "<undefined>" for an index outside
// the table, without script, or for a script without name.
const char* Script_GetName(int32_t indexOrRef);
// The script reference (index + 100000) of the script called name, with or without the
// "qvl_Script_" prefix, searching from the last index down; -1 when none.
int32_t Script_Find(const char* name);
// The index of the script whose full name is text, searching from the last index down;
// -1 when none.
int32_t Script_FindByFullName(const char* text);
// The first script (lowest index) bound to the compiled function, else null.
CScript* Script_FindByFunction(CompiledFunction function);
// The first script (lowest index) whose code index (bits 0-30 of its code word) is
// codeIndex, else null.
CScript* Script_FindByCodeIndex(int32_t codeIndex);

// The id of the first extension function called name in any extension package, else -1
// (declared with the packages in extension/extension_package.h; repeated here for the
// function registry, which looks names up through this header).
int32_t Extension_FindFunctionId(const char* name);

// The script's static object: a struct with the script's name as class text, made on
// first use and kept alive for the run. Null for a null script.
QBObjectBase* Script_MakeStaticObject(CScript* script);

// ---- Loading and freeing ----------------------------------------------------------------

// Empties the table when one exists (announcing it on the output console with the count):
// called when loading begins.
void Script_Init();
// Builds the table from the SCPT chunk at payloadOffset (payloadSize bytes) of the image;
// names point into the image, which must outlive the table. A damaged chunk (an offset or
// count outside the image, a name without its end) leaves the table empty and returns
// false with *error naming the entry; nothing is read outside the image.
bool Script_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Shutdown: frees the scripts, their names and the global-init code records (announced on
// the output console with both counts).
void Script_Free();

// ---- Filling the table directly (tests, and a game without data file) -------------------

// Makes the table count indices long, every index without script (the old table is
// emptied first).
void Script_Reset(int32_t count);
// Puts a new script called name (kept as given: it must outlive the table) with the code
// word at index, replacing any script there; the table grows to hold index. Returns the
// script, or null for a negative index or a null name.
CScript* Script_Add(int32_t index, const char* name, uint32_t codeWord);
// Destroys every script and the global-init code records and empties the table (count 0).
void Script_Clear();
