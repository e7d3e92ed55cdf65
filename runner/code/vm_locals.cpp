#include "code/vm_locals.h"

#include "code/compiled_call.h"

const char VM_LOCALS_CLASS[] = "Locals";

QBObjectBase* VM_FindOrMakeLocals(VMRun* run, uint32_t n) {
    std::vector<QBObjectBase*>& spares = run->spareLocals;
    // The newest first: a call made again and again finds its own near the end.
    for (size_t i = spares.size(); i-- > 0;) {
        QBObjectBase* locals = spares[i];
        if (locals->slotCount != n) continue;
        spares[i] = spares.back();
        spares.pop_back();
        return locals;
    }
    RValue made{};
    Value_InitUndefined(&made);
    Locals_Create(&made, static_cast<int32_t>(n));
    // The class text as this unit spells it, so that VM_LocalsReusable compares addresses.
    made.obj->className = VM_LOCALS_CLASS;
    return made.obj;
}
