/*
 * Keeps all paths in one vector of slots whose position is the path's index. Lookups go through a
 * shared validity test that rejects both indices out of range and emptied slots. Adding and
 * duplicating append at the end, while deleting only clears a slot, so the vector shrinks only
 * when the whole table is emptied. A capacity number is kept beside the vector and follows its own
 * growth rule, independent of the storage the vector reserves.
 */
#include "path/path_table.h"

#include <optional>
#include <string>
#include <vector>

#include "code/script_error.h"
#include "path/path.h"

namespace {

// One slot: the path (null when empty) and its name (absent for a path made by path_assign
// in an emptied slot).
struct PathSlot {
    std::unique_ptr<CPath> path;
    std::optional<std::string> name;
};

struct PathTable {
    std::vector<PathSlot> slots;
    int32_t capacity = 0;
};

PathTable& Table() {
    static PathTable table;
    return table;
}

}  // namespace

static bool IsValid(int32_t index) {
    const PathTable& t = Table();
    return index >= 0 && static_cast<size_t>(index) < t.slots.size() &&
           t.slots[static_cast<size_t>(index)].path != nullptr;
}

static std::string NewPathName(int32_t index) {
    return "__newpath" + std::to_string(index);
}

// Appends a slot holding path, growing the capacity as the table's growth rule says.
static int32_t AppendSlot(std::unique_ptr<CPath> path, std::string name) {
    PathTable& t = Table();
    const auto length = static_cast<int32_t>(t.slots.size());
    // An empty table goes to 11, then 16, then 24. The second branch covers small capacities where
    // half as much again rounds down to no gain: 1 * 3 / 2 is 1, so the result is 1 + 11 = 12.
    if (length >= t.capacity) {
        const int32_t grown = t.capacity * 3 / 2;
        t.capacity = grown > length ? grown : length + 11;
    }
    t.slots.push_back(PathSlot{std::move(path), std::move(name)});
    return length;
}

// The slot owns the path. Appending may move the slots but not the path itself, so the pointer
// holds until that path is deleted or the table is emptied.
CPath* Path_Find(int32_t index) {
    return IsValid(index) ? Table().slots[static_cast<size_t>(index)].path.get() : nullptr;
}

bool Path_Exists(int32_t index) {
    return IsValid(index);
}

// The text belongs to the slot, so the pointer must not be kept across calls that add, delete or
// free paths.
const char* Path_GetName(int32_t index) {
    if (!IsValid(index)) return "<undefined>";
    const PathSlot& slot = Table().slots[static_cast<size_t>(index)];
    return slot.name ? slot.name->c_str() : "";
}

int32_t Path_FindByName(const char* text) {
    if (text == nullptr) return -1;
    const PathTable& t = Table();
    for (size_t i = 0; i < t.slots.size(); ++i) {
        const PathSlot& slot = t.slots[i];
        if (slot.path != nullptr && slot.name && *slot.name == text) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Path_Add() {
    // The length before appending is the index the new slot will get, so name and result agree.
    const auto index = static_cast<int32_t>(Table().slots.size());
    return AppendSlot(std::make_unique<CPath>(), NewPathName(index));
}

int32_t Path_Duplicate(int32_t index) {
    if (!IsValid(index)) return -1;
    PathTable& t = Table();
    auto copy = std::make_unique<CPath>();
    copy->Assign(*t.slots[static_cast<size_t>(index)].path);
    const auto added = static_cast<int32_t>(t.slots.size());
    t.slots.push_back(PathSlot{std::move(copy), NewPathName(added)});
    // Capacity becomes the exact length here and may go down: with 5 slots and capacity 11, a
    // duplicate leaves 6 and 6, and the next Path_Add raises it to 9.
    t.capacity = static_cast<int32_t>(t.slots.size());
    return added;
}

bool Path_Assign(int32_t target, int32_t source) {
    // Tested before validity, so two equal indices raise the error even when they name no path.
    if (target == source) {
        Runtime_ErrorText("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathTable& t = Table();
    if (!IsValid(source) || target < 0 || static_cast<size_t>(target) >= t.slots.size()) return false;
    PathSlot& slot = t.slots[static_cast<size_t>(target)];
    // Only the path is made or overwritten. An occupied target keeps its name, and an emptied one
    // stays without a name.
    if (slot.path == nullptr) slot.path = std::make_unique<CPath>();
    slot.path->Assign(*t.slots[static_cast<size_t>(source)].path);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!IsValid(index)) return false;
    PathSlot& slot = Table().slots[static_cast<size_t>(index)];
    slot.path.reset();
    // The name goes too, so a path later assigned into this slot does not inherit it.
    slot.name.reset();
    return true;
}

void Path_FreeAll() {
    PathTable& t = Table();
    t.slots.clear();
    t.slots.shrink_to_fit();
    t.capacity = 0;
}

int32_t Path_Count() {
    int32_t count = 0;
    for (const PathSlot& slot : Table().slots)
        if (slot.path != nullptr) ++count;
    return count;
}

void Path_ResetTableStorage() {
    // Nothing can have been made yet: forgetting the storage is emptying it.
    PathTable& t = Table();
    t.slots = std::vector<PathSlot>();
    t.capacity = 0;
}

int32_t Path_GetLength() {
    return static_cast<int32_t>(Table().slots.size());
}

int32_t Path_GetCapacity() {
    return Table().capacity;
}

void Path_SetTableLength(int32_t count) {
    Path_FreeAll();
    if (count <= 0) return;
    PathTable& t = Table();
    t.slots.resize(static_cast<size_t>(count));
    // The table counts as full at once: after loading 10 slots, the first Path_Add grows the
    // capacity to 15.
    t.capacity = count;
}

bool Path_Put(int32_t index, std::unique_ptr<CPath> path, const char* name) {
    PathTable& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.slots.size()) return false;
    PathSlot& slot = t.slots[static_cast<size_t>(index)];
    // Path was taken by value, so a refused one is destroyed on return.
    if (slot.path != nullptr || path == nullptr) return false;
    slot.path = std::move(path);
    if (name != nullptr) slot.name = std::string(name);
    return true;
}
