// The locals objects of calls inside one interpreter run. A callee that has locals gets a
// locals object of its own; when its frame ends, the object goes back to the run as a
// spare for the run's next call with as many locals, instead of staying behind as garbage
// for the collector. A long run of calls then makes a handful of locals objects, not one a
// call.
//
// Reuse is sound because nothing but the run can refer to a callee's locals object: no
// instruction pushes it as a value (scope -7 only reads and writes variables inside it,
// and a with-block refuses -7), no built-in hands it out, the debugger reads it only while
// the run is held inside the frame, and the collector never runs inside a run. The checks
// below refuse an object whose shape changed all the same (a member map, a weak
// reference, a prototype or hook, other flags): such an object is left to the collector.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code/object.h"
#include "code/value.h"
#include "code/vm_internal.h"

// Spares a run keeps at most; recursion deeper than this makes the rest anew.
constexpr size_t VM_SPARE_LOCALS_MAX = 64;

// The class text of the locals objects made here (compared by address).
extern const char VM_LOCALS_CLASS[];

// A locals object of n unset slots (class text "Locals") for a call inside run: the one
// *kept holds when it has n slots (kept: the frame's own spare, or null), else a spare of the
// run with exactly n slots, else a new one.
inline QBObjectBase* VM_TakeLocals(VMRun* run, int32_t n, QBObjectBase** kept);
// The end of the frame that made locals (run's own, nothing else refers to it): its slots
// are released and unset, and it waits in *kept when that is empty (the next call at the
// same depth takes it from there), else as a spare of the run. An object whose shape
// changed, or one past the spare limit, is left to the collector.
inline void VM_GiveBackLocals(VMRun* run, QBObjectBase* locals, QBObjectBase** kept);
// True when locals still has the shape VM_TakeLocals gave it (a slot array and nothing
// more).
inline bool VM_LocalsReusable(const QBObjectBase* locals);

// ---- Inline definitions ----------------------------------------------------------------
// A call takes and gives back a locals object on every frame: the common cases are a few
// loads and stores here.

// VM_TakeLocals past its newest spare: another spare of n slots, or a new object.
QBObjectBase* VM_FindOrMakeLocals(VMRun* run, uint32_t n);

inline bool VM_LocalsReusable(const QBObjectBase* locals) {
    // QUEUED is the collector's own mark (an object made while a collection marks); every
    // other flag but EXTENSIBLE means the object was changed from outside. The pointers
    // that must all be null are tested at once: this runs at the end of every call.
    const uint32_t flags = locals->flags & ~static_cast<uint32_t>(OBJECT_FLAG_QUEUED);
    const uintptr_t attached =
        reinterpret_cast<uintptr_t>(locals->members) | reinterpret_cast<uintptr_t>(locals->weakRefs) |
        reinterpret_cast<uintptr_t>(locals->prototype) | reinterpret_cast<uintptr_t>(locals->getOwnProperty) |
        reinterpret_cast<uintptr_t>(locals->deleteProperty) | reinterpret_cast<uintptr_t>(locals->defineOwnProperty);
    return (attached | static_cast<uintptr_t>(locals->weakRefCount)) == 0 && locals->tableIndex >= 0 &&
           locals->objectKind == OBJECT_KIND_PLAIN && locals->slots != nullptr &&
           locals->slotCount == locals->slotCapacity && locals->className == VM_LOCALS_CLASS &&
           flags == OBJECT_FLAG_EXTENSIBLE && locals->defaultMemberKind == VALUE_UNSET;
}

inline QBObjectBase* VM_TakeLocals(VMRun* run, int32_t n, QBObjectBase** kept) {
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0u;
    if (kept != nullptr && *kept != nullptr && (*kept)->slotCount == count) [[likely]] {
        QBObjectBase* locals = *kept;
        *kept = nullptr;
        return locals;
    }
    std::vector<QBObjectBase*>& spares = run->spareLocals;
    if (!spares.empty() && spares.back()->slotCount == count) {
        QBObjectBase* locals = spares.back();
        spares.pop_back();
        return locals;
    }
    return VM_FindOrMakeLocals(run, count);
}

inline void VM_GiveBackLocals(VMRun* run, QBObjectBase* locals, QBObjectBase** kept) {
    if (locals == nullptr || !VM_LocalsReusable(locals)) return;
    const bool keep = kept != nullptr && *kept == nullptr;
    if (!keep && run->spareLocals.size() >= VM_SPARE_LOCALS_MAX) return;
    for (RValue *slot = locals->slots, *end = slot + locals->slotCount; slot != end; ++slot) {
        // Released first, then unset: a release never runs script code, so no one reads the
        // slot in between.
        Value_Destroy(slot);
        slot->i64 = 0;
        slot->flags = 0;
        slot->kind = VALUE_UNSET;
    }
    if (keep) {
        *kept = locals;
    } else {
        run->spareLocals.push_back(locals);
    }
}
