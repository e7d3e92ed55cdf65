#include "object/instance.h"

#include "code/gc.h"
#include "code/object_table.h"
#include "code/value.h"
#include "object/event_dispatch.h"
#include "object/instance_map.h"
#include "object/instance_slab.h"
#include "object/object_record.h"
#include "platform/installed_services.h"

static InstanceEngineHooks g_hooks;

void Instance_SetEngineHooks(const InstanceEngineHooks& hooks) {
    InstalledServices_Note(__func__);
    g_hooks = hooks;
}

const InstanceEngineHooks& Instance_GetEngineHooks() {
    return g_hooks;
}

SlotSlab& InstanceSlab() {
    // Chunks of a huge page each: a room's instances then share a few address translations.
    static SlotSlab* const slab =
        new SlotSlab(SlotSlab_SpreadSlotBytes(sizeof(CInstance)),
                     SlotSlab::SlotsPerHugePage(SlotSlab_SpreadSlotBytes(sizeof(CInstance))));
    return *slab;
}

void* CInstance::operator new(size_t size) {
    void* block = size <= InstanceSlab().SlotBytes() ? InstanceSlab().Alloc() : nullptr;
    if (block == nullptr) block = MemoryManaged::operator new(size);
    return block;
}

void CInstance::operator delete(void* block) noexcept {
    if (block == nullptr) return;
    // A block the slab could not give (memory ran out there) came from the general pools.
    if (!InstanceSlab().Free(block)) MemoryManaged::operator delete(block);
}

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t index, bool addToLists)
    : QBObjectBase(0, VALUE_UNSET),
      x(px),
      y(py),
      xprevious(px),
      yprevious(py),
      creationStamp(PassCounter),
      id(instanceId),
      xstart(px),
      ystart(py) {
    for (int32_t& alarm : alarms) alarm = -1;
    Object_Register(this, OBJECT_KIND_INSTANCE);
    LinkToObject(index, addToLists);
}

CInstance::~CInstance() {
    // The release paths detach the instance on the main thread before it is freed; only
    // an instance deleted directly still names engine structures here.
    if (!detached_) DetachFromEngine();
}

void CInstance::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);  // detaches through ClearWeakRefs
    Object_Delete(this);
}

void CInstance::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    // The sweep already detached the instance on the main thread.
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

void CInstance::ClearWeakRefs() {
    DetachFromEngine();
    QBObjectBase::ClearWeakRefs();
}

void CInstance::DetachFromEngine() {
    if (detached_) return;
    detached_ = true;
    Instance_Unregister(this);
    ReleaseParts();
    if (previousObject != nullptr) previousObject->RemoveInstance(this);
    previousObject = nullptr;
}

void CInstance::LinkToObject(int32_t index, bool addToLists) {
    objectIndex = index;
    if (object != nullptr) object->RemoveInstance(this);
    object = Object_FindRecord(index);
    if (object == nullptr) return;
    if (addToLists) object->AddInstance(this);
    maskIndex = object->maskIndex;
    depth = static_cast<float>(object->depth);
    SetSolid((object->flags & OBJECT_DEF_SOLID) != 0);
    SetVisible((object->flags & OBJECT_DEF_VISIBLE) != 0);
    SetPersistent((object->flags & OBJECT_DEF_PERSISTENT) != 0);
    SetSprite(object->spriteIndex);
    if ((object->flags & OBJECT_DEF_MANAGED) != 0)
        instanceFlags |= INSTANCE_FLAG_MANAGED;
    else
        instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_MANAGED);
    instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    MarkCollisionDirty();
}

PathTimeLineState* CInstance::GetPathTimeLine() {
    if (pathTimeLine == nullptr) pathTimeLine = std::make_unique<PathTimeLineState>();
    return pathTimeLine.get();
}

void Instance_Destroy(CInstance* instance) {
    if (instance == nullptr) return;
    instance->ClearWeakRefs();
    GC_ForgetObject(instance);
    GCObjectTable_Remove(instance);
    Object_Delete(instance);
}
