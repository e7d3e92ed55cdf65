// Roots held by engine structures. A value that only an engine table holds (a data
// structure, a layer, a camera, the debugger) is invisible to the barrier, because the
// engine stores it without a managed holder. Such structures own a root proxy: a
// managed object registered here, which every collection step pushes as a root with
// force and traces again, so whatever its structure holds right now is marked, in any
// generation's collection and whatever happened between the steps.
#pragma once

#include <cstdint>

#include "code/object.h"

// Marks what an engine structure holds: calls GC_MarkValue / GC_MarkObject for each
// managed reference in it. Runs on the main thread, between frames.
using GCRootMarkFunction = void (*)(void* structure);

// A root proxy (object kind 7): registered in the object table and in the root registry
// when made.
class GCRootProxy : public QBObjectBase {
public:
    GCRootProxy(GCRootMarkFunction mark, void* structure);
    ~GCRootProxy() override;

    // Marks the proxy, then what its structure holds.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;
    // Leaves the registry (main thread: both release paths call this before freeing).
    void ClearWeakRefs() override;

    // The structure goes away: the proxy leaves the registry and marks nothing more; the
    // collector frees it once nothing refers to it.
    void Detach();
    // The structure, or null once detached.
    void* Structure() const { return structure_; }

private:
    GCRootMarkFunction mark_;
    void* structure_;
};

// Makes object a root traced again by every collection step (once; null ignored).
void GCRoots_Register(QBObjectBase* object);
// Takes object out of the registry (absent objects are ignored).
void GCRoots_Unregister(QBObjectBase* object);
// True while object is registered.
bool GCRoots_IsRegistered(const QBObjectBase* object);
// Number of registered roots.
int32_t GCRoots_Count();
