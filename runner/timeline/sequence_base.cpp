/*
 * Runs the change clock that lets cached sequence data notice edits, and handles the creation and
 * freeing of the objects that carry its stamps. Construction and MarkChanged draw from one static
 * counter, so until it wraps a later change holds a larger stamp. ChangedSince pulls in newer
 * stamps from below before it compares.
 */
#include "timeline/sequence_base.h"

#include "code/gc_roots.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/value.h"

static int32_t s_changeCounter = 0;
static int32_t s_lastKeyChange = -1;
static int32_t s_lastCurveChange = -1;

// The counter's value, advanced after it is taken. Wraps like the 32-bit counter it models.
static int32_t TakeChangeStamp() {
    const int32_t stamp = s_changeCounter;
    // The sum is done unsigned because signed overflow is undefined; 2147483647 is followed by
    // -2147483648.
    s_changeCounter = static_cast<int32_t>(static_cast<uint32_t>(s_changeCounter) + 1u);
    return stamp;
}

int32_t SequenceChange_Counter() {
    return s_changeCounter;
}

int32_t SequenceChange_LastKeyChange() {
    return s_lastKeyChange;
}

int32_t SequenceChange_LastCurveChange() {
    return s_lastCurveChange;
}

CSequenceBaseClass::CSequenceBaseClass() : QBObjectBase(0, VALUE_UNSET) {
    Object_Register(this, OBJECT_KIND_PLAIN);
    changeStamp = refreshStamp = TakeChangeStamp();
}

CSequenceBaseClass::~CSequenceBaseClass() {
    if (tableIndex >= 0) GCObjectTable_Remove(this);
}

void CSequenceBaseClass::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void CSequenceBaseClass::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

bool CSequenceBaseClass::ChangedSince(int32_t stamp) {
    // An object made at counter 5 has refreshStamp 5 while the counter reads 6, so its first query
    // refreshes. An equal stamp counts as unchanged.
    if (refreshStamp < s_changeCounter) {
        RefreshChangeStamp();
        refreshStamp = s_changeCounter;
    }
    return stamp < changeStamp;
}

void CSequenceBaseClass::MarkChanged() {
    changeStamp = TakeChangeStamp();
    // Constructing an object takes a stamp without touching these two records.
    switch (objectKind) {
        case OBJECT_KIND_KEYFRAME_STORE:
        case OBJECT_KIND_KEYFRAME:
        case OBJECT_KIND_TRACK_KEY:
            s_lastKeyChange = changeStamp;
            break;
        case OBJECT_KIND_ANIM_CURVE:
        case OBJECT_KIND_ANIM_CURVE_CHANNEL:
        case OBJECT_KIND_CURVE_POINT:
            s_lastCurveChange = changeStamp;
            break;
        default:
            break;
    }
}

void SequenceObject_Keep(QBObjectBase* object) {
    GCContainer_KeepForRun(object);
}

void SequenceObject_Release(QBObjectBase* object) {
    if (object == nullptr) return;
    // Both places are cleared because Keep may have used either one, depending on whether the
    // container existed then.
    GCContainer_Remove(object);
    GCRoots_Unregister(object);
}
