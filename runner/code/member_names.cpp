#include "code/member_names.h"

#include <cstring>
#include <memory>

#include "code/str_hash_map.h"
#include "code/value.h"
#include "code/variable_names.h"
#include "variable/builtin_variable.h"

namespace {

// Room the slot-name table starts with and gains each time it is full.
constexpr uint32_t kSlotNameStep = 8;
// Capacity of the member-name map at start.
constexpr uint32_t kMemberMapCapacity = 128;
// Slot indices beyond this are refused: an id that far out is a damaged reference, and
// its table would be gigabytes.
constexpr uint32_t kSlotIndexLimit = 1u << 24;
constexpr const char* kUnknownVariable = "<unknown variable>";

// The member-name map and the slot-name table. Name copies are made once and kept for
// the run: the map's keys and every name handed out point at them.
struct MemberNameTables {
    std::unique_ptr<StrHashMap> map;
    char** names = nullptr;  // Code_Alloc block of capacity entries; null where no name was given
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t firstGap = 0;  // no null entry lies below this index
    int32_t changes = 0;    // grows with every name that gains an id
};

// The tables, made on first use and kept for the whole process (never destroyed, so no
// exit-time code touches the allocator after it may have gone).
MemberNameTables& Tables() {
    static MemberNameTables* tables = [] {
        auto* made = new MemberNameTables;
        made->map = std::make_unique<StrHashMap>(kMemberMapCapacity);
        made->names = static_cast<char**>(Code_Realloc(nullptr, kSlotNameStep * sizeof(char*)));
        made->capacity = made->names != nullptr ? kSlotNameStep : 0;
        return made;
    }();
    return *tables;
}

}  // namespace

// Grows the slot-name table to at least wanted entries; new entries are null.
static bool SlotNames_Ensure(MemberNameTables& t, uint32_t wanted) {
    if (wanted <= t.capacity) return true;
    if (wanted > kSlotIndexLimit) return false;
    void* grown = Code_Realloc(t.names, static_cast<size_t>(wanted) * sizeof(char*));
    if (grown == nullptr) return false;
    t.names = static_cast<char**>(grown);
    std::memset(t.names + t.capacity, 0, (wanted - t.capacity) * sizeof(char*));
    t.capacity = wanted;
    return true;
}

// Grows a full table by its step.
static bool SlotNames_MakeRoomAt(MemberNameTables& t, uint32_t index) {
    if (index < t.capacity) return true;
    const uint32_t steps = (index + 1 - t.capacity + kSlotNameStep - 1) / kSlotNameStep;
    return SlotNames_Ensure(t, t.capacity + steps * kSlotNameStep);
}

// Stores a copy of name in slot index and maps it to that slot's id; -1 (table as before)
// when memory runs out.
static int32_t SlotNames_Bind(MemberNameTables& t, uint32_t index, const char* name) {
    if (!SlotNames_MakeRoomAt(t, index)) return -1;
    char* copy = Code_StrDup(name);
    if (copy == nullptr) return -1;
    const int32_t id = VARIABLE_SLOT_BASE + static_cast<int32_t>(index);
    if (!t.map->Insert(copy, id)) {
        Code_Free(copy);
        return -1;
    }
    t.names[index] = copy;
    if (index > t.count && t.firstGap > t.count) t.firstGap = t.count;  // entries in between stay null
    if (index + 1 > t.count) t.count = index + 1;
    ++t.changes;
    return id;
}

// The first null entry below the count, or the count.
static uint32_t SlotNames_FreeIndex(MemberNameTables& t) {
    uint32_t i = t.firstGap;
    while (i < t.count && t.names[i] != nullptr) ++i;
    t.firstGap = i;
    return i;
}

int32_t MemberNames_FindInMap(const char* name) {
    int32_t id = -1;
    return Tables().map->Find(name, &id) ? id : -1;
}

int32_t MemberNames_AddAtEnd(const char* name) {
    if (name == nullptr) return -1;
    MemberNameTables& t = Tables();
    return SlotNames_Bind(t, t.count, name);
}

bool MemberNames_Reserve(uint32_t count) {
    return SlotNames_Ensure(Tables(), count);
}

uint32_t MemberNames_GetSlotCount() {
    return Tables().count;
}

uint32_t MemberNames_GetSlotCapacity() {
    return Tables().capacity;
}

const char* MemberNames_GetSlotName(uint32_t index) {
    const MemberNameTables& t = Tables();
    return index < t.count ? t.names[index] : nullptr;
}

int32_t Variable_GetSlotId(const char* name) {
    if (name == nullptr) return -1;
    const int32_t known = Variable_FindSlotId(name);
    if (known >= 0) return known;
    MemberNameTables& t = Tables();
    return SlotNames_Bind(t, SlotNames_FreeIndex(t), name);
}

int32_t Variable_GetSlotId(QBObjectBase* /*object*/, const char* name) {
    return Variable_GetSlotId(name);
}

int32_t Variable_FindSlotId(const char* name) {
    if (name == nullptr) return -1;
    const int32_t id = MemberNames_FindInMap(name);
    if (id >= 0) return id;
    // Built-in names never enter the map, so every lookup asks the built-in table too:
    // a member stored under "x" must be found again by the same name.
    return Variable_FindBuiltinId(name);
}

int32_t Variable_FindSlotId(QBObjectBase* /*object*/, const char* name) {
    return Variable_FindSlotId(name);
}

int32_t Variable_LookupSlotId(const char* name) {
    return Variable_FindSlotId(name);
}

bool Variable_RegisterName(const char* name, int32_t id) {
    if (name == nullptr || id < VARIABLE_SLOT_BASE) return false;
    MemberNameTables& t = Tables();
    const uint32_t index = static_cast<uint32_t>(id - VARIABLE_SLOT_BASE);
    const int32_t had = MemberNames_FindInMap(name);
    if (had >= 0) return had == id;
    if (index < t.count && t.names[index] != nullptr) return false;  // the slot is another name's
    return SlotNames_Bind(t, index, name) == id;
}

const char* Variable_GetNameById(int32_t id) {
    if (id < 0) return kUnknownVariable;
    if (id < VARIABLE_SLOT_BASE) return Variable_GetBuiltinName(id);
    const uint32_t index = static_cast<uint32_t>(id - VARIABLE_SLOT_BASE);
    const char* name = VariableNames_IsNewLayout() ? MemberNames_GetSlotName(index)
                                                   : VariableNames_GetInstanceVariableName(index);
    // A slot below the count that never got a name has none to show; callers print the
    // result, so it is never null.
    return name != nullptr ? name : kUnknownVariable;
}

const char* Variable_GetNameById(QBObjectBase* /*object*/, int32_t id) {
    return Variable_GetNameById(id);
}

int32_t Variable_NameCount() {
    return Tables().changes + Variable_BuiltinChangeCount();
}
