#include "object/instance_map.h"

#include <memory>
#include <vector>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_table.h"
#include "object/instance.h"

struct InstanceIdMapNode : MemoryManaged {
    InstanceIdMapNode* next = nullptr;
    InstanceIdMapNode* previous = nullptr;
    int32_t key = 0;
    uint64_t serial = 0;  // when it was entered: the order of its chain in the first 512 buckets
    CInstance* instance = nullptr;
};

namespace {

// The table starts with the 512 buckets whose chains give the order of taking all (below),
// and doubles whenever it holds more instances than buckets, so a lookup walks about one
// node whatever the room holds: a room of thousands of short-lived effect instances looks
// its instances up by id hundreds of times a frame, and every node of a long chain is a
// cache miss.
constexpr uint32_t kOrderBuckets = 512;
constexpr uint32_t kOrderMask = kOrderBuckets - 1;

using InstanceNode = InstanceIdMapNode;

struct Bucket {
    InstanceNode* head = nullptr;
    InstanceNode* tail = nullptr;
};

// Constant-initialised (no guard on the lookups' way in); the buckets are made by the first
// registration and live as long as the process.
struct InstanceMap {
    Bucket* buckets = nullptr;
    uint32_t bucketCount = 0;
    uint32_t mask = 0;
    int32_t count = 0;
    uint64_t entered = 0;         // serial of the next node
    GCRootProxy* root = nullptr;  // marks every instance in the map
};

constinit InstanceMap g_map;

InstanceMap& Map() {
    return g_map;
}

// Only for a map with buckets.
Bucket& BucketOf(int32_t id) {
    InstanceMap& map = Map();
    return map.buckets[static_cast<uint32_t>(id) & map.mask];
}

void Append(Bucket& bucket, InstanceNode* node) {
    node->next = nullptr;
    node->previous = bucket.tail;
    (bucket.tail != nullptr ? bucket.tail->next : bucket.head) = node;
    bucket.tail = node;
}

// Twice the buckets (the first 512 for an empty map). A new bucket's nodes all come from
// one old chain, which is walked in order, so every chain stays in entry order (a repeated
// id is still found first as it was entered first).
void Grow() {
    InstanceMap& map = Map();
    const uint32_t oldCount = map.bucketCount;
    std::unique_ptr<Bucket[]> old(map.buckets);
    map.bucketCount = oldCount == 0 ? kOrderBuckets : oldCount * 2;
    map.buckets = new Bucket[map.bucketCount];
    map.mask = map.bucketCount - 1;
    for (uint32_t b = 0; b < oldCount; ++b) {
        for (InstanceNode* node = old[b].head; node != nullptr;) {
            InstanceNode* next = node->next;
            Append(map.buckets[static_cast<uint32_t>(node->key) & map.mask], node);
            node = next;
        }
    }
}

// The collector's marking of the map: every instance in it is reachable.
void MarkInstances(void* structure) {
    const auto* map = static_cast<const InstanceMap*>(structure);
    for (uint32_t b = 0; b < map->bucketCount; ++b)
        for (const InstanceNode* node = map->buckets[b].head; node != nullptr; node = node->next)
            GC_MarkObject(node->instance, false);
}

// The collector drops its roots at shutdown: the map makes a new proxy when next used.
void ForgetRoot() {
    if (Map().root != nullptr) Map().root->Detach();
    Map().root = nullptr;
}

void EnsureRoot() {
    if (Map().root != nullptr) return;
    Map().root = new GCRootProxy(MarkInstances, &Map());
    GC_AddShutdownHook(ForgetRoot);
}

void Unlink(Bucket& bucket, InstanceNode* node) {
    (node->previous != nullptr ? node->previous->next : bucket.head) = node->next;
    (node->next != nullptr ? node->next->previous : bucket.tail) = node->previous;
    --Map().count;
}

// The next node of taking all: the instances go chain by chain from the last of the first
// 512 buckets to the first, each chain in entry order, as they would in a table of 512
// buckets. That chain is spread over the buckets with the same low nine bits, each of
// them in entry order, so its first node is the earliest of their heads. chain is the
// chain being taken, which only goes down (nodes entered meanwhile into a chain already
// passed wait for the next taking, as in a table of 512 buckets walked once). Null when no
// chain from there down holds a node.
InstanceNode* NextToTake(uint32_t& chain) {
    InstanceMap& map = Map();
    for (; chain < kOrderBuckets; --chain) {
        InstanceNode* first = nullptr;
        for (uint32_t b = chain; b < map.bucketCount; b += kOrderBuckets) {
            InstanceNode* head = map.buckets[b].head;
            if (head != nullptr && (first == nullptr || head->serial < first->serial)) first = head;
        }
        if (first != nullptr) return first;
    }
    return nullptr;
}

// Nodes taken out of the map wait here for the next registrations (the map, like every
// use of it, belongs to the main thread), up to a bound: a room that makes and removes
// hundreds of short-lived instances a frame then allocates and frees no node for them.
constexpr uint32_t kMaxSpareMapNodes = 4096;
InstanceNode* g_spareNodes = nullptr;  // linked through next
uint32_t g_spareCount = 0;

InstanceNode* TakeNode() {
    InstanceNode* node = g_spareNodes;
    if (node == nullptr) return new InstanceNode();
    g_spareNodes = node->next;
    --g_spareCount;
    node->next = nullptr;
    return node;
}

void GiveBackNode(InstanceNode* node) {
    if (g_spareCount >= kMaxSpareMapNodes) {
        std::unique_ptr<InstanceNode> freed(node);
        return;
    }
    node->previous = nullptr;
    node->instance = nullptr;
    node->next = g_spareNodes;
    g_spareNodes = node;
    ++g_spareCount;
}

// Takes the node out of the map and gives it back; its instance.
CInstance* TakeOut(InstanceNode* node) {
    Unlink(BucketOf(node->key), node);
    CInstance* instance = node->instance;
    instance->idMapNode = nullptr;
    GiveBackNode(node);
    return instance;
}

}  // namespace

void Instance_Register(CInstance* instance) {
    if (instance == nullptr || instance->idMapNode != nullptr) return;
    EnsureRoot();
    InstanceMap& map = Map();
    if (static_cast<uint32_t>(map.count) >= map.bucketCount) Grow();
    InstanceNode* node = TakeNode();
    node->key = instance->id;
    node->serial = map.entered++;
    node->instance = instance;
    Append(BucketOf(instance->id), node);
    ++map.count;
    instance->idMapNode = node;
    // The map holds the instance without a managed holder: tell the collector. Its proxy is
    // a root of every collection, so the instance needs no remembered-set entry (one would
    // keep it alive after it left the map).
    GC_RootHolderBarrier(map.root, instance);
}

bool Instance_Unregister(CInstance* instance) {
    if (instance == nullptr) return false;
    // The node remembers the id it was entered under, which the instance may have changed.
    InstanceNode* node = instance->idMapNode;
    if (node == nullptr) return false;
    instance->idMapNode = nullptr;
    Unlink(BucketOf(node->key), node);
    GiveBackNode(node);
    return true;
}

CInstance* Instance_FindById(int32_t id) {
    if (id < 0 || Map().buckets == nullptr) return nullptr;
    for (InstanceNode* node = BucketOf(id).head; node != nullptr; node = node->next)
        if (node->key == id) return node->instance;
    return nullptr;
}

int32_t Instance_GetMapCount() {
    return Map().count;
}

std::vector<CInstance*> Instance_TakeAll() {
    std::vector<CInstance*> taken;
    taken.reserve(static_cast<size_t>(Map().count));
    uint32_t chain = kOrderBuckets - 1;
    while (InstanceNode* node = NextToTake(chain)) taken.push_back(TakeOut(node));
    return taken;
}

void Instance_DeleteAll() {
    // One at a time: a deletion may take other instances out of the map.
    uint32_t chain = kOrderBuckets - 1;
    while (InstanceNode* node = NextToTake(chain)) Instance_Destroy(TakeOut(node));
}
