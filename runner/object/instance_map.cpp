#include "object/instance_map.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_table.h"
#include "object/instance.h"

// An instance's ticket in the map: the id it was entered under (the instance may change its
// id while in the map).
struct InstanceIdMapNode : MemoryManaged {
    int32_t key = 0;
};

namespace {

constexpr uint32_t kInstanceBuckets = 512;
constexpr uint32_t kInstanceMask = kInstanceBuckets - 1;

using InstanceNode = InstanceIdMapNode;

struct Entry {
    int32_t key = 0;
    InstanceNode* node = nullptr;
    CInstance* instance = nullptr;
};

// A chain: its entries side by side in the order they were entered, so a lookup reads a few
// cache lines instead of following one pointer per instance.
struct Bucket {
    std::vector<Entry> entries;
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
        for (const Entry& entry : bucket.entries) GC_MarkObject(entry.instance, false);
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

// Takes the chain's first entry out, its instance told and its ticket freed.
CInstance* TakeFirst(Bucket& bucket) {
    const Entry first = bucket.entries.front();
    bucket.entries.erase(bucket.entries.begin());
    --Map().count;
    first.instance->idMapNode = nullptr;
    std::unique_ptr<InstanceNode> freed(first.node);
    return first.instance;
}

}  // namespace

void Instance_Register(CInstance* instance) {
    if (instance == nullptr || instance->idMapNode != nullptr) return;
    EnsureRoot();
    auto* node = new InstanceNode();
    node->key = instance->id;
    BucketOf(instance->id).entries.push_back({instance->id, node, instance});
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
    std::vector<Entry>& entries = BucketOf(node->key).entries;
    const auto at =
        std::find_if(entries.begin(), entries.end(), [node](const Entry& e) { return e.node == node; });
    if (at != entries.end()) {
        entries.erase(at);
        --Map().count;
    }
    std::unique_ptr<InstanceNode> freed(node);
    return true;
}

CInstance* Instance_FindById(int32_t id) {
    if (id < 0) return nullptr;
    for (const Entry& entry : BucketOf(id).entries)
        if (entry.key == id) return entry.instance;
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
        for (const Entry& entry : bucket.entries) {
            entry.instance->idMapNode = nullptr;
            std::unique_ptr<InstanceNode> freed(entry.node);
            taken.push_back(entry.instance);
        }
        Map().count -= static_cast<int32_t>(bucket.entries.size());
        bucket.entries.clear();
    }
    return taken;
}

// A destroyed instance's events may enter or take out others, so each chain is taken from
// its front afresh.
void Instance_DeleteAll() {
    for (uint32_t b = kInstanceBuckets; b-- > 0;) {
        Bucket& bucket = Map().buckets[b];
        while (!bucket.entries.empty()) Instance_Destroy(TakeFirst(bucket));
    }
}
