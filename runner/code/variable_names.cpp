#include "code/variable_names.h"

#include <memory>

#include "code/str_hash_map.h"
#include "code/value.h"
#include "variable/builtin_variable.h"

namespace {

// Room the global-name list starts with and gains each time it is full.
constexpr uint32_t kGlobalStep = 8;

// A list of name copies with an index by text (the first entry of a text wins, as a
// search from the first entry would find). Copies are kept for the run.
struct NameList {
    std::unique_ptr<StrHashMap> index;
    char** names = nullptr;  // Code_Alloc block of capacity entries
    uint32_t count = 0;
    uint32_t capacity = 0;

    // Empties the list and gives it room for capacity names; false when memory runs out.
    bool Reset(uint32_t room) {
        Code_Free(names);
        names = nullptr;
        count = 0;
        capacity = 0;
        index = std::make_unique<StrHashMap>(128);
        return Reserve(room);
    }
    bool Reserve(uint32_t room) {
        if (room <= capacity) return true;
        void* grown = Code_Realloc(names, static_cast<size_t>(room) * sizeof(char*));
        if (grown == nullptr) return false;
        names = static_cast<char**>(grown);
        capacity = room;
        return true;
    }
    // The index of name, or -1.
    int32_t Find(const char* name) const {
        int32_t found = -1;
        return index->Find(name, &found) ? found : -1;
    }
    // Appends a copy of name, growing by step when full; its index or -1.
    int32_t Append(const char* name, uint32_t step) {
        if (count == capacity && !Reserve(capacity + step)) return -1;
        char* copy = Code_StrDup(name);
        if (copy == nullptr) return -1;
        const auto at = static_cast<int32_t>(count);
        if (Find(name) < 0 && !index->Insert(copy, at)) {
            Code_Free(copy);
            return -1;
        }
        names[count++] = copy;
        return at;
    }
};

struct VariableNameTables {
    NameList globals;            // global variables in load order
    NameList instanceVariables;  // the older layout's instance variables by slot index
    bool newLayout = true;
};

// Made on first use and kept for the whole process.
VariableNameTables& Tables() {
    static VariableNameTables* tables = [] {
        auto* made = new VariableNameTables;
        made->globals.Reset(kGlobalStep);
        made->instanceVariables.Reset(0);
        return made;
    }();
    return *tables;
}

}  // namespace

void VariableNames_Init(int32_t globalCount, int32_t slotNameCount, int32_t /*localsSlotCount*/) {
    VariableNameTables& t = Tables();
    t.globals.Reset(globalCount > 0 ? static_cast<uint32_t>(globalCount) : 0);
    // Only room is made: a slot id handed out earlier in the run (the global struct's
    // members are named before the compiled code binds) must keep naming the same name.
    if (slotNameCount > 0) MemberNames_Reserve(static_cast<uint32_t>(slotNameCount));
}

int32_t VariableNames_AddGlobal(const char* name) {
    if (name == nullptr) return -1;
    return Tables().globals.Append(name, kGlobalStep);
}

int32_t VariableNames_GetGlobalCount() {
    return static_cast<int32_t>(Tables().globals.count);
}

const char* VariableNames_GetGlobalName(int32_t index) {
    const NameList& list = Tables().globals;
    return index >= 0 && static_cast<uint32_t>(index) < list.count ? list.names[index] : nullptr;
}

int32_t VariableNames_Find(const char* name, int32_t /*kind*/) {
    if (name == nullptr) return -1;
    const int32_t global = Tables().globals.Find(name);
    if (global >= 0) return global;
    const int32_t member = MemberNames_FindInMap(name);
    if (member >= 0) return member;
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) return builtin;
    return MemberNames_AddAtEnd(name);
}

int32_t Variable_FindIdByName(const char* name) {
    if (name == nullptr) return -1;
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) return builtin;
    NameList& list = Tables().instanceVariables;
    int32_t index = list.Find(name);
    if (index < 0) index = list.Append(name, 1);  // the older layout grows it one entry at a time
    return index < 0 ? -1 : VARIABLE_SLOT_BASE + index;
}

const char* VariableNames_GetInstanceVariableName(uint32_t index) {
    const NameList& list = Tables().instanceVariables;
    return index < list.count ? list.names[index] : nullptr;
}

int32_t Variable_GetIdForKind(const char* name, int32_t kind) {
    if (name == nullptr) return -1;
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) return builtin;
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 4:
            return MemberNames_FindInMap(name);
        default:
            return -1;
    }
}

void VariableNames_SetNewLayout(bool newLayout) {
    Tables().newLayout = newLayout;
}

bool VariableNames_IsNewLayout() {
    return Tables().newLayout;
}
