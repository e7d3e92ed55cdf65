// Object definitions: the record instances are made from, addressed by object index,
// with the lists of its live instances, and the table that holds every record. This is
// the record's least form (index, name, parent, flags, instance lists and the defaults
// instances take); events, children, physics shapes and the OBJT reader come with the
// object loader.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/memory_manager.h"

class CInstance;

// Bits of CObjectKW::flags.
enum ObjectFlags : uint32_t {
    OBJECT_DEF_SOLID = 0x1,
    OBJECT_DEF_VISIBLE = 0x2,
    OBJECT_DEF_PERSISTENT = 0x4,
    OBJECT_DEF_COLLISION_EVENTS = 0x8,    // takes part in collision events
    OBJECT_DEF_MAY_USE_TREE = 0x10,       // may enter the collision tree
    OBJECT_DEF_COLLISION_QUERIED = 0x20,  // queried by a collision function
    OBJECT_DEF_EVENTS_EXPANDED = 0x40,
    OBJECT_DEF_MANAGED = 0x80,
};

// A list of instances that does not own them, in the order they were appended.
class InstanceList {
public:
    struct Node : MemoryManaged {
        Node* next = nullptr;
        Node* previous = nullptr;
        CInstance* instance = nullptr;
    };

    InstanceList() = default;
    ~InstanceList() { Clear(); }
    InstanceList(const InstanceList&) = delete;
    InstanceList& operator=(const InstanceList&) = delete;

    // Appends instance at the end.
    void Insert(CInstance* instance);
    // Unlinks the first node holding instance; false when there is none.
    bool Remove(const CInstance* instance);
    // True when a node holds instance.
    bool Contains(const CInstance* instance) const;
    // Frees every node (the instances stay).
    void Clear();

    Node* First() const { return first_; }
    int32_t Count() const { return count_; }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    int32_t count_ = 0;
};

// One object definition.
struct CObjectKW : MemoryManaged {
    // A record for index with the defaults: no name or parent, flags 0x12 (visible, may
    // enter the collision tree), sprite, mask and parent -1, depth 0.
    explicit CObjectKW(int32_t index);
    CObjectKW(const CObjectKW&) = delete;
    CObjectKW& operator=(const CObjectKW&) = delete;

    // Appends instance to the own list, then to the recursive list of this object and of
    // each ancestor.
    void AddInstance(CInstance* instance);
    // Removes instance from the own list and from the recursive list of this object and
    // of each ancestor.
    void RemoveInstance(CInstance* instance);
    // Replaces the name by a copy of text (an empty or null text leaves no name).
    void SetName(const char* text);
    // The name, or "<undefined>".
    const char* GetName() const;

    std::unique_ptr<char[]> name;  // null: no name
    CObjectKW* parent = nullptr;   // the parent's record, resolved after loading
    bool physicsEnabled = false;
    InstanceList instances;           // own instances
    InstanceList recursiveInstances;  // own and derived objects' instances
    uint32_t flags = OBJECT_DEF_VISIBLE | OBJECT_DEF_MAY_USE_TREE;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;  // -1: the sprite
    int32_t index;
};

// ---- The object table ---------------------------------------------------------------------

// Makes a new, empty table (512 buckets) and sets the object count to 0; the records of
// the old table are freed.
void Object_ResetTable();
// Frees every record and empties the table (shutdown).
void Object_FreeTable();
// Puts record in the table under its index (the table owns it), replacing and freeing
// a record already there; the object count grows to cover the index. Returns the record,
// or null for a null record or a negative index.
CObjectKW* Object_InsertRecord(std::unique_ptr<CObjectKW> record);
// The record of an object index, or null.
CObjectKW* Object_FindRecord(int32_t index);
// True when the table holds a record for index.
bool Object_Exists(int32_t index);
// The object's name, or "<undefined>" when there is no such object or no name.
const char* Object_GetName(int32_t index);
// One more than the highest object index in use.
int32_t Object_GetCount();
