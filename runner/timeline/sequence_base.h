// The managed base of every sequence object (sequences, instances, tracks, keyframe stores,
// keyframes, keyframe data, animation curves, channels, points): the change stamps through
// which an object tells the caches above it that something under it changed.
//
// One global change counter supplies the stamps: a new object and every MarkChanged take
// its current value and then advance it. ChangedSince refreshes an object (its class's
// RefreshChangeStamp, which pulls newer stamps up from its children) at most once per
// counter value. The counter also remembers when anything under a keyframe store (a store,
// keyframe or key data) and anything of a curve (curve, channel, point) last changed, so a
// store whose keys name no curve need not walk them when only curves changed. Main thread
// only.
#pragma once

#include <cstdint>

#include "code/object.h"

struct CSequenceBaseClass : QBObjectBase {
    int32_t changeStamp = 0;   // when the object last changed
    int32_t refreshStamp = 0;  // counter value at which the stamp was last refreshed

    // A registered object of kind 0 whose two stamps take the counter's value (the counter
    // then advances); subclasses set their own kind.
    CSequenceBaseClass();
    // Leaves the object table when still in it (the collector takes it out itself).
    ~CSequenceBaseClass() override;

    // Sequence objects are deleted when the collector frees them, never parked.
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // Raises changeStamp to the newest stamp of what the object depends on; nothing here.
    virtual void RefreshChangeStamp() {}
    // Refreshes the stamp (once per counter value), then: stamp < changeStamp.
    bool ChangedSince(int32_t stamp);
    // changeStamp := the counter, which then advances.
    void MarkChanged();
};

// The global change counter's current value.
int32_t SequenceChange_Counter();
// The stamp of the last MarkChanged of a keyframe store, keyframe or key data, and of a
// curve, channel or point; -1 before the first.
int32_t SequenceChange_LastKeyChange();
int32_t SequenceChange_LastCurveChange();

// Keeps a sequence object alive while an engine table holds it (the object container, or a
// collection root while no container exists yet), and lets the collector have it again.
void SequenceObject_Keep(QBObjectBase* object);
void SequenceObject_Release(QBObjectBase* object);
