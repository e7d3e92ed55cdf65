/*
 * Keeps the growing table that maps built-in names to handlers, and resolves a name to a function
 * id. Registration appends entries, and an entry's index serves as its id, so order matters.
 * Lookup tries scripts first, then extensions, then this table, and offsets the first two into
 * their own id ranges.
 */
#include "function/function_registry.h"

#include <cstring>

#include "code/console.h"
#include "code/value.h"
#include "platform/memory_manager.h"
#include "script/script.h"

FunctionTable g_FunctionTable;

// Makes room for one more entry; false (table unchanged) when memory runs out.
static bool Function_Grow() {
    if (g_FunctionTable.count < g_FunctionTable.capacity) return true;
    const int32_t capacity = g_FunctionTable.capacity == 0 ? FUNCTION_TABLE_FIRST_CAPACITY
                                                           : g_FunctionTable.capacity + FUNCTION_TABLE_GROWTH;
    // The result goes into a local first, so the old entries are not lost when this fails. Growth
    // can move the array, so entry pointers taken earlier must not be kept across a registration.
    void* block =
        MemoryManager::Realloc(g_FunctionTable.entries, sizeof(BuiltinFunction) * capacity, __FILE__, __LINE__);
    if (block == nullptr) return false;
    g_FunctionTable.entries = static_cast<BuiltinFunction*>(block);
    g_FunctionTable.capacity = capacity;
    return true;
}

// The index of the first built-in called name, or -1.
static int32_t Function_FindBuiltin(const char* name) {
    for (int32_t i = 0; i < g_FunctionTable.count; ++i) {
        // The first match wins: a name registered twice stays in the table, but its second entry
        // is not found by name.
        if (std::strcmp(g_FunctionTable.entries[i].name, name) == 0) return i;
    }
    return -1;
}

bool Function_Add(const char* name, BuiltinHandler handler, int32_t argumentCount, BuiltinFastForm fast) {
    if (name == nullptr) {
        OutputConsole_Printf("Function_Add: a built-in without a name was not registered\n");
        return false;
    }
    // A cut name would bind to the wrong function or to none; refuse it whole instead.
    const size_t length = Text_BoundedLength(name, FUNCTION_NAME_SIZE);
    if (length >= static_cast<size_t>(FUNCTION_NAME_SIZE)) {
        OutputConsole_Printf(
            "Function_Add: built-in name \"%.63s...\" is longer than %d bytes; not registered\n", name,
            FUNCTION_NAME_SIZE - 1);
        return false;
    }
    if (!Function_Grow()) {
        OutputConsole_Printf("Function_Add: out of memory registering \"%s\"\n", name);
        return false;
    }
    BuiltinFunction& entry = g_FunctionTable.entries[g_FunctionTable.count];
    // Only the pointer is stored, so the name must outlive the table.
    entry.name = name;
    entry.handler = handler;
    entry.argumentCount = argumentCount;
    entry.fast = fast;
    ++g_FunctionTable.count;
    return true;
}

void Function_AddRows(std::span<const BuiltinRow> rows) {
    // A refused row does not stop the rest, but the rows after it then get ids one lower.
    for (const BuiltinRow& row : rows) Function_Add(row.name, row.handler, row.argumentCount, row.fast);
}

bool Function_Find(const char* name, int32_t* id) {
    int32_t found = -1;
    if (name != nullptr && name[0] != '\0') {
        const int32_t script = Script_FindByFullName(name);
        if (script >= 0) {
            // Script 5 becomes FUNCTION_ID_SCRIPT_BASE + 5. A script therefore hides an extension
            // function or built-in of the same name.
            found = FUNCTION_ID_SCRIPT_BASE + script;
        } else {
            const int32_t extension = Extension_FindFunctionId(name);
            found = extension >= 0 ? FUNCTION_ID_EXTENSION_BASE + extension : Function_FindBuiltin(name);
        }
    }
    if (id != nullptr) *id = found;
    return found >= 0;
}

void Function_GetInfo(int32_t id, const BuiltinFunction** entry, BuiltinHandler* handler,
                      int32_t* argumentCount) {
    const BuiltinFunction* found = Function_GetEntry(id);
    // For an unknown id the outputs keep their old values, so callers should set them beforehand.
    if (found == nullptr) return;
    if (entry != nullptr) *entry = found;
    if (handler != nullptr) *handler = found->handler;
    if (argumentCount != nullptr) *argumentCount = found->argumentCount;
}

void Function_Replace(const char* name, BuiltinHandler handler) {
    if (name == nullptr) return;
    const int32_t index = Function_FindBuiltin(name);
    if (index >= 0) {
        g_FunctionTable.entries[index].handler = handler;
        // The fast form belongs to the old handler and could still be run in its place, so it is
        // dropped. Id and argument count stay.
        g_FunctionTable.entries[index].fast = nullptr;
    }
}

void Function_Clear() {
    MemoryManager::Free(g_FunctionTable.entries);
    // Resetting the whole struct clears the freed pointer and both counters, so registration can
    // start again from the first capacity.
    g_FunctionTable = FunctionTable{};
}

int32_t Function_GetCount() {
    return g_FunctionTable.count;
}

int32_t Function_GetCapacity() {
    return g_FunctionTable.capacity;
}
