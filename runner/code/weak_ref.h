// Weak references: an object (kind 6) that names a target without keeping it alive.
// The target lists its weak references, so freeing either side unlinks the other.
// Scripts read the target through the member "ref", a property object.
#pragma once

#include "code/object.h"

class CWeakRef : public QBObjectBase {
public:
    // A registered weak reference with no target, class text "WeakRef" and the "ref" member.
    CWeakRef();
    // Unlinks itself from its target (main thread; the collector clears it before).
    ~CWeakRef() override;

    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;
    // Unlinks itself from its target and nulls it, then clears references to itself.
    void ClearWeakRefs() override;

    // Retargets the reference: leaves the old target's list and joins the new one's
    // (with the write barrier); null leaves it without target.
    void SetTarget(QBObjectBase* newTarget);
    // The target, or null once it was freed or while the collection in progress has found
    // it dead (a script must not get hold of an object about to be freed).
    QBObjectBase* GetTarget() const;
    // Forgets the target without touching its list (the target is clearing its list).
    void DropTarget() { target_ = nullptr; }

private:
    QBObjectBase* target_ = nullptr;  // not traced by marking
};

// weak_ref_create's core: a new weak reference targeting target (may be null).
CWeakRef* WeakRef_Create(QBObjectBase* target);
