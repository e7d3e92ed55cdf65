/*
 * Stores object records in a hash table with chained buckets, held in one lazily built state that
 * every function here goes through. Records enter through Object_InsertRecord, directly or by way
 * of Object_Add, and Object_ResolveInheritance links parents and events once the records are in. A
 * record that is replaced or deleted passes through DetachRecord first, while freeing the whole
 * table cuts all links in bulk in FreeChains. Inserting, deleting and dropping the table also
 * raise g_EventHandlersGeneration, since the set of handlers an index can find has changed.
 */
#include "object/object_table.h"

#include <cstring>
#include <string>

#include "code/console.h"
#include "code/object_table.h"
#include "object/event_map.h"
#include "object/instance.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "platform/timing.h"

namespace {

// Must stay a power of two, because BucketOf masks with this value minus one.
constexpr uint32_t kObjectBuckets = 512;
// Parent indices at or above this never name a parent.
constexpr int32_t kParentIndexLimit = 100000;

// A chain node of the table: the table owns the record.
struct ObjectNode : MemoryManaged {
    ObjectNode* next = nullptr;
    ObjectNode* previous = nullptr;
    int32_t key = 0;
    std::unique_ptr<CObjectKW> record;
};

struct ObjectTable {
    // The heads are raw pointers that own their nodes, so destroying the table frees none of them;
    // FreeChains has to run first.
    ObjectNode* buckets[kObjectBuckets] = {};
    // Object_Delete does not lower it, so Object_Add does not hand out a deleted index again.
    int32_t objectCount = 0;  // one more than the highest index in use
    int32_t recordCount = 0;  // records held
};

struct ObjectState {
    std::unique_ptr<ObjectTable> table;
    int32_t internalIndex = -1;
    uint32_t spriteMarker = 0;
    bool anyManaged = false;
};

ObjectState& State() {
    static ObjectState state;
    return state;
}

// Returns the head by reference so that callers can replace it when inserting or unlinking. Index
// 1029 gives 1029 & 511 = 5 and shares a chain with index 5.
ObjectNode*& BucketOf(ObjectTable& table, int32_t index) {
    return table.buckets[static_cast<uint32_t>(index) & (kObjectBuckets - 1)];
}

ObjectNode* FindNode(int32_t index) {
    ObjectTable* table = State().table.get();
    if (table == nullptr || index < 0) return nullptr;
    for (ObjectNode* node = BucketOf(*table, index); node != nullptr; node = node->next)
        if (node->key == index) return node;
    return nullptr;
}

// Calls f(record) for every record of the table, in bucket order.
template <class F>
void ForEachRecord(ObjectTable& table, F&& f) {
    // The chain's next pointer is read after f returns, so f must not delete the record it was
    // given.
    for (ObjectNode* head : table.buckets)
        for (ObjectNode* node = head; node != nullptr; node = node->next)
            if (node->record != nullptr) f(*node->record);
}

// Calls f(instance) for every live instance. Instances that are not in any list (linked
// without being listed) are found too: every instance not yet detached is in the table.
template <class F>
void ForEachLiveInstance(F&& f) {
    const int32_t capacity = GCObjectTable_Capacity();
    for (int32_t i = 0; i < capacity; ++i) {
        QBObjectBase* object = GCObjectTable_Get(i);
        if (object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE)
            f(*static_cast<CInstance*>(object));
    }
}

// Unlinks a record that is about to be freed from everything that points at it: its
// instances, its parent's child map, its children, and every other record's map entry
// that holds a handler it defines (inherited or expanded handlers would dangle).
void DetachRecord(ObjectTable& table, CObjectKW& record) {
    while (record.instances.First() != nullptr) record.RemoveInstance(record.instances.First()->instance);
    record.recursiveInstances.Clear();
    ForEachLiveInstance([&record](CInstance& instance) {
        if (instance.object == &record) instance.object = nullptr;
        if (instance.previousObject == &record) instance.previousObject = nullptr;
    });
    // The child map is keyed by index, so the pointer is compared too: an entry that now belongs
    // to another record with the same index stays.
    if (record.parent != nullptr && record.parent->children.Find(record.index) == &record)
        record.parent->children.Remove(record.index);
    // Handlers are matched by their owner's index. If object 7 inherited a handler from object 3,
    // deleting 3 removes that entry from 7's map. The record's own map is skipped, as it goes with
    // the record.
    ForEachRecord(table, [&record](CObjectKW& other) {
        if (&other == &record) return;
        if (other.parent == &record) other.parent = nullptr;
        if (other.children.Find(record.index) == &record) other.children.Remove(record.index);
        other.events.RemoveIf(
            [&record](uint64_t, CEvent* event) { return event != nullptr && event->owner == record.index; });
    });
}

void FreeChains(ObjectTable& table) {
    // First every link between records and instances is cut, so no record is freed while
    // another one (or an instance) still points at it.
    ForEachLiveInstance([](CInstance& instance) {
        instance.object = nullptr;
        instance.previousObject = nullptr;
    });
    ForEachRecord(table, [](CObjectKW& record) {
        record.instances.Clear();
        record.recursiveInstances.Clear();
        record.parent = nullptr;
        record.children.Clear();
        record.events.Clear();
    });
    for (ObjectNode*& head : table.buckets) {
        while (head != nullptr) {
            // The head moves on before this pointer goes out of scope and frees the node with its
            // record, so it never names freed memory.
            std::unique_ptr<ObjectNode> node(head);
            head = node->next;
        }
    }
    table.recordCount = 0;
}

// Lets records be added or the count set before Object_InitTable has run.
ObjectTable& EnsureTable() {
    if (State().table == nullptr) State().table = std::make_unique<ObjectTable>();
    return *State().table;
}

}  // namespace

void Object_InitTable() {
    Object_FreeTable();
    State().table = std::make_unique<ObjectTable>();
    State().internalIndex = -1;
    State().spriteMarker = 0;
    State().anyManaged = false;
}

void Object_ResetTable() {
    Object_InitTable();
}

// The sprite marker and the managed switch survive this call; only Object_InitTable clears them.
void Object_FreeTable() {
    ++g_EventHandlersGeneration;  // the records' handlers go with them
    if (State().table != nullptr) FreeChains(*State().table);
    State().table.reset();
    State().internalIndex = -1;
}

CObjectKW* Object_InsertRecord(std::unique_ptr<CObjectKW> record) {
    if (record == nullptr || record->index < 0) return nullptr;
    // The index finds this record's handlers from now on (its map may be filled already).
    ++g_EventHandlersGeneration;
    ObjectTable& table = EnsureTable();
    const int32_t index = record->index;
    // A replacement reuses the node, so neither count changes. The old record is detached first
    // because the move assignment frees it, and pointers to it held by callers end there. Its
    // former children are left without a parent; nothing here links them to the new record.
    if (ObjectNode* existing = FindNode(index)) {
        DetachRecord(table, *existing->record);
        existing->record = std::move(record);
        return existing->record.get();
    }
    auto* node = new ObjectNode();
    node->key = index;
    node->record = std::move(record);
    ObjectNode*& head = BucketOf(table, index);
    // New nodes go to the front, so within a bucket the latest insertion is visited first.
    node->next = head;
    if (head != nullptr) head->previous = node;
    head = node;
    ++table.recordCount;
    // With a count of 4, index 9 raises it to 10 and index 2 leaves it alone. The largest index
    // saturates, as adding one would overflow.
    if (index >= table.objectCount) table.objectCount = index < INT32_MAX ? index + 1 : INT32_MAX;
    return node->record.get();
}

CObjectKW* Object_FindRecord(int32_t index) {
    ObjectNode* node = FindNode(index);
    return node != nullptr ? node->record.get() : nullptr;
}

bool Object_Exists(int32_t index) {
    return Object_FindRecord(index) != nullptr;
}

const char* Object_GetName(int32_t index) {
    const CObjectKW* record = Object_FindRecord(index);
    return record != nullptr ? record->GetName() : "<undefined>";
}

int32_t Object_GetCount() {
    return State().table != nullptr ? State().table->objectCount : 0;
}

// Changes no records. Object_Add takes its next index from this value, so a count at or below an
// index in use can make it replace that record.
void Object_SetCount(int32_t count) {
    EnsureTable().objectCount = count > 0 ? count : 0;
}

int32_t Object_GetRecordCount() {
    return State().table != nullptr ? State().table->recordCount : 0;
}

bool Object_Prepare() {
    Console_Verbose().Output("Preparing %d objects:\n", Object_GetCount());
    return true;
}

// Scans the whole table. Bucket order is not index order: index 512 sits in bucket 0 and is met
// before index 1.
int32_t Object_FindByName(const char* text) {
    if (State().table == nullptr || text == nullptr) return -1;
    for (ObjectNode* head : State().table->buckets)
        for (ObjectNode* node = head; node != nullptr; node = node->next)
            if (node->record->name != nullptr && std::strcmp(node->record->name.get(), text) == 0)
                return node->record->index;
    return -1;
}

// Follows parent indices, not parent pointers, so it also works before Object_ResolveInheritance.
bool Object_IsAncestor(const CObjectKW* record, int32_t index) {
    if (record == nullptr) return false;
    // Bounds the walk if parents form a loop. With 3 records the budget is 4: from 1, where 1 and
    // 2 name each other, it checks 2, 1, 2, 1 and gives up. The extra one leaves room for a last
    // index that has no record.
    int32_t links = Object_GetRecordCount() + 1;
    for (int32_t p = record->parentIndex; p != -1 && links-- > 0;) {
        // Compared before the lookup, so a parent index without a record still matches.
        if (p == index) return true;
        const CObjectKW* parent = Object_FindRecord(p);
        if (parent == nullptr) return false;
        p = parent->parentIndex;
    }
    return false;
}

int32_t Object_Add() {
    ObjectTable& table = EnsureTable();
    const int32_t index = table.objectCount;
    // No index is left that the count could grow past, so nothing is added.
    if (index == INT32_MAX) return -1;
    auto record = std::make_unique<CObjectKW>(index);
    record->SetName(("__QBInternalObject__" + std::to_string(index)).c_str());
    Object_InsertRecord(std::move(record));
    table.objectCount = index + 1;
    return index;
}

int32_t Object_AddInternal() {
    const int32_t index = Object_Add();
    // Holds -1 if the add failed. A second call moves the index on and leaves the earlier record
    // in the table.
    State().internalIndex = index;
    return index;
}

int32_t Object_GetInternalIndex() {
    return State().internalIndex;
}

bool Object_Delete(int32_t index) {
    ObjectNode* node = FindNode(index);
    if (node == nullptr) return true;
    ++g_EventHandlersGeneration;  // the index finds no handler from now on
    ObjectTable& table = *State().table;
    // Runs while the record is still alive and in its chain, since it reads the record's lists and
    // index. Only then is the node bypassed; one without a predecessor is the bucket's head, so
    // the head itself is changed.
    DetachRecord(table, *node->record);
    (node->previous != nullptr ? node->previous->next : BucketOf(table, index)) = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    --table.recordCount;
    // Frees the node and its record on return, once no chain leads to them.
    std::unique_ptr<ObjectNode> freed(node);
    return true;
}

// Only the lists are emptied; the instances keep their own object pointers.
void Object_ClearAllInstanceLists() {
    if (State().table == nullptr) return;
    ForEachRecord(*State().table, [](CObjectKW& record) {
        record.instances.Clear();
        record.recursiveInstances.Clear();
    });
}

void Object_ResolveInheritance() {
    if (State().table == nullptr) return;
    ObjectTable& table = *State().table;
    // Linking is a pass of its own because a child can be visited before its parent: object 3 in
    // bucket 3 comes before its parent 700 in bucket 188. An index out of range or without a
    // record gives a null parent.
    ForEachRecord(table, [](CObjectKW& record) {
        const int32_t p = record.parentIndex;
        CObjectKW* parent = p >= 0 && p < kParentIndexLimit ? Object_FindRecord(p) : nullptr;
        record.parent = parent;
        if (parent != nullptr) parent->children.Insert(record.index, &record);
    });
    // Times both event passes, inheritance as well as collision expansion, but not the linking.
    const int64_t start = Timing_Time();
    ForEachRecord(table, [](CObjectKW& record) { record.InheritEvents(); });
    ForEachRecord(table, [](CObjectKW& record) { record.ExpandCollisionEvents(); });
    Console_Verbose().Output("Collision Event time(microsecs)=%ld\n",
                             static_cast<long>(Timing_Time() - start));
}

uint32_t Object_GetSpriteMarker() {
    return State().spriteMarker;
}

// Bits accumulate over calls until Object_InitTable clears them.
void Object_AddSpriteMarker(uint32_t bits) {
    State().spriteMarker |= bits;
}

bool Object_AnyManaged() {
    return State().anyManaged;
}

void Object_SetAnyManaged() {
    State().anyManaged = true;
}

void Object_ForEachRecord(void (*f)(CObjectKW& record, void* context), void* context) {
    if (State().table == nullptr || f == nullptr) return;
    ForEachRecord(*State().table, [&](CObjectKW& record) { f(record, context); });
}
