#include "object/object_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "object/object_event.h"

// ---- Instance lists ---------------------------------------------------------------------

// What an empty list reads by position.
static CInstance* const kNoInstances[SLinkedList::kReadAhead] = {};

SLinkedList::SLinkedList() : walk_(kNoInstances) {}

// Nodes freed by removals, kept for the next insertions: a room of short-lived effects
// adds and removes two nodes (own and recursive list) for every instance it makes, and the
// memory manager's allocation and release cost several times a node's few stores. Chained
// through previous, so that a node given back keeps its next link and instance as a freed
// block would until reused; at most kMaxSpareNodes are kept, the rest are freed. Per
// thread, since an instance deleted directly may leave its lists wherever it is deleted.
namespace {
constexpr uint32_t kMaxSpareNodes = 4096;
thread_local SLinkedList::Node* t_spareNodes = nullptr;
thread_local uint32_t t_spareCount = 0;

// A spare node, unlinked and holding instance; null when none is kept.
inline SLinkedList::Node* PopSpareNode(CInstance* instance) {
    SLinkedList::Node* node = t_spareNodes;
    if (node == nullptr) return nullptr;
    t_spareNodes = node->previous;
    --t_spareCount;
    node->next = nullptr;
    node->previous = nullptr;
    node->instance = instance;
    return node;
}
}  // namespace

SLinkedList::Node* SLinkedList::TakeNode(CInstance* instance) {
    if (Node* spare = PopSpareNode(instance)) return spare;
    Node* node = new Node();
    node->instance = instance;
    return node;
}

void SLinkedList::GiveBackNode(Node* node) {
    if (t_spareCount >= kMaxSpareNodes) {
        delete node;
        return;
    }
    node->previous = t_spareNodes;
    t_spareNodes = node;
    ++t_spareCount;
}

void SLinkedList::Insert(CInstance* instance) {
    // The usual insertion: a spare node, room in both arrays, which are in use already.
    // Everything else takes the full path, out of line, so that this one saves no registers.
    if (t_spareNodes == nullptr || nodes_.size() == nodes_.capacity() || instances_.empty() ||
        instances_.size() == instances_.capacity()) [[unlikely]] {
        InsertFull(instance);
        return;
    }
    Append(PopSpareNode(instance));
}

// Links node after the last one and enters it in both arrays, which have room.
inline void SLinkedList::Append(Node* node) {
    CInstance* const instance = node->instance;
    if (Count() > 0) {
        node->previous = nodes_.back();
        nodes_.back()->next = node;
    }
    // One null entry more at the end; the first of them becomes the new node's.
    instances_.push_back(nullptr);
    instances_[instances_.size() - 1 - kReadAhead] = instance;
    nodes_.push_back(node);
    walk_ = instances_.data() + head_;
    if (instance != nullptr && walkLength_ == Count() - 1) ++walkLength_;
}

[[gnu::noinline]] void SLinkedList::InsertFull(CInstance* instance) {
    if (nodes_.size() == nodes_.capacity()) {
        // The room left in front by removals first; then, when that leaves too little, more
        // room in both arrays, so that a failed allocation leaves the nodes and arrays in step.
        const auto head = static_cast<ptrdiff_t>(head_);
        instances_.erase(instances_.begin(), instances_.begin() + head);
        nodes_.erase(nodes_.begin(), nodes_.begin() + head);
        head_ = 0;
        walk_ = instances_.empty() ? kNoInstances : instances_.data();
        // At least as much room as there are nodes: the next compaction then comes no sooner
        // than that many insertions later, so its move costs at most one entry an insertion
        // (a list that loses its oldest instances as fast as it gains new ones, as a room's
        // short-lived effects do, would otherwise move all its entries every few insertions).
        const size_t room = nodes_.capacity() - nodes_.size();
        if (room == 0 || room < nodes_.size()) {
            const size_t capacity = std::max<size_t>(8, 2 * nodes_.size());
            instances_.reserve(capacity + kReadAhead);
            nodes_.reserve(capacity);
        }
    }
    if (instances_.empty()) instances_.assign(kReadAhead, nullptr);
    Append(TakeNode(instance));
}

int32_t SLinkedList::Find(const CInstance* instance) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (At(i) == instance) return i;
    return -1;
}

// Removes the entry at position at of both arrays, moving whichever side is shorter.
template <class T>
static void EraseAt(std::vector<T>& entries, size_t head, int32_t at, bool fromFront) {
    const auto first = entries.begin() + static_cast<ptrdiff_t>(head);
    if (fromFront) {
        std::move_backward(first, first + at, first + at + 1);
    } else {
        entries.erase(first + at);
    }
}

bool SLinkedList::Remove(const CInstance* instance) {
    const int32_t at = Find(instance);
    if (at < 0) return false;
    Node* node = nodes_[head_ + static_cast<size_t>(at)];
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    GiveBackNode(node);
    const bool fromFront = at < Count() / 2;
    EraseAt(instances_, head_, at, fromFront);
    EraseAt(nodes_, head_, at, fromFront);
    if (fromFront) ++head_;
    walk_ = instances_.data() + head_;
    if (at < walkLength_) {
        --walkLength_;
    } else if (at == walkLength_) {
        // The first node without an instance left: the walk now reaches the next one.
        while (walkLength_ < Count() && At(walkLength_) != nullptr) ++walkLength_;
    }
    return true;
}

bool SLinkedList::Contains(const CInstance* instance) const {
    return Find(instance) >= 0;
}

void SLinkedList::Clear() {
    for (size_t i = head_; i < nodes_.size(); ++i) GiveBackNode(nodes_[i]);
    instances_.clear();
    nodes_.clear();
    head_ = 0;
    walk_ = kNoInstances;
    walkLength_ = 0;
}

// ---- Object records ---------------------------------------------------------------------------

// The most parent links an ancestor walk follows. Parent chains are acyclic (the reader
// refuses a looping file, object_set_parent a looping parent), but a walk never trusts it.
static int32_t AncestorWalkLimit() {
    return Object_GetRecordCount() + 64;
}

uint64_t g_EventHandlersGeneration = 0;

// The ancestor record after o by parent index (0..99999 with a record), or null.
static CObjectKW* NextAncestor(const CObjectKW& o) {
    if (o.parentIndex < 0 || o.parentIndex > 99999) return nullptr;
    return Object_FindRecord(o.parentIndex);
}

CObjectKW::CObjectKW(int32_t objectIndex) : index(objectIndex) {}

CObjectKW::~CObjectKW() = default;

void CObjectKW::Clear() {
    name.reset();
    parent = nullptr;
    children.Clear();
    events.Clear();
    ownedEvents_.clear();
    physicsPoints.clear();
    physicsEnabled = sensor = kinematic = false;
    awake = true;
    shape = collisionGroup = physicsPointCount = 0;
    density = restitution = linearDamping = angularDamping = 0.0f;
    friction = 0.2f;
    instances.Clear();
    recursiveInstances.Clear();
    flags = OBJECT_DEF_VISIBLE | OBJECT_DEF_MAY_USE_TREE;
    spriteIndex = parentIndex = maskIndex = -1;
    depth = 0;
}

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

CEvent* CObjectKW::AddOwnEvent(int32_t type, int32_t subtype, std::unique_ptr<CEvent> handler) {
    CEvent* event = handler.get();
    if (event == nullptr) return nullptr;
    event->owner = index;
    ownedEvents_.push_back(std::move(handler));
    events.Insert(Event_MakeKey(type, subtype), event);
    return event;
}

CEvent* CObjectKW::GetEvent(int32_t type, int32_t subtype) const {
    return events.Find(Event_MakeKey(type, subtype));
}

bool CObjectKW::HasEvent(int32_t type, int32_t subtype) const {
    return events.Contains(Event_MakeKey(type, subtype));
}

CEvent* CObjectKW::GetOwnEvent(int32_t type, int32_t subtype) const {
    CEvent* event = GetEvent(type, subtype);
    return event != nullptr && event->owner == index ? event : nullptr;
}

void CObjectKW::InheritEvents() {
    int32_t links = AncestorWalkLimit();
    for (CObjectKW* a = NextAncestor(*this); a != nullptr && a != this && links-- > 0; a = NextAncestor(*a)) {
        a->events.ForEach([this](uint64_t key, CEvent* event) {
            if (!events.Contains(key)) events.Insert(key, event);
        });
    }
}

void CObjectKW::RemoveInheritedEvents() {
    events.RemoveIf([this](uint64_t, CEvent* event) { return event == nullptr || event->owner != index; });
}

void CObjectKW::AddCollisionEventForDescendants(const CObjectKW& other, CEvent* handler) {
    // An explicit stack: a long chain of children must not exhaust the call stack.
    std::vector<const CObjectKW*> pending{&other};
    int32_t visits = AncestorWalkLimit();
    while (!pending.empty() && visits-- > 0) {
        const CObjectKW* o = pending.back();
        pending.pop_back();
        o->children.ForEach([&](int32_t childIndex, CObjectKW* child) {
            const uint64_t key = Event_MakeKey(EVENT_TYPE_COLLISION, childIndex);
            if (events.Contains(key)) return;
            events.Insert(key, handler);
            if (child != nullptr) pending.push_back(child);
        });
    }
}

// Steps 2 to 5 of the expansion for one object whose parent is already expanded.
static void ExpandOne(CObjectKW& o) {
    std::vector<std::pair<CObjectKW*, CEvent*>> collected;
    collected.reserve(256);
    o.events.ForEach([&](uint64_t key, CEvent* event) {
        if (Event_KeyType(key) != EVENT_TYPE_COLLISION) return;
        CObjectKW* other = Object_FindRecord(Event_KeySubtype(key));
        if (other != nullptr && other->children.Count() > 0) collected.emplace_back(other, event);
    });
    for (const auto& [other, event] : collected) o.AddCollisionEventForDescendants(*other, event);
    if (o.parent != nullptr) {
        for (const auto& [key, event] : o.parent->events.Entries()) {
            if (Event_KeyType(key) != EVENT_TYPE_COLLISION) continue;
            if (Object_Exists(Event_KeySubtype(key)) && !o.events.Contains(key)) o.events.Insert(key, event);
        }
    }
    o.flags |= OBJECT_DEF_EVENTS_EXPANDED;
}

void CObjectKW::ExpandCollisionEvents() {
    // The unexpanded ancestors are expanded first, from the top down, without recursion.
    std::vector<CObjectKW*> chain;
    int32_t links = AncestorWalkLimit();
    for (CObjectKW* o = this; o != nullptr && (o->flags & OBJECT_DEF_EVENTS_EXPANDED) == 0 && links-- > 0;
         o = o->parent) {
        chain.push_back(o);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ExpandOne(**it);
}

void CObjectKW::MarkCollisionQueried() {
    constexpr uint32_t kStop = OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED;
    std::vector<CObjectKW*> pending{this};
    int32_t visits = AncestorWalkLimit();
    while (!pending.empty() && visits-- > 0) {
        CObjectKW* o = pending.back();
        pending.pop_back();
        if ((o->flags & kStop) != 0) continue;
        o->flags |= OBJECT_DEF_COLLISION_QUERIED;
        o->children.ForEach([&](int32_t, CObjectKW* child) {
            if (child != nullptr) pending.push_back(child);
        });
    }
}
