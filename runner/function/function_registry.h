// The built-in function registry: the one table of every built-in that game code can
// call, in registration order. A built-in's id is its index in the table; ids are given
// once (entries are only appended) and are the same on every start of the process. The
// same id space names scripts (100000 + script index) and extension functions
// (500000 + extension function id), so one lookup by name tells what a name calls.
//
// Main thread only: built-ins are registered at start-up and the table is only read
// afterwards (Function_Replace changes handlers, never names, counts or ids).
#pragma once

#include <cstdint>
#include <span>

#include "code/object.h"

// Bytes a built-in's name may take: 63 characters and the terminating zero.
constexpr int32_t FUNCTION_NAME_SIZE = 64;
// Entries the table's first block holds: room for every built-in the runner registers, so
// start-up makes the table once instead of copying it at each growth step and leaving the
// smaller blocks behind in the heap.
constexpr int32_t FUNCTION_TABLE_FIRST_CAPACITY = 2560;
// Entries added to the table each time it is full after that.
constexpr int32_t FUNCTION_TABLE_GROWTH = 500;
// First function id of scripts (100000 + script index) and of extension functions.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

// A built-in's fast form, for compiled calls that pass exactly its argument count, all of
// them numbers: args holds their values and result starts undefined (flags 0), or, where
// the call drops the result, is a shared value nothing reads (the last dropped result),
// which the form writes and never reads. It either does what the handler does for those
// arguments, leaves in result what the handler would (set with Value_Init*, nothing
// counted) and returns true, or, for arguments that could raise an error or need the
// handler's own path, does nothing and returns false, and the call goes to the handler.
// It never raises an error, so it needs neither the argument frame nor CurrentBuiltinName.
using BuiltinFastForm = bool (*)(QBObjectBase* self, const double* args, RValue* result);

// One entry of the table.
struct BuiltinFunction {
    const char* name;               // script-visible name, compared byte for byte
    BuiltinHandler handler;         // the native function that implements it
    int32_t argumentCount;          // arguments expected; -1 = any number
    BuiltinFastForm fast;           // its fast form, or null
};

// One row of a registrar's table, as the registrar adds it.
struct BuiltinRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;           // -1: any; never checked on a call
    BuiltinFastForm fast = nullptr;  // the handler's fast form, if it has one
};

// Appends a built-in; its id is the count before the call. A second registration of a
// name adds a second entry. A missing name, or one of FUNCTION_NAME_SIZE bytes or more,
// is refused (never cut) with a message on the output console: false, nothing added.
// The entry keeps name itself, not a copy (copies of some two thousand names made the
// table a fifth of a megabyte at start-up), so name must stay valid and unchanged until
// Function_Clear: registrars pass string literals or static tables of them.
bool Function_Add(const char* name, BuiltinHandler handler, int32_t argumentCount,
                  BuiltinFastForm fast = nullptr);
// Appends every row with Function_Add, in table order (the order is the table index that
// compiled code calls).
void Function_AddRows(std::span<const BuiltinRow> rows);
// True and the function id of the script, extension function or built-in called name
// (a script shadows both others, an extension function a built-in); false and -1 for
// none, a null or an empty name.
bool Function_Find(const char* name, int32_t* id);
// For a built-in id (0 to count - 1): the entry, its handler and argument count (null
// outputs are skipped). Any other id leaves all outputs as they were.
void Function_GetInfo(int32_t id, const BuiltinFunction** entry, BuiltinHandler* handler,
                      int32_t* argumentCount);
// Gives the first built-in called name a new handler (its argument count stays) and no
// fast form (the old one was the old handler's); nothing when no entry has the name.
void Function_Replace(const char* name, BuiltinHandler handler);
// Releases the table (shutdown): count and capacity 0.
void Function_Clear();
// Number of registered built-ins.
int32_t Function_GetCount();
// Entries the table can hold before it grows (0 before the first registration).
int32_t Function_GetCapacity();
// The entry of a built-in id, or null outside 0 to count - 1 (the call by index and the
// profiler read entries directly; never keep the pointer across a registration).
inline const BuiltinFunction* Function_GetEntry(int32_t id);

// The process-wide table. The entries live in one memory-manager block that may move when
// it grows, so nothing outside keeps a pointer across a registration. Written only by the
// functions above; read here so that every built-in call finds its entry in two loads.
struct FunctionTable {
    BuiltinFunction* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern FunctionTable g_FunctionTable;

inline const BuiltinFunction* Function_GetEntry(int32_t id) {
    // One unsigned comparison also refuses negative ids.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(g_FunctionTable.count)) return nullptr;
    return &g_FunctionTable.entries[id];
}
