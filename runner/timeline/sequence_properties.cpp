/*
 * Exposes sequences, playing sequence instances, tracks and keyframes to scripts as named
 * properties backed by the C++ fields. The setup functions at the end attach a table of getter and
 * setter pairs to an object through a prototype cached per class; a keyframe store instead gets
 * its one property added directly. A getter finds the requested index in args[0]; a setter finds
 * the new value in args[0] and the index in args[1]. List setters check the whole array before
 * they replace anything, so a rejected array leaves the old list in place. The prototype caches
 * are shared state and are cleared by a collector shutdown hook.
 */
#include "timeline/sequence_properties.h"

#include <algorithm>
#include <string>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/property.h"
#include "networking/async_event.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/property_support.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"
#include "variable/global_variables.h"

using namespace seqprop;

namespace {

// One cache per property table. Clip mask, colour and real tracks have their own because their
// classes are set up under different names, and clip masks also have a different table from the
// parameter tracks.
QBObjectBase* g_sequenceProto = nullptr;
QBObjectBase* g_instanceProto = nullptr;
QBObjectBase* g_trackProto = nullptr;
QBObjectBase* g_clipMaskProto = nullptr;
QBObjectBase* g_colourProto = nullptr;
QBObjectBase* g_realProto = nullptr;
QBObjectBase* g_keyframeProto = nullptr;

// Runs as a collector shutdown hook. The caches are plain pointers to managed objects, so keeping
// them past shutdown would leave them dangling for the next setup. A new cache variable has to be
// cleared here as well.
void ForgetPrototypes() {
    g_sequenceProto = g_instanceProto = g_trackProto = g_clipMaskProto = nullptr;
    g_colourProto = g_realProto = g_keyframeProto = nullptr;
}


// The casts from here to Key are unchecked. They hold because Setup attaches each table only to
// objects of the matching class; a value that comes from a script must have its object kind tested
// before it is passed to one of them.
CSequence* Seq(QBObjectBase* o) {
    return static_cast<CSequence*>(o);
}
CSequenceInstance* Inst(QBObjectBase* o) {
    return static_cast<CSequenceInstance*>(o);
}
CSequenceBaseTrack* Track(QBObjectBase* o) {
    return static_cast<CSequenceBaseTrack*>(o);
}
CKeyframeBase* Key(QBObjectBase* o) {
    return static_cast<CKeyframeBase*>(o);
}

// Copies the text into the optional field. When Arg_GetString gives null the field keeps its old
// value, so this helper can't be used to clear a name.
void SetText(std::optional<std::string>* field, const RValue* args) {
    const char* text = Arg_GetString(args, 0);
    if (text != nullptr) *field = std::string(text);
}

// ---- Keyframe arrays and track lists ------------------------------------------------------

std::vector<CKeyframeBase*> KeysOf(const IKeyframeStore* store) {
    // The null test sits in the loop condition, ahead of GetKeyCount, so a missing store gives an
    // empty list. Callers that want to report a missing store as -1 test for it before they call.
    std::vector<CKeyframeBase*> keys;
    for (int32_t i = 0; store != nullptr && i < store->GetKeyCount(); ++i) keys.push_back(store->Key(i));
    return keys;
}

// Shared by the sequence's message and moment lists, by a track's keyframes and by the store's own
// property. The missing argument is the error text for a null store; it is printed through "%s",
// so a percent sign in it isn't read as a format.
void WriteKeyframes(IKeyframeStore* store, const RValue* args, const char* missing) {
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the keyframes property");
        return;
    }
    if (store == nullptr) {
        Runtime_Error("%s", missing);
        return;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    if (array == nullptr) return;
    // Keys are gathered in a local vector first. If entry 2 of 5 is invalid, the function returns
    // before ReplaceKeys and the store still holds its former keys.
    std::vector<CKeyframeBase*> keys;
    for (int32_t i = 0; i < array->length; ++i) {
        auto* key = static_cast<CKeyframeBase*>(ObjectOfKind(Array_GetElementPtr(array, i), OBJECT_KIND_KEYFRAME));
        // A keyframe of another key class would be read as the wrong class by playback.
        if (key == nullptr || !store->AcceptsKey(key)) {
            Runtime_Error("Invalid value found in keyframe array passed to keyframes property");
            return;
        }
        keys.push_back(key);
    }
    store->ReplaceKeys(keys);
}

// Follows prev from the tail, so the result runs from the last linked track to the first. Given
// the tail C of a chain A, B, C, it returns C, B, A.
std::vector<CSequenceBaseTrack*> TracksFrom(CSequenceBaseTrack* last) {
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* t = last; t != nullptr; t = t->prev) tracks.push_back(t);
    return tracks;
}

// The array's tracks, or false (with the error) when an entry is not a track.
bool TracksOf(const RValue* args, std::vector<CSequenceBaseTrack*>* out) {
    // Only whole-array assignment is supported. On a failure further down, out may already hold
    // the entries before the bad one, so callers must discard it when the result is false.
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the tracks property");
        return false;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    if (array == nullptr) return false;
    // A non-zero length with no element storage is rejected before the loop reads entries. An
    // empty array passes and gives an empty track list.
    if (array->length > 0 && array->elements == nullptr) {
        Runtime_Error("Invalid array passed to tracks property");
        return false;
    }
    for (int32_t i = 0; i < array->length; ++i) {
        auto* t = static_cast<CSequenceBaseTrack*>(ObjectOfKind(Array_GetElementPtr(array, i), OBJECT_KIND_SEQUENCE_TRACK));
        if (t == nullptr) {
            Runtime_Error("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        out->push_back(t);
    }
    return true;
}

// ---- Sequence -----------------------------------------------------------------------------

GETTER(SeqNameGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetString(result, Seq(self)->name ? Seq(self)->name->c_str() : "");
}
SETTER(SeqNameSet) {
    if (Scalar(IndexOf(args, 1))) SetText(&Seq(self)->name, args);
}
GETTER(SeqLoopGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->loopmode);
}
SETTER(SeqLoopSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // The value is converted to an integer before the range test, and the message prints that
    // converted value. Modes 0, 1 and 2 are accepted; anything else is logged and the current mode
    // stays.
    const int32_t v = Value_GetInt32(&args[0]);
    if (v < 0 || v > 2) {
        DebugConsole_Printf("Trying to set loopmode property of sequence to out-of-bounds value %f\n", static_cast<double>(v));
        return;
    }
    Seq(self)->loopmode = v;
}
GETTER(SeqSpeedGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->playbackSpeed);
}
SETTER(SeqSpeedSet) {
    if (Scalar(IndexOf(args, 1))) Seq(self)->playbackSpeed = Float(&args[0]);
}
GETTER(SeqSpeedTypeGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->playbackSpeedType);
}
SETTER(SeqSpeedTypeSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // Only 0 and 1 are accepted. Other values go to the debug console without raising a runtime
    // error, and the old type is kept.
    const int32_t v = Value_GetInt32(&args[0]);
    if (v != 0 && v != 1) {
        DebugConsole_Printf("Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n",
                            static_cast<double>(v));
        return;
    }
    Seq(self)->playbackSpeedType = v;
}
GETTER(SeqLengthGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->length);
}
SETTER(SeqLengthSet) {
    // The order of the std::max arguments matters for NaN: the comparison 0 < NaN is false, so the
    // first argument, 0, is returned. Negative lengths also become 0, which keeps the upper bound
    // used by InstHeadSet from going below zero.
    if (Scalar(IndexOf(args, 1))) Seq(self)->length = std::max(0.0f, Float(&args[0]));
}
GETTER(SeqXOriginGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->xorigin);
}
SETTER(SeqXOriginSet) {
    if (Scalar(IndexOf(args, 1))) Seq(self)->xorigin = Float(&args[0]);
}
GETTER(SeqYOriginGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->yorigin);
}
SETTER(SeqYOriginSet) {
    if (Scalar(IndexOf(args, 1))) Seq(self)->yorigin = Float(&args[0]);
}
GETTER(SeqVolumeGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Seq(self)->volume);
}
SETTER(SeqVolumeSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // Negative values and NaN both fail the comparison and become 0. There is no upper limit, so
    // 2.5 is stored as 2.5.
    const float v = Float(&args[0]);
    Seq(self)->volume = v > 0.0f ? v : 0.0f;
}
// Reads a whole keyframe list of a sequence, with -1 standing for a missing store. The index goes
// through the Scalar test first and kWhole is then passed on, unlike a track's keyframes property,
// which hands its index to ObjectList.
void StoreGet(RValue* result, IKeyframeStore* store, const RValue* args) {
    if (!Scalar(IndexOf(args, 0))) return;
    if (store == nullptr) {
        Value_SetReal(result, -1);
        return;
    }
    ObjectList(result, KeysOf(store), kWhole);
}
GETTER(SeqMessagesGet) {
    StoreGet(result, Seq(self)->messageEventKeyframes, args);
}
SETTER(SeqMessagesSet) {
    WriteKeyframes(Seq(self)->messageEventKeyframes, args, "Sequence data is corrupted");
}
GETTER(SeqMomentsGet) {
    StoreGet(result, Seq(self)->momentKeyframes, args);
}
SETTER(SeqMomentsSet) {
    WriteKeyframes(Seq(self)->momentKeyframes, args, "Sequence data is corrupted");
}
GETTER(SeqTracksGet) {
    ObjectList(result, TracksFrom(Seq(self)->lastTrack), IndexOf(args, 0));
}
SETTER(SeqTracksSet) {
    std::vector<CSequenceBaseTrack*> tracks;
    // TracksOf has to succeed before the links are touched. Clearing both ends together then gives
    // AppendTrack an empty list to build on; an empty array therefore removes the tracks from the
    // sequence.
    if (!TracksOf(args, &tracks)) return;
    CSequence* s = Seq(self);
    s->firstTrack = s->lastTrack = nullptr;
    for (CSequenceBaseTrack* t : tracks) s->AppendTrack(t);
}

// Setup takes the row count from the array's type, so a row can be added without updating a
// separate count. A null setter in these tables marks a property that has no write function here.
constexpr ObjectPropertySpec kSequenceProperties[] = {
    {"name", SeqNameGet, SeqNameSet},
    {"loopmode", SeqLoopGet, SeqLoopSet},
    {"playbackSpeed", SeqSpeedGet, SeqSpeedSet},
    {"playbackSpeedType", SeqSpeedTypeGet, SeqSpeedTypeSet},
    {"length", SeqLengthGet, SeqLengthSet},
    {"xorigin", SeqXOriginGet, SeqXOriginSet},
    {"yorigin", SeqYOriginGet, SeqYOriginSet},
    {"volume", SeqVolumeGet, SeqVolumeSet},
    {"messageEventKeyframes", SeqMessagesGet, SeqMessagesSet},
    {"momentKeyframes", SeqMomentsGet, SeqMomentsSet},
    {"tracks", SeqTracksGet, SeqTracksSet},
};

// ---- Sequence instance --------------------------------------------------------------------

GETTER(InstSequenceGet) {
    if (!Scalar(IndexOf(args, 0))) return;
    // The instance stores only the sequence's id. A script gets the sequence object while the id
    // resolves, and the bare number once it doesn't.
    CSequence* s = Sequence_Get(Inst(self)->sequence);
    if (s != nullptr)
        SetObject(result, s);
    else
        Value_SetReal(result, Inst(self)->sequence);
}
SETTER(InstSequenceSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // Accepts either a sequence object or a numeric id. Both routes end in an id, and each
    // rejected value returns before the instance is changed.
    int32_t id = -1;
    if (Value_Kind(&args[0]) == VALUE_OBJECT) {
        if (args[0].obj == nullptr) {
            DebugConsole_Printf("sequence property - invalid sequence specified\n");
            return;
        }
        // The kind test must come before Seq, whose cast is unchecked; another kind of object
        // would have its memory read as a CSequence.
        if (args[0].obj->objectKind != OBJECT_KIND_SEQUENCE) {
            DebugConsole_Printf("sequence property - specified object is not a sequence\n");
            return;
        }
        id = Seq(args[0].obj)->id;
    } else {
        id = Value_GetInt32(&args[0]);
        if (!Sequence_Exists(id)) {
            DebugConsole_Printf("sequence property - specified sequence does not exist\n");
            return;
        }
    }
    // Only the id changes. The head position, direction and speed scale carry over from the
    // previous sequence.
    Inst(self)->sequence = id;
    DebugConsole_Printf("setting sequence ID %d!!!\n", id);
}
GETTER(InstHeadGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Inst(self)->headPosition);
}
SETTER(InstHeadSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    CSequenceInstance* inst = Inst(self);
    // The head is held between 0 and the sequence length. With a length of 60, 75 becomes 60 and
    // -5 becomes 0; the negated comparison also turns NaN into 0. If the sequence id doesn't
    // resolve, only the lower bound applies.
    float v = Float(&args[0]);
    if (!(v > 0.0f)) v = 0.0f;
    if (const CSequence* s = Sequence_Get(inst->sequence)) v = std::min(v, s->length);
    // Both positions are set together so that a jump leaves no gap between the previous and
    // current head. Setting only headPosition would make the jump look like movement from the old
    // place.
    inst->headPosition = inst->lastHeadPosition = v;
}
GETTER(InstDirectionGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Inst(self)->headDirection);
}
SETTER(InstDirectionSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // Only the sign is used: 0.2 becomes 1 and -7 becomes -1. Zero and NaN match neither test and
    // leave the direction as it was, so the stored value isn't 0 through this property.
    const double v = Value_GetReal(&args[0]);
    if (v > 0) Inst(self)->headDirection = 1.0f;
    if (v < 0) Inst(self)->headDirection = -1.0f;
}
GETTER(InstSpeedGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Inst(self)->speedScale);
}
SETTER(InstSpeedSet) {
    if (Scalar(IndexOf(args, 1))) Inst(self)->speedScale = Float(&args[0]);
}
GETTER(InstVolumeGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Inst(self)->volume);
}
SETTER(InstVolumeSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    const float v = Float(&args[0]);
    Inst(self)->volume = v > 0.0f ? v : 0.0f;
}
GETTER(InstPausedGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Inst(self)->paused);
}
GETTER(InstFinishedGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Inst(self)->finished);
}
// Copies the linked nodes into a vector in next order, since ObjectList takes a vector. A null
// first node gives an empty list.
std::vector<TrackEvalNode*> NodeList(TrackEvalNode* first) {
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* n = first; n != nullptr; n = n->next) nodes.push_back(n);
    return nodes;
}
GETTER(InstActiveTracksGet) {
    ObjectList(result, NodeList(Inst(self)->activeTracks), IndexOf(args, 0));
}
// The element playing the instance: the remembered one, else the first found by a search.
int32_t ElementOf(CSequenceInstance* inst) {
    // Searches the current room only. With no current room it returns -1 and leaves the remembered
    // id untouched.
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return -1;
    // Tests the element kind as well as the instance id, so a remembered id that now belongs to
    // another element, or to one playing a different instance, isn't accepted.
    const auto plays = [&](const CLayerElement* e) {
        return e != nullptr && e->kind == LAYER_ELEMENT_SEQUENCE && e->sequenceInstanceId == inst->id;
    };
    if (inst->elementID != -1 && plays(Layer_GetElementFromID(room, inst->elementID))) return inst->elementID;
    // The stale id is dropped before the search, so a search that finds nothing leaves -1 stored.
    // A match is stored in elementID as it is returned, which means that reading the elementID
    // property can write to the instance.
    inst->elementID = -1;
    for (CLayer* layer = Room_GetLayers(room)->list.first; layer != nullptr; layer = layer->next)
        for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
            if (plays(e)) return inst->elementID = e->id;
    return -1;
}
GETTER(InstElementGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, ElementOf(Inst(self)));
}
GETTER(InstAsyncLoadGet) {
    // This value and event_data come from runner-wide state, not from self, so every instance
    // reads the same values at a given moment.
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, AsyncEvent_GetAsyncLoad());
}
GETTER(InstEventDataGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, g_EventDataMap);
}

// paused and finished can be read but not assigned through this table; SequenceInstance_Pause and
// SequenceInstance_Play are the playback calls for pausing and resuming.
constexpr ObjectPropertySpec kInstanceProperties[] = {
    {"sequence", InstSequenceGet, InstSequenceSet},
    {"headPosition", InstHeadGet, InstHeadSet},
    {"headDirection", InstDirectionGet, InstDirectionSet},
    {"speedScale", InstSpeedGet, InstSpeedSet},
    {"volume", InstVolumeGet, InstVolumeSet},
    {"paused", InstPausedGet, nullptr},
    {"finished", InstFinishedGet, nullptr},
    {"activeTracks", InstActiveTracksGet, nullptr},
    {"elementID", InstElementGet, nullptr},
    {"async_load", InstAsyncLoadGet, nullptr},
    {"event_data", InstEventDataGet, nullptr},
};

// ---- Tracks -------------------------------------------------------------------------------

GETTER(TrackTypeGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Track(self)->type);
}
GETTER(TrackNameGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetString(result, Track(self)->name ? Track(self)->name->c_str() : "");
}
SETTER(TrackNameSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    SetText(&Track(self)->name, args);
    // The parameter kind is derived from the name, so it must be refreshed after the name is
    // stored. Leaving this out would let a renamed track keep the kind of its old name.
    ParameterTrack_SetKindFromName(Track(self));
}
GETTER(TrackSubTypeGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Track(self)->subType);
}
GETTER(TrackTraitsGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetInt(result, Track(self)->traits);
}
SETTER(TrackTraitsSet) {
    if (Scalar(IndexOf(args, 1))) Track(self)->traits = Value_GetInt32(&args[0]);
}
GETTER(TrackTracksGet) {
    ObjectList(result, TracksFrom(Track(self)->lastChild), IndexOf(args, 0));
}
SETTER(TrackTracksSet) {
    std::vector<CSequenceBaseTrack*> tracks;
    if (!TracksOf(args, &tracks)) return;
    CSequenceBaseTrack* t = Track(self);
    t->firstChild = t->lastChild = nullptr;
    // Children are appended from the array's last entry to its first because the getter reads from
    // lastChild backwards. For [A, B, C] the appends are C, B, A, which leaves A at the tail, and
    // reading back gives A, B, C.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) t->AppendChild(*it);
}
// Makes a tag present or absent. The early return avoids adding a tag that is already there, and
// it also protects the erase: that branch is reached only when has is true, which means tags isn't
// null.
void SetTag(CSequenceBaseTrack* t, int32_t kind, bool present) {
    const bool has = t->tags != nullptr && t->tags->count(kind) != 0;
    if (has == present) return;
    if (present)
        t->AddTag(std::make_unique<TrackTag>(kind));
    else
        t->tags->erase(kind);
}
GETTER(TrackVisibleGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Track(self)->IsVisible());
}
SETTER(TrackVisibleSet) {
    // The tag records the negative state, hence the inversion. Setting visible to false calls
    // SetTag with present true; setting it to true removes the tag. The enabled property works the
    // same way with TAG_DISABLE.
    if (Scalar(IndexOf(args, 1))) SetTag(Track(self), TAG_INVISIBLE, !Value_GetBool(&args[0]));
}
GETTER(TrackEnabledGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Track(self)->IsEnabled());
}
SETTER(TrackEnabledSet) {
    if (Scalar(IndexOf(args, 1))) SetTag(Track(self), TAG_DISABLE, !Value_GetBool(&args[0]));
}
// Track_GetLinked returns the track itself when it has no link. That case is turned into null here
// so that the linked and linkedTrack properties can tell the two apart.
CSequenceBaseTrack* LinkedOf(CSequenceBaseTrack* t) {
    CSequenceBaseTrack* linked = Track_GetLinked(t);
    return linked != t ? linked : nullptr;
}
GETTER(TrackLinkedGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, LinkedOf(Track(self)) != nullptr);
}
GETTER(TrackLinkedTrackGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, LinkedOf(Track(self)));
}
// Gives the store playback data is shared through: the linked track's if there is a link,
// otherwise the track's own. Assigning keyframes on a linked track therefore changes the keys of
// the track it links to.
IKeyframeStore* EffectiveStore(CSequenceBaseTrack* t) {
    return Track_GetLinked(t)->KeyframeStore();
}
GETTER(StoreKeyframesGet) {
    // Here self is the store object, not a track, so no link is followed.
    // KeyframeStoreProperties_Setup installs this pair.
    ObjectList(result, KeysOf(static_cast<IKeyframeStore*>(self)), IndexOf(args, 0));
}
SETTER(StoreKeyframesSet) {
    WriteKeyframes(static_cast<IKeyframeStore*>(self), args, "Track data is corrupted");
}
GETTER(TrackKeyframesGet) {
    // A track type without a keyframe store reads as -1, which a script can tell from an empty
    // array. The index is passed on, so a single keyframe can be read even though only the whole
    // list can be assigned.
    IKeyframeStore* store = EffectiveStore(Track(self));
    if (store == nullptr) {
        Value_SetReal(result, -1);
        return;
    }
    ObjectList(result, KeysOf(store), IndexOf(args, 0));
}
SETTER(TrackKeyframesSet) {
    WriteKeyframes(EffectiveStore(Track(self)), args, "Track data is corrupted");
}
GETTER(ClipMaskGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, static_cast<CSequenceClipMaskTrack*>(self)->mask);
}
GETTER(ClipSubjectGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, static_cast<CSequenceClipMaskTrack*>(self)->subject);
}
// Shared by the mask and subject setters. The object must be a track and also have the exact type
// for its slot, so a subject track can't be stored as the mask. Null and non-track values raise
// the same error and leave the slot unchanged.
void SetClipPart(QBObjectBase* self, const RValue* args, int32_t type, bool mask) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* t = static_cast<CSequenceBaseTrack*>(ObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE_TRACK));
    if (t == nullptr || t->type != type) {
        Runtime_Error(mask ? "Attempting to set mask track to an invalid value"
                           : "Attempting to set subject track to an invalid value");
        return;
    }
    auto* clip = static_cast<CSequenceClipMaskTrack*>(self);
    (mask ? clip->mask : clip->subject) = t;
    // Tells the collector that the clip track now refers to t. The pointer is stored directly in a
    // C++ field, so the collector wouldn't otherwise be notified of the new reference.
    GC_WriteBarrier(clip, t);
}
SETTER(ClipMaskSet) {
    SetClipPart(self, args, TRACK_CLIP_MASK_MASK, true);
}
SETTER(ClipSubjectSet) {
    SetClipPart(self, args, TRACK_CLIP_MASK_SUBJECT, false);
}
// Any type other than TRACK_REAL is treated as a colour track without a check. This relies on
// TrackProperties_Setup giving the interpolation property to real and colour tracks alone;
// offering it to another type would make this cast wrong.
int32_t* InterpolationOf(QBObjectBase* self) {
    CSequenceBaseTrack* t = Track(self);
    if (t->type == TRACK_REAL) return &static_cast<CSequenceRealTrack*>(t)->interpolation;
    return &static_cast<CSequenceColorTrack*>(t)->interpolation;
}
GETTER(InterpolationGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, *InterpolationOf(self));
}
SETTER(InterpolationSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    const int32_t v = Value_GetInt32(&args[0]);
    if (v != 0 && v != 1) {
        DebugConsole_Printf("Trying to set interpolation property of track to out-of-bounds value %f\n",
                            static_cast<double>(v));
        return;
    }
    *InterpolationOf(self) = v;
}

// Rows common to the three track tables. A property added here appears on every track class, so
// its functions may use only CSequenceBaseTrack members or test the type first.
#define TRACK_COMMON                                                                                 \
    {"type", TrackTypeGet, nullptr}, {"name", TrackNameGet, TrackNameSet}, {"subType", TrackSubTypeGet, nullptr}, \
        {"traits", TrackTraitsGet, TrackTraitsSet}, {"tracks", TrackTracksGet, TrackTracksSet},               \
        {"visible", TrackVisibleGet, TrackVisibleSet}, {"enabled", TrackEnabledGet, TrackEnabledSet},         \
        {"linked", TrackLinkedGet, nullptr}, {"linkedTrack", TrackLinkedTrackGet, nullptr},                  \
        {"keyframes", TrackKeyframesGet, TrackKeyframesSet}

constexpr ObjectPropertySpec kTrackProperties[] = {TRACK_COMMON};
constexpr ObjectPropertySpec kClipMaskProperties[] = {TRACK_COMMON, {"mask", ClipMaskGet, ClipMaskSet},
                                                      {"subject", ClipSubjectGet, ClipSubjectSet}};
constexpr ObjectPropertySpec kParameterTrackProperties[] = {TRACK_COMMON,
                                                            {"interpolation", InterpolationGet, InterpolationSet}};

// ---- Keyframes ----------------------------------------------------------------------------

GETTER(KeyFrameGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Key(self)->frame);
}
SETTER(KeyFrameSet) {
    // Stored as given, with no clamp; the length setter below does the same. Negative values are
    // therefore possible in both fields.
    if (Scalar(IndexOf(args, 1))) Key(self)->frame = Float(&args[0]);
}
GETTER(KeyLengthGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Key(self)->length);
}
SETTER(KeyLengthSet) {
    if (Scalar(IndexOf(args, 1))) Key(self)->length = Float(&args[0]);
}
GETTER(KeyStretchGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Key(self)->stretch);
}
SETTER(KeyStretchSet) {
    if (Scalar(IndexOf(args, 1))) Key(self)->stretch = Value_GetBool(&args[0]);
}
GETTER(KeyDisabledGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, Key(self)->disabled);
}
SETTER(KeyDisabledSet) {
    if (Scalar(IndexOf(args, 1))) Key(self)->disabled = Value_GetBool(&args[0]);
}
GETTER(KeyChannelsGet) {
    // Sorting works on this local vector, so the keyframe's own order isn't disturbed. Only a
    // whole read is sorted: data stored for channels 2, 0, 1 comes back as 0, 1, 2, while an
    // indexed read counts in ChannelData order.
    std::vector<CTrackKeyBase*> data = Key(self)->ChannelData();
    if (IndexOf(args, 0) == kWhole)
        std::stable_sort(data.begin(), data.end(),
                         [](const CTrackKeyBase* a, const CTrackKeyBase* b) { return a->channel < b->channel; });
    ObjectList(result, data, IndexOf(args, 0));
}
SETTER(KeyChannelsSet) {
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the channels property");
        return;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    if (array == nullptr) return;
    if (array->length > 0 && array->elements == nullptr) {
        Runtime_Error("Invalid array passed to channels property");
        return;
    }
    // As with keyframe lists, entries are collected first and SetChannels runs only when all of
    // them have passed. AcceptsData is asked of this keyframe, so the same data object may suit
    // one key class and be refused by another.
    std::vector<CTrackKeyBase*> data;
    for (int32_t i = 0; i < array->length; ++i) {
        auto* d = static_cast<CTrackKeyBase*>(ObjectOfKind(Array_GetElementPtr(array, i), OBJECT_KIND_TRACK_KEY));
        // Data of another key class would be read as the wrong class by playback.
        if (d == nullptr || !Key(self)->AcceptsData(d)) {
            Runtime_Error("Entry %d in array passed to channels property is not an keyframe channel", i);
            return;
        }
        data.push_back(d);
    }
    Key(self)->SetChannels(data);
}

constexpr ObjectPropertySpec kKeyframeProperties[] = {
    {"frame", KeyFrameGet, KeyFrameSet},          {"length", KeyLengthGet, KeyLengthSet},
    {"stretch", KeyStretchGet, KeyStretchSet},    {"disabled", KeyDisabledGet, KeyDisabledSet},
    {"channels", KeyChannelsGet, KeyChannelsSet},
};

template <size_t N>
void Setup(QBObjectBase* object, QBObjectBase** cache, const char* classText, const char* proto,
           const ObjectPropertySpec (&specs)[N]) {
    // The hook is registered before InitManaged receives the cache's address, so the cached
    // pointer is covered by shutdown clearing from the first object onwards.
    GC_AddShutdownHook(ForgetPrototypes);
    object->InitManaged(cache, classText, proto, specs, static_cast<int>(N));
}

}  // namespace

void SequenceProperties_Setup(CSequence* sequence) {
    Setup(sequence, &g_sequenceProto, "Sequence", "SequencePrototype", kSequenceProperties);
}

void SequenceInstanceProperties_Setup(CSequenceInstance* instance) {
    Setup(instance, &g_instanceProto, "SequenceInstance", "SequenceInstancePrototype", kInstanceProperties);
}

// The track's type must be set before this call, because it selects both the table and the
// prototype. Scripts can't change type afterwards, so the casts in the chosen table's functions
// stay valid. Types without extra properties take the default branch.
void TrackProperties_Setup(CSequenceBaseTrack* track) {
    switch (track->type) {
        case TRACK_CLIP_MASK:
            Setup(track, &g_clipMaskProto, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                  kClipMaskProperties);
            return;
        case TRACK_COLOUR:
            Setup(track, &g_colourProto, "SequenceColourTrack", "SequenceColourPrototype", kParameterTrackProperties);
            return;
        case TRACK_REAL:
            Setup(track, &g_realProto, "SequenceRealTrack", "SequenceRealTrackPrototype", kParameterTrackProperties);
            return;
        default: Setup(track, &g_trackProto, "SequenceTrack", "SequenceTrackPrototype", kTrackProperties); return;
    }
}

void KeyframeStoreProperties_Setup(IKeyframeStore* store) {
    // The property is created for this particular store and added to it by name, with no prototype
    // cache involved, so ForgetPrototypes has nothing to clear for stores.
    store->AddObject("keyframes", Property_Create(store, StoreKeyframesGet, StoreKeyframesSet), 0);
}

void KeyframeProperties_Setup(CKeyframeBase* keyframe) {
    Setup(keyframe, &g_keyframeProto, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties);
}
