#include "code/vm_locals.h"

#include <vector>

#include "code/compiled_call.h"
#include "code/vm_internal.h"

static const char* const kLocalsClass = "Locals";

bool VM_LocalsReusable(const QBObjectBase* locals) {
    // QUEUED is the collector's own mark (an object made while a collection marks); every
    // other flag but EXTENSIBLE means the object was changed from outside.
    const uint32_t flags = locals->flags & ~static_cast<uint32_t>(OBJECT_FLAG_QUEUED);
    return locals->tableIndex >= 0 && locals->objectKind == OBJECT_KIND_PLAIN && locals->slots != nullptr &&
           locals->slotCount == locals->slotCapacity && locals->members == nullptr &&
           locals->weakRefCount == 0 && locals->weakRefs == nullptr && locals->prototype == nullptr &&
           locals->getOwnProperty == nullptr && locals->deleteProperty == nullptr &&
           locals->defineOwnProperty == nullptr && locals->className == kLocalsClass &&
           flags == OBJECT_FLAG_EXTENSIBLE && locals->defaultMemberKind == VALUE_UNSET;
}

QBObjectBase* VM_TakeLocals(VMRun* run, int32_t n) {
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0u;
    std::vector<QBObjectBase*>& spares = run->spareLocals;
    // The newest first: a call made again and again finds its own at the end.
    for (size_t i = spares.size(); i-- > 0;) {
        QBObjectBase* locals = spares[i];
        if (locals->slotCount != count) continue;
        spares[i] = spares.back();
        spares.pop_back();
        return locals;
    }
    RValue made{};
    Value_InitUndefined(&made);
    Locals_Create(&made, n);
    // The class text as this unit spells it, so that VM_LocalsReusable compares pointers.
    made.obj->className = kLocalsClass;
    return made.obj;
}

void VM_GiveBackLocals(VMRun* run, QBObjectBase* locals) {
    if (locals == nullptr || run->spareLocals.size() >= VM_SPARE_LOCALS_MAX || !VM_LocalsReusable(locals))
        return;
    for (uint32_t i = 0; i < locals->slotCount; ++i) {
        RValue* slot = &locals->slots[i];
        // Released first, then unset: a release never runs script code, so no one reads the
        // slot in between.
        Value_Destroy(slot);
        slot->i64 = 0;
        slot->flags = 0;
        slot->kind = VALUE_UNSET;
    }
    run->spareLocals.push_back(locals);
}
