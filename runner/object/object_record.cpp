#include "object/object_record.h"

#include <cstring>

#include "code/object_table.h"
#include "object/instance.h"

// ---- Instance lists ---------------------------------------------------------------------

void InstanceList::Insert(CInstance* instance) {
    auto* node = new Node();
    node->instance = instance;
    node->previous = last_;
    if (last_ != nullptr) {
        last_->next = node;
    } else {
        first_ = node;
    }
    last_ = node;
    ++count_;
}

bool InstanceList::Remove(const CInstance* instance) {
    for (Node* node = first_; node != nullptr; node = node->next) {
        if (node->instance != instance) continue;
        (node->previous != nullptr ? node->previous->next : first_) = node->next;
        (node->next != nullptr ? node->next->previous : last_) = node->previous;
        --count_;
        std::unique_ptr<Node> freed(node);
        return true;
    }
    return false;
}

bool InstanceList::Contains(const CInstance* instance) const {
    for (const Node* node = first_; node != nullptr; node = node->next)
        if (node->instance == instance) return true;
    return false;
}

void InstanceList::Clear() {
    Node* node = first_;
    while (node != nullptr) {
        std::unique_ptr<Node> freed(node);
        node = node->next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
}

// ---- The object table ---------------------------------------------------------------------

namespace {

constexpr uint32_t kObjectBuckets = 512;

// A chain node of the table: the table owns the record.
struct ObjectNode : MemoryManaged {
    ObjectNode* next = nullptr;
    ObjectNode* previous = nullptr;
    int32_t key = 0;
    std::unique_ptr<CObjectKW> record;
};

struct ObjectTable {
    ObjectNode* buckets[kObjectBuckets] = {};
    int32_t objectCount = 0;  // one more than the highest index in use
    int32_t recordCount = 0;  // records held
};

std::unique_ptr<ObjectTable>& Table() {
    static std::unique_ptr<ObjectTable> table;
    return table;
}

ObjectNode*& BucketOf(ObjectTable& table, int32_t index) {
    return table.buckets[static_cast<uint32_t>(index) & (kObjectBuckets - 1)];
}

ObjectNode* FindNode(int32_t index) {
    ObjectTable* table = Table().get();
    if (table == nullptr || index < 0) return nullptr;
    for (ObjectNode* node = BucketOf(*table, index); node != nullptr; node = node->next)
        if (node->key == index) return node;
    return nullptr;
}

// Calls f(record) for every record of the table.
template <class F>
void ForEachRecord(ObjectTable& table, F&& f) {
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

// Unlinks a record that is about to be freed from its instances (none keeps a pointer to
// it) and from the records derived from it.
void DetachRecord(ObjectTable& table, CObjectKW& record) {
    while (record.instances.First() != nullptr) record.RemoveInstance(record.instances.First()->instance);
    record.recursiveInstances.Clear();
    ForEachLiveInstance([&record](CInstance& instance) {
        if (instance.object == &record) instance.object = nullptr;
        if (instance.previousObject == &record) instance.previousObject = nullptr;
    });
    ForEachRecord(table, [&record](CObjectKW& other) {
        if (other.parent == &record) other.parent = nullptr;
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
    });
    for (ObjectNode*& head : table.buckets) {
        while (head != nullptr) {
            std::unique_ptr<ObjectNode> node(head);
            head = node->next;
        }
    }
    table.recordCount = 0;
}

// The most parent links an ancestor walk follows. Parent chains are acyclic when built by
// the runner, but a damaged data file could link a cycle, which must not hang the walk.
int32_t AncestorWalkLimit() {
    const ObjectTable* table = Table().get();
    return (table != nullptr ? table->recordCount : 0) + 64;
}

}  // namespace

// ---- Object records ---------------------------------------------------------------------------

CObjectKW::CObjectKW(int32_t objectIndex) : index(objectIndex) {}

void CObjectKW::AddInstance(CInstance* instance) {
    instances.Insert(instance);
    int32_t links = AncestorWalkLimit();
    for (CObjectKW* o = this; o != nullptr && links-- > 0; o = o->parent)
        o->recursiveInstances.Insert(instance);
}

void CObjectKW::RemoveInstance(CInstance* instance) {
    instances.Remove(instance);
    int32_t links = AncestorWalkLimit();
    for (CObjectKW* o = this; o != nullptr && links-- > 0; o = o->parent)
        o->recursiveInstances.Remove(instance);
}

void CObjectKW::SetName(const char* text) {
    name.reset();
    if (text == nullptr || text[0] == '\0') return;
    const size_t n = std::strlen(text) + 1;
    name = std::make_unique<char[]>(n);
    std::memcpy(name.get(), text, n);
}

const char* CObjectKW::GetName() const {
    return name != nullptr ? name.get() : "<undefined>";
}

void Object_ResetTable() {
    Object_FreeTable();
    Table() = std::make_unique<ObjectTable>();
}

void Object_FreeTable() {
    if (Table() != nullptr) FreeChains(*Table());
    Table().reset();
}

CObjectKW* Object_InsertRecord(std::unique_ptr<CObjectKW> record) {
    if (record == nullptr || record->index < 0) return nullptr;
    if (Table() == nullptr) Table() = std::make_unique<ObjectTable>();
    ObjectTable& table = *Table();
    const int32_t index = record->index;
    if (ObjectNode* existing = FindNode(index)) {
        DetachRecord(table, *existing->record);
        existing->record = std::move(record);
        return existing->record.get();
    }
    auto* node = new ObjectNode();
    node->key = index;
    node->record = std::move(record);
    ObjectNode*& head = BucketOf(table, index);
    node->next = head;
    if (head != nullptr) head->previous = node;
    head = node;
    ++table.recordCount;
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
    return Table() != nullptr ? Table()->objectCount : 0;
}
