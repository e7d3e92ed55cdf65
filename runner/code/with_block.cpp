#include "code/with_block.h"

#include <unordered_set>
#include <vector>

#include "code/script_error.h"
#include "code/value.h"
#include "code/variable_targets.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"

// Target numbers with a selection of their own (besides those of variable_targets.h).
static constexpr int32_t kWithSelfAlias = -6;
static constexpr int32_t kWithLocal = -7;

// The room's instance list for -3 is the one variable access uses (the current room's
// active list, in room order), and so is "active".

namespace {

// The instances a with-block selects, in selection order, each once.
struct Selection {
    std::vector<QBObjectBase*> instances;
    std::unordered_set<QBObjectBase*> seen;

    void Add(CInstance* instance) {
        if (!Instance_IsActive(instance) || !seen.insert(instance).second) return;
        instances.push_back(instance);
    }
};

void AddToSelection(CInstance* instance, void* context) {
    static_cast<Selection*>(context)->Add(instance);
}

}  // namespace

// Every active instance of object index and of the objects derived from it.
static void SelectObject(int32_t objectIndex, Selection* selection) {
    const CObjectKW* record = Object_FindRecord(objectIndex);
    if (record == nullptr) return;
    for (const SLinkedList::Node* node = record->recursiveInstances.First(); node != nullptr;
         node = node->next)
        selection->Add(node->instance);
}

// A list holding only the null first entry (single targets).
static void With_MakeEmptyList(WithBlock* block) {
    block->list = static_cast<QBObjectBase**>(Code_Alloc(sizeof(QBObjectBase*)));
    block->list[0] = nullptr;
    block->cursor = block->list + 1;
}

// One selected object: self := it, other := the old self.
static int32_t With_Single(WithBlock* block, QBObjectBase** self, QBObjectBase** other,
                           QBObjectBase* object) {
    With_MakeEmptyList(block);
    *other = block->savedSelf;
    *self = object;
    return 1;
}

// Several: the last goes into self, the others into the list, which With_Next walks back.
static int32_t With_Many(WithBlock* block, QBObjectBase** self, QBObjectBase** other,
                         const std::vector<QBObjectBase*>& selected) {
    const size_t count = selected.size();
    if (count == 0) return 0;
    block->list = static_cast<QBObjectBase**>(Code_Alloc(count * sizeof(QBObjectBase*)));
    block->list[0] = nullptr;
    for (size_t i = 0; i + 1 < count; ++i) block->list[i + 1] = selected[i];
    block->cursor = block->list + count;
    *other = block->savedSelf;
    *self = selected[count - 1];
    return static_cast<int32_t>(count);
}

// The selection of a target number.
static int32_t With_BeginNumber(WithBlock* block, QBObjectBase** self, QBObjectBase** other, int32_t target) {
    switch (target) {
        case TARGET_SELF:
        case kWithSelfAlias:
            return With_Single(block, self, other, block->savedSelf);
        case TARGET_OTHER:
            return With_Single(block, self, other, block->savedOther);
        case TARGET_ALL: {
            Selection selection;
            Variable_WalkRoomInstances(AddToSelection, &selection);
            return With_Many(block, self, other, selection.instances);
        }
        case TARGET_NOONE:
        case TARGET_GLOBAL:
        case kWithLocal:
            return -1;
        default:
            break;
    }
    if (target < 0) return 0;
    if (target < TARGET_FIRST_INSTANCE_ID) {
        Selection selection;
        SelectObject(target, &selection);
        return With_Many(block, self, other, selection.instances);
    }
    CInstance* instance = Instance_FindById(target);
    return Instance_IsActive(instance) ? With_Single(block, self, other, instance) : 0;
}

// True for the kinds a with-block reads as a target number.
static bool Value_IsWithNumber(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

int32_t With_Begin(WithBlock* block, QBObjectBase** self, QBObjectBase** other, const RValue* target) {
    block->savedSelf = *self;
    block->savedOther = *other;
    block->list = nullptr;
    block->cursor = nullptr;
    const uint32_t kind = Value_Kind(target);
    if (kind == VALUE_UNDEFINED) return -1;
    if (kind == VALUE_OBJECT) {
        // A null object selects nothing rather than making self null.
        if (target->obj == nullptr) return 0;
        return With_Single(block, self, other, target->obj);
    }
    if (Value_IsWithNumber(target)) return With_BeginNumber(block, self, other, Value_GetInt32(target));
    Runtime_Error("invalid with reference");
    return -1;
}

bool With_Next(WithBlock* block, QBObjectBase** self) {
    if (block->list == nullptr || block->cursor == block->list) return false;
    --block->cursor;
    if (*block->cursor == nullptr) return false;
    *self = *block->cursor;
    return true;
}

void With_FreeList(WithBlock* block) {
    Code_Free(block->list);
    block->list = nullptr;
    block->cursor = nullptr;
}

void With_End(WithBlock* block, QBObjectBase** self, QBObjectBase** other) {
    With_FreeList(block);
    *self = block->savedSelf;
    *other = block->savedOther;
}
