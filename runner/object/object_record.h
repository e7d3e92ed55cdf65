// Object definitions: the record instances are made from, addressed by object index: its
// name, sprite, mask, depth and flags, its parent, its children, its physics settings, its
// event handlers (own and inherited) and the lists of its live instances. The table that
// holds every record is object/object_table.h (included here for the record's users); the
// OBJT reader is object/object_chunk.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "object/event_map.h"
#include "object/object_table.h"
#include "platform/memory_manager.h"

class CEvent;
class CInstance;
class ImageReader;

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

// A list of instances that does not own them, in the order they were appended. Beside the
// linked nodes (which walkers elsewhere hold across calls) it keeps one array entry per
// node in the same order, so a dispatch pass reads instances by position instead of
// chasing nodes, and a removal finds its node by scanning the array.
class SLinkedList {
public:
    struct Node : MemoryManaged {
        Node* next = nullptr;
        Node* previous = nullptr;
        CInstance* instance = nullptr;
    };

    SLinkedList();
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // Appends instance at the end.
    void Insert(CInstance* instance);
    // Unlinks the first node holding instance; false when there is none.
    bool Remove(const CInstance* instance);
    // True when a node holds instance.
    bool Contains(const CInstance* instance) const;
    // Frees every node (the instances stay).
    void Clear();

    // How far past the end At may be read: those entries are null, so a walk can look that
    // far ahead (to prefetch) without testing for the end.
    static constexpr int32_t kReadAhead = 16;

    Node* First() const { return Count() > 0 ? nodes_[head_] : nullptr; }
    int32_t Count() const { return static_cast<int32_t>(nodes_.size() - head_); }
    // The instance of the node at position i (0 to Count() - 1) in list order; null for i
    // from Count() to Count() + kReadAhead - 1.
    CInstance* At(ptrdiff_t i) const { return walk_[i]; }
    // The number of nodes before the first one without an instance (Count() when every node
    // holds one): how far a walk of the list goes, so a walk needs no test for a missing one.
    int32_t WalkLength() const { return walkLength_; }

private:
    // Position of the first node holding instance, or -1.
    int32_t Find(const CInstance* instance) const;
    // A node holding instance with no links: a spare one when there is one, else a new one.
    static Node* TakeNode(CInstance* instance);
    // Insert's path when it needs room, a new node or the arrays' first entries.
    void InsertFull(CInstance* instance);
    // Links the unlinked node at the end and enters it in the arrays.
    void Append(Node* node);
    // Keeps a node no list holds any more as a spare (or frees it when enough are kept).
    static void GiveBackNode(Node* node);

    // One entry per node, in list order, in two arrays so that a walk reads only instances.
    // The entries start at head_: a removal moves the shorter side of the arrays, so taking
    // instances from either end (a room freeing its instances in order) costs no shifting.
    // Once used, instances_ ends with kReadAhead null entries after the last node's.
    std::vector<CInstance*> instances_;
    std::vector<Node*> nodes_;
    size_t head_ = 0;
    // The entry at head_ (instances_.data() + head_, or a shared run of nulls while
    // instances_ is empty), kept with every change of the arrays so that reading by position
    // is one load.
    CInstance* const* walk_;
    int32_t walkLength_ = 0;
};

// Event types the object code itself looks at.
constexpr int32_t EVENT_TYPE_COLLISION = 4;

// One point of an object's physics shape.
struct PhysicsPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One object definition.
struct CObjectKW : MemoryManaged {
    // A record for index with the defaults: no name or parent, flags 0x12 (visible, may
    // enter the collision tree), sprite, mask and parent -1, depth 0, friction 0.2, awake.
    explicit CObjectKW(int32_t index);
    ~CObjectKW();
    CObjectKW(const CObjectKW&) = delete;
    CObjectKW& operator=(const CObjectKW&) = delete;

    // Back to the defaults: name, events, children, points and instance lists emptied.
    void Clear();
    // Fills the record from the OBJT entry at entryOffset of the reader's image, for data of
    // formatVersion (defined with the reader, object/object_chunk.cpp). False when the
    // entry is damaged (the reader holds the message).
    bool LoadFromChunk(ImageReader& reader, uint32_t entryOffset, int32_t formatVersion);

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

    // Makes handler one of this object's own (the record owns it) under (type, subtype),
    // replacing what the key held. Returns the handler.
    CEvent* AddOwnEvent(int32_t type, int32_t subtype, std::unique_ptr<CEvent> handler);
    // The handler of (type, subtype), own or inherited, or null.
    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // Whether there is a handler for (type, subtype).
    bool HasEvent(int32_t type, int32_t subtype) const;
    // The handler of (type, subtype) only when this object defines it, or null.
    CEvent* GetOwnEvent(int32_t type, int32_t subtype) const;
    // Takes every handler of the ancestors that this object lacks; the nearest ancestor wins.
    void InheritEvents();
    // Drops every entry whose handler another object defines.
    void RemoveInheritedEvents();
    // Gives the collision handlers with an object that has children to those children
    // (and theirs), and takes the parent's collision handlers; once (flag 0x40).
    void ExpandCollisionEvents();
    // Collision key (4, descendant) for each descendant of other that this object lacks,
    // holding handler; a descendant that already had the key is not descended into.
    void AddCollisionEventForDescendants(const CObjectKW& other, CEvent* handler);
    // Sets flag 0x20 here and on every descendant, stopping at one that has 0x8 or 0x20.
    void MarkCollisionQueried();

    std::unique_ptr<char[]> name;  // null: no name
    CObjectKW* parent = nullptr;   // the parent's record, resolved after loading
    ChildMap children;             // child index to child record
    EventMap events;               // event key to handler, own and inherited
    std::vector<PhysicsPoint> physicsPoints;
    bool physicsEnabled = false;
    bool sensor = false;
    bool awake = true;
    bool kinematic = false;
    int32_t shape = 0;  // 0 circle, 1 box, 2 polygon
    int32_t collisionGroup = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.2f;
    int32_t physicsPointCount = 0;
    SLinkedList instances;           // own instances
    SLinkedList recursiveInstances;  // own and derived objects' instances
    uint32_t flags = OBJECT_DEF_VISIBLE | OBJECT_DEF_MAY_USE_TREE;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;  // -1: the sprite
    int32_t index;

private:
    std::vector<std::unique_ptr<CEvent>> ownedEvents_;  // the handlers this object defines
};
