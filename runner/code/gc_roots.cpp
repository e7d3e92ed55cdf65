#include "code/gc_roots.h"

#include <algorithm>
#include <new>
#include <vector>

#include "code/gc_state.h"
#include "code/value.h"

// Main thread only: proxies register when made and leave in ClearWeakRefs, which both
// release paths run on the main thread. The registry is never destroyed: a structure held
// in a static table (a sprite keeping its nine-slice struct) detaches its proxy when the
// exit takes that table apart, which may come after this file's statics are gone.
static std::vector<QBObjectBase*>& Registry() {
    alignas(std::vector<QBObjectBase*>) static unsigned char storage[sizeof(std::vector<QBObjectBase*>)];
    static std::vector<QBObjectBase*>* const registry = new (storage) std::vector<QBObjectBase*>;
    return *registry;
}

void GCRoots_Register(QBObjectBase* object) {
    if (object == nullptr || GCRoots_IsRegistered(object)) return;
    Registry().push_back(object);
}

void GCRoots_Unregister(QBObjectBase* object) {
    std::vector<QBObjectBase*>& registry = Registry();
    const auto found = std::find(registry.begin(), registry.end(), object);
    if (found == registry.end()) return;
    *found = registry.back();
    registry.pop_back();
}

bool GCRoots_IsRegistered(const QBObjectBase* object) {
    const std::vector<QBObjectBase*>& registry = Registry();
    return std::find(registry.begin(), registry.end(), object) != registry.end();
}

int32_t GCRoots_Count() {
    return static_cast<int32_t>(Registry().size());
}

void GCRoots_Collect(std::vector<QBObjectBase*>* roots) {
    const std::vector<QBObjectBase*>& registry = Registry();
    roots->insert(roots->end(), registry.begin(), registry.end());
}

GCRootProxy::GCRootProxy(GCRootMarkFunction mark, void* structure)
    : QBObjectBase(0, VALUE_UNSET), mark_(mark), structure_(structure) {
    Object_Register(this, OBJECT_KIND_CONTAINER);
    GCRoots_Register(this);
}

GCRootProxy::~GCRootProxy() = default;

bool GCRootProxy::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    if (mark_ != nullptr && structure_ != nullptr) mark_(structure_);
    return true;
}

void GCRootProxy::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void GCRootProxy::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

void GCRootProxy::ClearWeakRefs() {
    Detach();
    QBObjectBase::ClearWeakRefs();
}

void GCRootProxy::Detach() {
    GCRoots_Unregister(this);
    mark_ = nullptr;
    structure_ = nullptr;
}
