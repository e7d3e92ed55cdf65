/*
 * Creates tracks by type number, joins them in sibling lists and marks what they refer to for the
 * garbage collector. The constructor gives each track an id and enters it in one registry, which
 * both release paths leave again. A link tag stores only its target's id; the first walk over it
 * looks the target up there and caches it. Marking and Track_GetLinked share that walk.
 */
#include "timeline/sequence_track.h"

#include <unordered_map>

#include "code/gc.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence_properties.h"

namespace {
struct TrackRegistry {
    // Only grows during a run, so the id of a released track is not given out again and an old
    // link cannot reach a newer track.
    int32_t nextId = 0;
    std::unordered_map<int32_t, CSequenceBaseTrack*> tracks;
};

TrackRegistry& Registry() {
    // Made on first use, so it is ready whenever the first track is constructed.
    static TrackRegistry registry;
    return registry;
}
}  // namespace

template <class Visit>
static void Track_WalkLinks(CSequenceBaseTrack* track, Visit visit);

CSequenceBaseTrack::CSequenceBaseTrack() : id(Registry().nextId++) {
    objectKind = OBJECT_KIND_SEQUENCE_TRACK;
    className = "SequenceTrack";
    Registry().tracks[id] = this;
}

// A tag of the same kind is destroyed by the replacement, so a pointer from an earlier Link() call
// must not be kept across this one.
void CSequenceBaseTrack::AddTag(std::unique_ptr<TrackTag> tag) {
    if (!tags) tags = std::make_unique<std::map<int32_t, std::unique_ptr<TrackTag>>>();
    const int32_t kind = tag->kind;
    (*tags)[kind] = std::move(tag);
}

bool CSequenceBaseTrack::IsEnabled() const {
    return !tags || tags->count(TAG_DISABLE) == 0;
}

bool CSequenceBaseTrack::IsVisible() const {
    return !tags || tags->count(TAG_INVISIBLE) == 0;
}

TagLink* CSequenceBaseTrack::Link() const {
    if (!tags) return nullptr;
    const auto found = tags->find(TAG_LINK);
    // The cast holds as long as TagLink is the only tag attached with kind TAG_LINK.
    return found == tags->end() ? nullptr : static_cast<TagLink*>(found->second.get());
}

void CSequenceBaseTrack::AppendOwnCurve(CAnimCurve* curve) {
    ownCurves.push_back(curve);
    GC_WriteBarrier(this, curve);
}

// Appending B to a list holding only A sets B's prev to A, A's next to B and *last to B, while
// *first stays A. The track must not be in another list, as its old neighbours are not updated.
// The barriers cover the siblings only; the owner of the two ends needs its own, as AppendChild
// shows.
void TrackList_Append(CSequenceBaseTrack** first, CSequenceBaseTrack** last, CSequenceBaseTrack* track) {
    track->prev = *last;
    track->next = nullptr;
    if (*last != nullptr) {
        (*last)->next = track;
        GC_WriteBarrier(*last, track);
        GC_WriteBarrier(track, *last);
    }
    *last = track;
    if (*first == nullptr) *first = track;
}

void CSequenceBaseTrack::AppendChild(CSequenceBaseTrack* child) {
    child->parent = this;
    GC_WriteBarrier(child, this);
    TrackList_Append(&firstChild, &lastChild, child);
    GC_WriteBarrier(this, child);
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    for (CAnimCurve* curve : ownCurves) GC_MarkObject(curve, false);
    GC_MarkObject(parent, false);
    for (CSequenceBaseTrack* child = lastChild; child != nullptr; child = child->prev)
        GC_MarkObject(child, false);
    // Only earlier siblings are followed. Later ones are reached through the parent, whose
    // children are marked from the last one back.
    for (CSequenceBaseTrack* sibling = prev; sibling != nullptr; sibling = sibling->prev)
        GC_MarkObject(sibling, false);
    // Every track of the link chain stays alive with this one (the links cache them).
    CSequenceBaseTrack* linked = this;
    Track_WalkLinks(this, [&linked](CSequenceBaseTrack* target) {
        GC_MarkObject(target, false);
        linked = target;
    });
    // Here linked is the end of the chain, or this track when no link resolved, so the store
    // marked is the one Track_GetLinked leads to.
    GC_MarkObject(linked->KeyframeStore(), false);
    return true;
}

void CSequenceBaseTrack::LeaveTables() {
    for (CAnimCurve* curve : ownCurves) AnimCurveManager::RemoveCurve(curve);
    auto& tracks = Registry().tracks;
    const auto found = tracks.find(id);
    // Erases the entry only when it is this track's own; finding none, as after an earlier call,
    // is fine.
    if (found != tracks.end() && found->second == this) tracks.erase(found);
}

void CSequenceBaseTrack::Free(bool keepMap) {
    LeaveTables();
    CSequenceBaseClass::Free(keepMap);
}

void CSequenceBaseTrack::ClearWeakRefs() {
    LeaveTables();
    QBObjectBase::ClearWeakRefs();
}

bool CSequenceClipMaskTrack::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!CSequenceBaseTrack::Mark(bitmap, capacity)) return false;
    // The two parts need not be in the child list, so the base marking may not reach them.
    if (Link() == nullptr) {
        GC_MarkObject(mask, false);
        GC_MarkObject(subject, false);
    }
    return true;
}

CSequenceBaseTrack* SequenceTrack_Create(int32_t type) {
    CSequenceBaseTrack* track = nullptr;
    switch (type) {
        case TRACK_GRAPHIC:
            track = new CSequenceGraphicTrack();
            break;
        case TRACK_AUDIO:
            track = new CSequenceAudioTrack();
            break;
        case TRACK_REAL:
            track = new CSequenceRealTrack();
            break;
        case TRACK_COLOUR:
            track = new CSequenceColorTrack();
            break;
        case TRACK_BOOL:
            track = new CSequenceBoolTrack();
            break;
        case TRACK_STRING:
            track = new CSequenceStringTrack();
            break;
        case TRACK_SEQUENCE:
            track = new CSequenceSequenceTrack();
            break;
        case TRACK_CLIP_MASK:
            track = new CSequenceClipMaskTrack();
            break;
        case TRACK_CLIP_MASK_MASK:
            track = new CSequenceClipMask_MaskTrack();
            break;
        case TRACK_CLIP_MASK_SUBJECT:
            track = new CSequenceClipMask_SubjectTrack();
            break;
        case TRACK_GROUP:
            track = new CSequenceGroupTrack();
            break;
        case TRACK_SPRITE_FRAMES:
            track = new CSequenceSpriteFramesTrack();
            break;
        case TRACK_INSTANCE:
            track = new CSequenceInstanceTrack();
            break;
        case TRACK_TEXT:
            track = new CSequenceTextTrack();
            break;
        case TRACK_PARTICLE:
            track = new CSequenceParticleTrack();
            break;
        default:
            // Numbers without a class, such as 12, 15 and 16, return before a track is constructed
            // and so use up no id.
            return nullptr;
    }
    // Set before the properties, which are chosen by type.
    track->type = type;
    TrackProperties_Setup(track);
    return track;
}

CSequenceBaseTrack* SequenceTrack_Find(int32_t id) {
    const auto& tracks = Registry().tracks;
    const auto found = tracks.find(id);
    return found == tracks.end() ? nullptr : found->second;
}

int32_t SequenceTrack_NextId() {
    return Registry().nextId;
}

bool SequenceTrack_RestartIdsForTest() {
    // Restarting with tracks alive would let a new track take over the map entry of an old one.
    if (!Registry().tracks.empty()) return false;
    Registry().nextId = 0;
    return true;
}

// Calls visit with each track that track's chain of link tags reaches, in order, resolving
// (and caching) each link through the track map.
template <class Visit>
static void Track_WalkLinks(CSequenceBaseTrack* track, Visit visit) {
    // A chain visits each track at most once; more steps than tracks mean a loop.
    size_t steps = Registry().tracks.size() + 1;
    // The step limit ends loops. Two tracks linked to each other give 3 steps: from A the visits
    // are B, A and B, and then the walk stops.
    for (TagLink* link = track->Link(); link != nullptr && steps > 0; link = track->Link(), --steps) {
        // An id that names no track stays unresolved and is looked up again on the next walk, so a
        // target created later is still found.
        if (link->resolved == nullptr) {
            link->resolved = SequenceTrack_Find(link->linkedId);
            GC_WriteBarrier(track, link->resolved);
        }
        // A link to the track itself ends the chain without a visit.
        if (link->resolved == nullptr || link->resolved == track) return;
        track = link->resolved;
        visit(track);
    }
}

CSequenceBaseTrack* Track_GetLinked(CSequenceBaseTrack* track) {
    // Starting from the track itself makes it the answer when nothing is visited.
    CSequenceBaseTrack* linked = track;
    Track_WalkLinks(track, [&linked](CSequenceBaseTrack* target) { linked = target; });
    return linked;
}
