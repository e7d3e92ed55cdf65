// The collector's view of a time source's object callback: a managed object (kind 7) kept
// alive by the object container while its source holds it, whose marking also marks the
// callback object, so a method used as a callback lives as long as the source does.
#pragma once

#include "code/object.h"

class TSCallback_GCProxy : public QBObjectBase {
public:
    // A registered proxy holding held (write barrier run); not yet kept by the container.
    explicit TSCallback_GCProxy(QBObjectBase* held);
    ~TSCallback_GCProxy() override;

    // Marks the proxy and, when that marking succeeded, the held object.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // The callback object.
    QBObjectBase* Held() const { return held_; }

private:
    QBObjectBase* held_;
};

// Makes a managed object live for as long as an engine record holds it (the container,
// or a collection root while no container exists).
void TimeSource_KeepObject(QBObjectBase* object);
// Lets the collector have the object again (null ignored).
void TimeSource_ReleaseObject(QBObjectBase* object);
