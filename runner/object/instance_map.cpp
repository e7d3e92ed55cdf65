#include "object/instance_map.h"

#include <memory>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_table.h"
#include "object/instance.h"

struct InstanceIdMapNode : MemoryManaged {
    InstanceIdMapNode* next = nullptr;
    InstanceIdMapNode* previous = nullptr;
    int32_t key = 0;
    CInstance* instance = nullptr;
};

namespace {

constexpr uint32_t kInstanceBuckets = 512;
constexpr uint32_t kInstanceMask = kInstanceBuckets - 1;

using InstanceNode = InstanceIdMapNode;

struct Bucket {
    InstanceNode* head = nullptr;
    InstanceNode* tail = nullptr;
};

struct InstanceMap {
    Bucket buckets[kInstanceBuckets];
    int32_t count = 0;
    GCRootProxy* root = nullptr;  // marks every instance in the map
};

InstanceMap& Map() {
    static InstanceMap map;
    return map;
}

Bucket& BucketOf(int32_t id) {
    return Map().buckets[static_cast<uint32_t>(id) & kInstanceMask];
}

// The collector's marking of the map: every instance in it is reachable.
void MarkInstances(void* structure) {
    const auto* map = static_cast<const InstanceMap*>(structure);
    for (const Bucket& bucket : map->buckets)
        for (const InstanceNode* node = bucket.head; node != nullptr; node = node->next)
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

}  // namespace

void Instance_Register(CInstance* instance) {
    if (instance == nullptr || instance->idMapNode != nullptr) return;
    EnsureRoot();
    auto* node = new InstanceNode();
    node->key = instance->id;
    node->instance = instance;
    Bucket& bucket = BucketOf(instance->id);
    node->previous = bucket.tail;
    (bucket.tail != nullptr ? bucket.tail->next : bucket.head) = node;
    bucket.tail = node;
    ++Map().count;
    instance->idMapNode = node;
    // The map holds the instance without a managed holder: tell the collector.
    GC_WriteBarrier(Map().root, instance);
}

bool Instance_Unregister(CInstance* instance) {
    if (instance == nullptr) return false;
    // The node remembers the id it was entered under, which the instance may have changed.
    InstanceNode* node = instance->idMapNode;
    if (node == nullptr) return false;
    instance->idMapNode = nullptr;
    Unlink(BucketOf(node->key), node);
    std::unique_ptr<InstanceNode> freed(node);
    return true;
}

CInstance* Instance_FindById(int32_t id) {
    if (id < 0) return nullptr;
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
    for (uint32_t b = kInstanceBuckets; b-- > 0;) {
        Bucket& bucket = Map().buckets[b];
        while (bucket.head != nullptr) {
            InstanceNode* node = bucket.head;
            Unlink(bucket, node);
            node->instance->idMapNode = nullptr;
            taken.push_back(node->instance);
            std::unique_ptr<InstanceNode> freed(node);
        }
    }
    return taken;
}

void Instance_DeleteAll() {
    for (uint32_t b = kInstanceBuckets; b-- > 0;) {
        Bucket& bucket = Map().buckets[b];
        while (bucket.head != nullptr) {
            InstanceNode* node = bucket.head;
            Unlink(bucket, node);
            CInstance* instance = node->instance;
            instance->idMapNode = nullptr;
            std::unique_ptr<InstanceNode> freed(node);
            Instance_Destroy(instance);
        }
    }
}
