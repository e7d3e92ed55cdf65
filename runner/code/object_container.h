// The object container "ObjectContainer": a managed object (kind 7) whose map keeps
// registered objects (shared prototypes, static objects) alive for the whole run.
#pragma once

#include "code/object.h"

struct PtrHashMap;

class GCObjectContainer : public QBObjectBase {
public:
    // A registered container with an empty map of capacity 8.
    GCObjectContainer();
    ~GCObjectContainer() override;

    // Marks the container and queues every registered object.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // The registered objects (key and value are the object).
    PtrHashMap* map = nullptr;
};

// Makes the process-wide container (once) and returns it.
GCObjectContainer* GCContainer_Create();
// The container, or null when none exists.
GCObjectContainer* GCContainer_Get();
// Forgets the container pointer (shutdown; the collector frees the object).
void GCContainer_Forget();
// Registers object in the container, with the write barrier; nothing without a container.
void GCContainer_Add(QBObjectBase* object);
// Keeps object alive for the run: registered in the container, or, while no container
// exists yet (tests, early start-up), as a root of every collection.
void GCContainer_KeepForRun(QBObjectBase* object);
// Takes object out of the container; the map shrinks when mostly empty.
void GCContainer_Remove(QBObjectBase* object);
