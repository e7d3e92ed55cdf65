/*
 * Sets up keyframe data objects and tells the garbage collector what they refer to: curve keys
 * mark their named and embedded curves, nested sequence keys the sequence they name by index.
 */
#include "timeline/track_keys.h"

#include "code/gc.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "timeline/sequence_properties.h"

CTrackKeyBase::CTrackKeyBase(const char* classText) {
    objectKind = OBJECT_KIND_TRACK_KEY;
    className = classText;
    KeyDataProperties_Setup(this);
}

void CCurveTrackKey::SetEmbeddedCurve(CAnimCurve* embedded) {
    embeddedCurve = embedded;
    GC_WriteBarrier(this, embedded);
    // The keyframe holding the key now follows another curve.
    MarkChanged();
}

CAnimCurve* CCurveTrackKey::NamedCurve() const {
    return AnimCurveManager::GetCurve(curve);
}

bool CCurveTrackKey::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    // The key stores only an id for this curve, so it is looked up at each marking; the embedded
    // curve is held by pointer.
    GC_MarkObject(NamedCurve(), false);
    GC_MarkObject(embeddedCurve, false);
    return true;
}

CMomentEventKey::CMomentEventKey() : CTrackKeyBase("SequenceKeyframeData") {
    AddReal("event", -1.0, 0);
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    GC_MarkObject(Sequence_Get(sequence), false);
    return true;
}
