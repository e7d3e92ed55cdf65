#include "code/object_container.h"

#include <atomic>
#include <memory>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/ptr_hash_map.h"
#include "code/value.h"
#include "code/var_hash_map.h"

static constexpr uint32_t kContainerCapacity = 8;
// Atomic because the container's destructor may run on the collector thread.
static std::atomic<GCObjectContainer*> s_container{nullptr};

GCObjectContainer::GCObjectContainer() : QBObjectBase(0, VALUE_UNSET) {
    map = new PtrHashMap(kContainerCapacity);
    className = "ObjectContainer";
    Object_Register(this, OBJECT_KIND_CONTAINER);
}

GCObjectContainer::~GCObjectContainer() {
    GCObjectContainer* self = this;
    s_container.compare_exchange_strong(self, nullptr);
    std::unique_ptr<PtrHashMap> drop(map);
    map = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    map->ForEach([](void* key, void*) { GC_MarkObject(static_cast<QBObjectBase*>(key), false); });
    return true;
}

void GCObjectContainer::Free(bool keepMap) {
    ClearWeakRefs();
    FreeMembers(keepMap, nullptr);
    Object_Delete(this);
}

void GCObjectContainer::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

GCObjectContainer* GCContainer_Create() {
    GCObjectContainer* container = s_container.load();
    if (container == nullptr) {
        container = new GCObjectContainer();
        s_container.store(container);
    }
    return container;
}

GCObjectContainer* GCContainer_Get() {
    return s_container.load();
}

void GCContainer_Forget() {
    s_container.store(nullptr);
}

void GCContainer_Add(QBObjectBase* object) {
    GCObjectContainer* container = s_container.load();
    if (container == nullptr || object == nullptr) return;
    container->map->Insert(object, object);
    // The container is a root of every younger collection, so the object needs no entry in
    // its generation's remembered set (one there would outlive the object's removal).
    GC_RootHolderBarrier(container, object);
}

void GCContainer_KeepForRun(QBObjectBase* object) {
    if (s_container.load() != nullptr) {
        GCContainer_Add(object);
    } else {
        GCRoots_Register(object);
    }
}

void GCContainer_Remove(QBObjectBase* object) {
    GCObjectContainer* container = s_container.load();
    if (container == nullptr || object == nullptr) return;
    PtrHashMap* map = container->map;
    if (!map->Remove(object)) return;
    if (map->count * 4 >= map->capacity) return;
    // Mostly empty: shrink to the next power of two at or above max(8, count x 5/3).
    const uint32_t wanted = static_cast<uint32_t>(static_cast<double>(map->count) * 1.6666666);
    const uint32_t newCapacity =
        HashMap_NextPowerOfTwo(wanted > kContainerCapacity ? wanted : kContainerCapacity);
    if (newCapacity < map->capacity) map->Rebuild(newCapacity);
}
