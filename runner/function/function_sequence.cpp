/*
 * Gives game code access to sequences, their tracks and animation curves. Handlers turn an
 * argument into a native object through SequenceFromValue, CurveFromValue or TrackFromValue, then
 * read or change that object and write a number, string, array or object to the result. Most set
 * the result to a failure value first, so an early return needs no further work. Sequences and
 * curves are found through process-wide tables, whereas tracks, channels and points made here are
 * only handed to the script. Names not found in this table of handlers are passed on to the
 * keyframe functions.
 */
#include "function/function_sequence.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_handler_table.h"
#include "function/function_sequence_support.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_track.h"

namespace {

using seqfn::Count;
using seqfn::IsObjectOfKind;
using seqfn::SetObject;
using seqfn::TrackFromValue;

// The sequence an argument names: a sequence object, a name, or an id.
CSequence* SequenceFromValue(const RValue* args, int i) {
    const RValue* v = &args[i];
    // An object of another kind gives null at once; it is never tried as a name or an id.
    if (Value_Kind(v) == VALUE_OBJECT)
        return IsObjectOfKind(v, OBJECT_KIND_SEQUENCE) ? static_cast<CSequence*>(v->obj) : nullptr;
    // A name is first turned into an id, so both forms end in the same table lookup.
    if (Value_Kind(v) == VALUE_STRING) return Sequence_Get(Sequence_FindByName(Arg_GetString(args, i)));
    return Sequence_Get(Arg_GetInt32(args, i));
}

// The curve an argument names: a curve object or an id (null for another object).
CAnimCurve* CurveFromValue(const RValue* args, int i) {
    const RValue* v = &args[i];
    if (Value_Kind(v) == VALUE_OBJECT)
        return IsObjectOfKind(v, OBJECT_KIND_ANIM_CURVE) ? static_cast<CAnimCurve*>(v->obj) : nullptr;
    // Unlike sequences, curves have no lookup by name here: anything but an object is read as an
    // id.
    return AnimCurveManager::GetCurve(Arg_GetInt32(args, i));
}

// result := an array of the ids as reals.
void SetIdArray(RValue* result, const std::vector<int32_t>& ids) {
    // The array is made before the ids are looked at, so an empty list gives the script an empty
    // array and not the failure number set earlier. Growing once to the final size avoids repeated
    // growth in the loop; ids 4 and 9 become the elements 4.0 and 9.0.
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    if (!ids.empty()) Array_Grow(array, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) Value_SetReal(Array_GetElementPtr(array, static_cast<int32_t>(i)), ids[i]);
}

// Follows only the next links, so it lists one level of tracks in their linked order. Children are
// not included; a script gets them by asking each track in turn. A null first track gives an empty
// list.
std::vector<int32_t> TrackIds(const CSequenceBaseTrack* first) {
    std::vector<int32_t> ids;
    for (const CSequenceBaseTrack* t = first; t != nullptr; t = t->next) ids.push_back(t->id);
    return ids;
}

// Returns the first channel whose name matches exactly, so a later channel with the same name can
// be reached only by index. Empty slots and unnamed channels are passed over but still count,
// which keeps the returned number a valid index into channels.
int32_t ChannelIndexByName(const CAnimCurve& curve, const char* name) {
    for (size_t i = 0; i < curve.channels.size(); ++i) {
        const CAnimCurveChannel* channel = curve.channels[i];
        if (channel != nullptr && channel->name && *channel->name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

// ---- Sequences ----------------------------------------------------------------------------

SEQ_BUILTIN(F_SequenceCreate) {
    auto* sequence = new CSequence();
    // The sequence enters the table before the script receives it, so lookups by id can find it
    // from then on.
    Sequence_AddToTable(sequence);
    SetObject(result, sequence);
}

SEQ_BUILTIN(F_SequenceDestroy) {
    // The result stays -1 on success too, so a script cannot tell from it whether the sequence was
    // removed.
    Value_SetReal(result, -1);
    if (argc != 1) Runtime_ErrorText("sequence_destroy() - requires a sequence ID or object");
    CSequence* sequence = SequenceFromValue(args, 0);
    if (sequence == nullptr) {
        Runtime_ErrorText("sequence_destroy() - specified sequence not valid");
        return;
    }
    // Only sequences made at run time may be removed; those loaded from the data file stay for the
    // whole game.
    if (sequence->fromDataFile) {
        Runtime_ErrorText("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    Sequence_RemoveFromTable(sequence);
}

SEQ_BUILTIN(F_SequenceExists) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_exists() - requires a sequence ID or struct")) return;
    bool exists = false;
    if (Value_Kind(&args[0]) == VALUE_OBJECT) {
        if (IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE)) {
            auto* sequence = static_cast<CSequence*>(args[0].obj);
            // Having the right kind is not enough: the table must hold this very object under its
            // id. If a script still holds a sequence that was removed, and its id 7 is now free or
            // belongs to another sequence, the answer is 0.
            exists = Sequence_Get(sequence->id) == sequence;
        }
    } else {
        // This form reads a number only; a sequence's name is not looked up here as it is in
        // SequenceFromValue.
        exists = Sequence_Exists(Arg_GetInt32(args, 0));
    }
    Value_SetReal(result, exists ? 1 : 0);
}

SEQ_BUILTIN(F_SequenceGet) {
    Value_SetReal(result, -1);
    if (argc != 1) Runtime_ErrorText("sequence_get() - requires a sequence ID");
    CSequence* sequence = SequenceFromValue(args, 0);
    if (sequence == nullptr) {
        Runtime_ErrorText("sequence_get() - specified sequence not valid");
        return;
    }
    SetObject(result, sequence);
}

// Despite its name this sets the length, and the result is -1 whether or not a sequence was found.
// The getter is sequence_get_length.
SEQ_BUILTIN(F_SequenceLength) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "sequence_length() - wrong number of arguments")) return;
    if (CSequence* s = SequenceFromValue(args, 0)) {
        const int32_t length = Arg_GetInt32(args, 1);
        // The length is read as a whole number and kept at 0 or more: 120 is stored as 120.0 and
        // -5 as 0.0.
        s->length = static_cast<float>(length > 0 ? length : 0);
    }
}

SEQ_BUILTIN(F_SequenceFps) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "sequence_fps() - wrong number of arguments")) return;
    if (CSequence* s = SequenceFromValue(args, 0)) {
        const float fps = Arg_GetFloat(args, 1);
        // Written so that NaN, which fails the comparison, becomes 0 just as a negative speed
        // does.
        s->playbackSpeed = fps > 0.0f ? fps : 0.0f;
    }
}

SEQ_BUILTIN(F_SequenceLoopmode) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "sequence_loopmode() - wrong number of arguments")) return;
    if (CSequence* s = SequenceFromValue(args, 0)) s->loopmode = Arg_GetInt32(args, 1);
}

SEQ_BUILTIN(F_SequenceName) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "sequence_name() - wrong number of arguments")) return;
    if (CSequence* s = SequenceFromValue(args, 0)) {
        const char* name = Arg_GetString(args, 1);
        // A null string removes the name instead of storing an empty one; sequence_get_name then
        // reports an empty string.
        s->name = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    }
}

SEQ_BUILTIN(F_SequenceGetLength) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_length() - wrong number of arguments")) return;
    // An argument that names no sequence leaves the -1 from above and raises no error here.
    if (const CSequence* s = SequenceFromValue(args, 0)) Value_SetReal(result, s->length);
}

SEQ_BUILTIN(F_SequenceGetFps) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_fps() - wrong number of arguments")) return;
    if (const CSequence* s = SequenceFromValue(args, 0)) Value_SetReal(result, s->playbackSpeed);
}

SEQ_BUILTIN(F_SequenceGetLoopmode) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_loopmode() - wrong number of arguments")) return;
    if (const CSequence* s = SequenceFromValue(args, 0)) Value_SetReal(result, s->loopmode);
}

SEQ_BUILTIN(F_SequenceGetName) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_name() - wrong number of arguments")) return;
    // An unnamed sequence gives an empty string and a missing one the number -1, so a script can
    // tell them apart by type.
    if (const CSequence* s = SequenceFromValue(args, 0)) Value_SetString(result, s->name ? s->name->c_str() : "");
}

SEQ_BUILTIN(F_SequenceGetTracks) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_tracks() - wrong number of arguments")) return;
    const CSequence* s = SequenceFromValue(args, 0);
    if (s == nullptr) return;
    // Only the top level of tracks is listed, as ids; a sequence without tracks gives an empty
    // array, a missing sequence -1.
    SetIdArray(result, TrackIds(s->firstTrack));
}

SEQ_BUILTIN(F_SequenceGetObjects) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_get_objects() - wrong number of arguments")) return;
    if (const CSequence* s = SequenceFromValue(args, 0)) SetIdArray(result, Sequence_GetObjects(s));
}

// ---- Tracks -------------------------------------------------------------------------------

SEQ_BUILTIN(F_SequenceTrackNew) {
    Value_SetReal(result, -1);
    if (argc != 1) Runtime_ErrorText("sequencetrack_new() - requires a type parameter");
    const int32_t type = Arg_GetInt32(args, 0);
    // Message and moment keys live in a sequence's own stores, never on a track.
    CSequenceBaseTrack* track = type == 15 || type == 16 ? nullptr : SequenceTrack_Create(type);
    if (track == nullptr) {
        Runtime_ErrorText("Unsupported track type");
        return;
    }
    // The new track is in no sequence and in no table yet; the script has to attach it.
    SetObject(result, track);
}

SEQ_BUILTIN(F_SequenceTrackGetName) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_track_get_name() - wrong number of arguments")) return;
    if (const CSequenceBaseTrack* t = TrackFromValue(args, 0)) Value_SetString(result, t->name ? t->name->c_str() : "");
}

SEQ_BUILTIN(F_SequenceTrackGetType) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_track_get_type() - wrong number of arguments")) return;
    if (const CSequenceBaseTrack* t = TrackFromValue(args, 0)) Value_SetReal(result, t->type);
}

SEQ_BUILTIN(F_SequenceTrackGetNumKeyframes) {
    Value_SetReal(result, 0);
    if (!Count(argc, 1, "sequence_track_get_numkeyframes() - wrong number of arguments")) return;
    CSequenceBaseTrack* t = TrackFromValue(args, 0);
    // Keys are counted on the track that this one is linked to, not on the track itself. The null
    // test must come first because the linked track is used at once. A track without a key store
    // keeps the 0 set above.
    const IKeyframeStore* store = t != nullptr ? Track_GetLinked(t)->KeyframeStore() : nullptr;
    if (store != nullptr) Value_SetReal(result, store->GetKeyCount());
}

SEQ_BUILTIN(F_SequenceTrackGetTracks) {
    // Failure is 0 here, not -1 as in sequence_get_tracks; a valid track without children gives an
    // empty array.
    Value_SetReal(result, 0);
    if (!Count(argc, 1, "sequence_track_get_tracks() - wrong number of arguments")) return;
    if (const CSequenceBaseTrack* t = TrackFromValue(args, 0)) SetIdArray(result, TrackIds(t->firstChild));
}

SEQ_BUILTIN(F_SequenceTrackGetAnimcurves) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "sequence_track_get_animcurves() - wrong number of arguments")) return;
    const CSequenceBaseTrack* t = TrackFromValue(args, 0);
    if (t == nullptr) return;
    std::vector<int32_t> ids;
    // An empty slot becomes -1 instead of being left out, so element i of the array still belongs
    // to slot i of the track.
    for (const CAnimCurve* curve : t->ownCurves) ids.push_back(curve != nullptr ? curve->id : -1);
    SetIdArray(result, ids);
}

// ---- Curves -------------------------------------------------------------------------------

SEQ_BUILTIN(F_AnimcurveCreate) {
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    if (curve == nullptr) {
        // Set before the error is raised, so the result is already the failure value if the error
        // ends the call.
        Value_SetReal(result, -1);
        Runtime_ErrorText("animcurve_create() - could not create new curve");
        return;
    }
    SetObject(result, curve);
}

SEQ_BUILTIN(F_AnimcurveDestroy) {
    Value_SetReal(result, -1);
    if (argc != 1) Runtime_ErrorText("animcurve_destroy() - requires a curve ID or object");
    CAnimCurve* curve = CurveFromValue(args, 0);
    if (curve == nullptr) {
        Runtime_ErrorText("animcurve_destroy() - specified curve not valid");
        return;
    }
    // The same rule as for sequences: curves from the data file cannot be removed by a script.
    if (curve->fromDataFile) {
        Runtime_ErrorText("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    AnimCurveManager::RemoveCurve(curve);
}

SEQ_BUILTIN(F_AnimcurveExists) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "animcurve_exists() - requires an animcurve ID or struct")) return;
    bool exists = false;
    if (Value_Kind(&args[0]) == VALUE_OBJECT) {
        // The kind is tested first because the cast is valid only for a curve. The manager is then
        // asked for the object itself and not its id, so a removed curve that a script still holds
        // does not count as existing.
        exists = IsObjectOfKind(&args[0], OBJECT_KIND_ANIM_CURVE) &&
                 AnimCurveManager::Contains(static_cast<CAnimCurve*>(args[0].obj));
    } else {
        exists = AnimCurveManager::GetCurve(Arg_GetInt32(args, 0)) != nullptr;
    }
    Value_SetReal(result, exists ? 1 : 0);
}

SEQ_BUILTIN(F_AnimcurveGet) {
    Value_SetReal(result, -1);
    if (!Count(argc, 1, "animcurve_get() - requires a curve ID")) return;
    CAnimCurve* curve = CurveFromValue(args, 0);
    if (curve == nullptr) {
        Runtime_ErrorText("animcurve_get() - specified curve not valid");
        return;
    }
    SetObject(result, curve);
}

SEQ_BUILTIN(F_AnimcurveGetChannel) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "animcurve_get_channel() - wrong number of arguments")) return;
    // Tested before the lookup, since CurveFromValue returns null both for a wrong object and for
    // an unknown id. The wrong object raises an error; the unknown id quietly leaves -1.
    if (Value_Kind(&args[0]) == VALUE_OBJECT && !IsObjectOfKind(&args[0], OBJECT_KIND_ANIM_CURVE)) {
        Runtime_ErrorText("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
        return;
    }
    CAnimCurve* curve = CurveFromValue(args, 0);
    if (curve == nullptr) return;
    int32_t index = 0;
    if (Value_Kind(&args[1]) == VALUE_STRING) {
        index = ChannelIndexByName(*curve, Arg_GetString(args, 1));
        // An unknown name is a quiet -1, so a script can probe for a channel by name; a bad index
        // below raises an error.
        if (index < 0) return;
    } else {
        index = Arg_GetInt32(args, 1);
        // With 3 channels the valid indexes are 0 to 2.
        if (index < 0 || index >= static_cast<int32_t>(curve->channels.size())) {
            Runtime_ErrorText("animcurve_get_channel() - specified channel index out of range");
            return;
        }
        if (curve->channels[static_cast<size_t>(index)] == nullptr) {
            Runtime_ErrorText("animcurve_get_channel() - specified channel is invalid");
            return;
        }
    }
    // The channel cannot be null here: the search by name skips empty slots, and the index branch
    // has just refused them.
    SetObject(result, curve->channels[static_cast<size_t>(index)]);
}

SEQ_BUILTIN(F_AnimcurveGetChannelIndex) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "animcurve_get_channel_index() - wrong number of arguments")) return;
    CAnimCurve* curve = CurveFromValue(args, 0);
    if (curve == nullptr) {
        Runtime_ErrorText("animcurve_get_channel_index() - the first argument is not a valid curve");
        return;
    }
    if (Value_Kind(&args[1]) != VALUE_STRING) {
        Runtime_ErrorText("animcurve_get_channel_index() - the second argument is not a channel name string");
        return;
    }
    // A name that no channel has gives -1 without an error, the same value as the failures above.
    Value_SetReal(result, ChannelIndexByName(*curve, Arg_GetString(args, 1)));
}

SEQ_BUILTIN(F_AnimcurveChannelEvaluate) {
    Value_SetReal(result, 0);
    if (!Count(argc, 2, "animcurvechannel_evaluate() - wrong number of arguments")) return;
    // Takes the channel object itself, as animcurve_get_channel returns it, not a curve and an
    // index. The kind test must precede the cast below.
    if (!IsObjectOfKind(&args[0], OBJECT_KIND_ANIM_CURVE_CHANNEL)) {
        Runtime_ErrorText("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    Value_SetReal(result, static_cast<CAnimCurveChannel*>(args[0].obj)->Evaluate(Arg_GetFloat(args, 1)));
}

SEQ_BUILTIN(F_AnimcurveChannelNew) {
    // The channel belongs to no curve yet, and only the script's result refers to it.
    SetObject(result, new CAnimCurveChannel());
}

SEQ_BUILTIN(F_AnimcurvePointNew) {
    SetObject(result, new CCurvePoint());
}

// The order of this table has no effect on function ids, which follow the asset group's list; a
// new built-in needs a row in both.
BuiltinHandler SequenceFunctions_Handler(const char* name) {
    static constexpr NamedHandler kHandlers[] = {
        {"sequence_length", F_SequenceLength},
        {"sequence_fps", F_SequenceFps},
        {"sequence_loopmode", F_SequenceLoopmode},
        {"sequence_name", F_SequenceName},
        {"sequence_get_length", F_SequenceGetLength},
        {"sequence_get_fps", F_SequenceGetFps},
        {"sequence_get_loopmode", F_SequenceGetLoopmode},
        {"sequence_get_name", F_SequenceGetName},
        {"sequence_get_tracks", F_SequenceGetTracks},
        {"sequence_track_get_name", F_SequenceTrackGetName},
        {"sequence_track_get_type", F_SequenceTrackGetType},
        {"sequence_track_get_animcurves", F_SequenceTrackGetAnimcurves},
        {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumKeyframes},
        {"sequence_track_get_tracks", F_SequenceTrackGetTracks},
        {"sequence_track_new", F_SequenceTrackNew},
        {"sequence_get_objects", F_SequenceGetObjects},
        {"animcurve_get", F_AnimcurveGet},
        {"animcurve_get_channel", F_AnimcurveGetChannel},
        {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex},
        {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate},
        {"sequence_create", F_SequenceCreate},
        {"sequence_destroy", F_SequenceDestroy},
        {"sequence_get", F_SequenceGet},
        {"sequence_exists", F_SequenceExists},
        {"animcurve_create", F_AnimcurveCreate},
        {"animcurve_destroy", F_AnimcurveDestroy},
        {"animcurve_exists", F_AnimcurveExists},
        {"animcurve_channel_new", F_AnimcurveChannelNew},
        {"animcurve_point_new", F_AnimcurvePointNew},
    };
    if (BuiltinHandler h = NamedHandler_Find(kHandlers, name)) return h;
    // Names such as sequence_keyframe_new and sequence_track_get_keyframe are absent above and are
    // resolved here; a null from this call goes back to the asset group's search.
    return SequenceKeyframeFunctions_Handler(name);
}
