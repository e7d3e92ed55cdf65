// The keyframe built-ins: reading one keyframe of a track into a ds_map, making empty
// keyframes and key data by type, and overriding the object of a sequence instance's
// instance keys.
#include <cstdint>

#include "function/function_handler_table.h"
#include "function/function_sequence.h"
#include "function/function_sequence_support.h"
#include "support/ds_map.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/keyframe_make.h"
#include "timeline/sequence.h"
#include "timeline/sequence_setup.h"
#include "timeline/sequence_stack.h"

namespace {

using seqfn::Count;
using seqfn::IsObjectOfKind;
using seqfn::SetObject;
using seqfn::TrackFromValue;

// The id of the curve a real key names: its track's own curve of that id when the key
// carries its curve embedded, else the table's curve; -1 when there is none.
int32_t KeyCurveId(const CSequenceBaseTrack& track, const CRealTrackKey& key) {
    // A key with curve -1 names no curve, so neither lookup below runs.
    if (key.curve == -1) return -1;
    // An embedded id is looked up in the track's own curves alone. A miss ends in -1 and does not
    // fall back to the shared table, where the same number could belong to another curve.
    if (key.embeddedCurveFlag != 0) {
        for (const CAnimCurve* curve : track.ownCurves)
            if (curve != nullptr && curve->id == key.curve) return curve->id;
        return -1;
    }
    // The id is looked up rather than returned as stored, so a key whose curve is not in the table
    // reports -1 instead of an id that leads nowhere.
    const CAnimCurve* curve = AnimCurveManager::GetCurve(key.curve);
    return curve != nullptr ? curve->id : -1;
}

// The entries of data's class; false when data is not of the class the track type reads.
bool AddKeyEntries(int32_t map, int32_t type, const CSequenceBaseTrack& keysTrack, CTrackKeyBase* data) {
    // The numeric entries go through this lambda, which lets the one-entry cases add their entry
    // and yield true in a single return by means of the comma operator.
    const auto real = [map](const char* key, double value) { DsMap_AddRealChecked(map, key, value); };
    // The type is that of the track the script named, while data may come from the track it links
    // to. Each case therefore checks the class with dynamic_cast, and on a mismatch adds nothing
    // and returns false.
    switch (type) {
        case TRACK_GRAPHIC:
            if (auto* d = dynamic_cast<CGraphicTrackKey*>(data)) return real("sprite_index", d->spriteIndex), true;
            return false;
        case TRACK_AUDIO:
            if (auto* d = dynamic_cast<CAudioTrackKey*>(data)) {
                real("sound_index", d->soundIndex);
                real("emitter_index", d->emitterIndex);
                real("mode", d->playbackMode);
                return true;
            }
            return false;
        case TRACK_REAL:
            if (auto* d = dynamic_cast<CRealTrackKey*>(data)) {
                real("value", d->value);
                // The lookup needs the track that holds the key, not the one linking to it,
                // because embedded curves sit in the holder's own list.
                real("curve_index", KeyCurveId(keysTrack, *d));
                return true;
            }
            return false;
        case TRACK_COLOUR:
            // The unsigned cast keeps a colour with its top bit set positive: 0xFF0000FF enters
            // the map as 4278190335, not as a negative number.
            if (auto* d = dynamic_cast<CColorTrackKey*>(data))
                return real("value", static_cast<uint32_t>(d->colour)), true;
            return false;
        case TRACK_BOOL:
            if (auto* d = dynamic_cast<CBoolTrackKey*>(data)) return real("value", d->value ? 1 : 0), true;
            return false;
        case TRACK_STRING:
            // A key without a string passes null on instead of dereferencing the missing text.
            if (auto* d = dynamic_cast<CStringTrackKey*>(data))
                return DsMap_AddStringChecked(map, "value", d->value ? d->value->c_str() : nullptr), true;
            return false;
        case TRACK_SEQUENCE:
            if (auto* d = dynamic_cast<CSequenceTrackKey*>(data)) return real("sequence_index", d->sequence), true;
            return false;
        case TRACK_INSTANCE:
            if (auto* d = dynamic_cast<CInstanceTrackKey*>(data)) return real("object_index", d->objectIndex), true;
            return false;
        case TRACK_TEXT:
            if (auto* d = dynamic_cast<CTextTrackKey*>(data)) {
                DsMap_AddStringChecked(map, "text", d->text ? d->text->c_str() : nullptr);
                real("wrap", d->wrap ? 1 : 0);
                // Both alignments are packed in one integer, vertical in bits 8 to 15 and
                // horizontal in bits 0 to 7. With 0x0201 the map gets alignmentV 2 and alignmentH
                // 1.
                real("alignmentV", (d->alignment >> 8) & 0xFF);
                real("alignmentH", d->alignment & 0xFF);
                real("font_index", d->fontIndex);
                return true;
            }
            return false;
        case TRACK_PARTICLE:
            if (auto* d = dynamic_cast<CParticleTrackKey*>(data))
                return real("particle_index", d->particleSystemIndex), true;
            return false;
        default:
            return false;
    }
}

// Keep this list in step with the cases of AddKeyEntries. A type handled there but absent here is
// refused before a map is made; one listed here alone would give a map with just the common
// entries.
bool ReadsKeyframes(int32_t type) {
    switch (type) {
        case TRACK_GRAPHIC:
        case TRACK_AUDIO:
        case TRACK_REAL:
        case TRACK_COLOUR:
        case TRACK_BOOL:
        case TRACK_STRING:
        case TRACK_SEQUENCE:
        case TRACK_INSTANCE:
        case TRACK_TEXT:
        case TRACK_PARTICLE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Gives the id of a new ds_map describing the keyframe. The result is set to -1 first, so each
// early return reports failure without further work. The handler never destroys the map it
// returns, so that is left to the script.
SEQ_BUILTIN(F_SequenceTrackGetKeyframe) {
    Value_SetReal(result, -1);
    if (!Count(argc, 2, "sequence_track_get_keyframe() - wrong number of arguments")) return;
    const int32_t index = Arg_GetInt32(args, 1);
    if (index < 0) return;
    CSequenceBaseTrack* track = TrackFromValue(args, 0);
    // The type tested is that of the track passed in, before any link is followed, and the same
    // type later picks the entries.
    if (track == nullptr || !ReadsKeyframes(track->type)) return;
    // A linked track reads the keys (and their embedded curves) of the track it links to.
    CSequenceBaseTrack* keysTrack = Track_GetLinked(track);
    const IKeyframeStore* store = keysTrack->KeyframeStore();
    // Valid indices run from 0 to the count less one: with three keys, index 3 leaves the result
    // at -1. Negative ones were turned away above.
    if (store == nullptr || index >= store->GetKeyCount()) return;
    const CKeyframeBase* keyframe = store->Key(index);
    // Just the first data object of the keyframe is read, and a keyframe without data counts as
    // not found.
    CTrackKeyBase* data = keyframe != nullptr ? keyframe->FirstData() : nullptr;
    if (data == nullptr) return;
    // The map is made after the last check that can fail, so a refused call leaves no unused map
    // behind.
    const int32_t map = CreateDsMap(0);
    DsMap_AddRealChecked(map, "key", keyframe->frame);
    DsMap_AddRealChecked(map, "length", keyframe->length);
    DsMap_AddRealChecked(map, "stretch", keyframe->stretch ? 1 : 0);
    DsMap_AddRealChecked(map, "disabled", keyframe->disabled ? 1 : 0);
    // A link to a track of another key class leaves the map with the common entries only.
    AddKeyEntries(map, track->type, *keysTrack, data);
    Value_SetReal(result, map);
}

namespace {

// result := what make gives for the type argument; -1 after an error when it gives nothing.
template <class Object>
void NewOfType(RValue* result, int argc, RValue* args, const char* countMessage, Object* (*make)(int32_t)) {
    Value_SetReal(result, -1);
    if (argc != 1) Runtime_ErrorText(countMessage);
    // The factory signals a type it does not support by returning null, which becomes a script
    // error below while the result keeps its -1.
    Object* made = make(Arg_GetInt32(args, 0));
    if (made == nullptr) {
        Runtime_ErrorText("Unsupported keyframe type");
        return;
    }
    SetObject(result, made);
}

}  // namespace

// The object class is deduced from the factory's return type, so this built-in and the next differ
// just in factory and message.
SEQ_BUILTIN(F_SequenceKeyframeNew) {
    NewOfType(result, argc, args, "sequencekeyframe_new() - requires a type parameter", Keyframe_Make);
}

SEQ_BUILTIN(F_SequenceKeyframedataNew) {
    NewOfType(result, argc, args, "sequencekeyframedata_new() - requires a type parameter", TrackKey_Make);
}

// The result is -1 on each path, success included, so a script cannot use it to tell whether the
// override was made.
SEQ_BUILTIN(F_SequenceInstanceOverrideObject) {
    Value_SetReal(result, -1);
    if (!Count(argc, 3, "sequence_instance_override_object() - wrong number of arguments")) return;
    auto* instance = IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE_INSTANCE)
                         ? static_cast<CSequenceInstance*>(args[0].obj)
                         : nullptr;
    // The instance refers to its sequence by a value that has to be resolved here. A failed lookup
    // gives the same error as an argument that is not a sequence instance.
    CSequence* sequence = instance != nullptr ? Sequence_Get(instance->sequence) : nullptr;
    if (sequence == nullptr) {
        Runtime_ErrorText("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    // The scope is a named local so that it lasts until the setup call below has returned; an
    // unnamed temporary would end before that call began.
    SequenceStackScope scope(sequence);
    SequenceInstance_SetupInstances(instance, sequence->lastTrack, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), -1);
}

// A handler in this file is reachable by script name only through this table, so a new keyframe
// built-in needs a row here.
BuiltinHandler SequenceKeyframeFunctions_Handler(const char* name) {
    static constexpr NamedHandler kHandlers[] = {
        {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe},
        {"sequence_keyframe_new", F_SequenceKeyframeNew},
        {"sequence_keyframedata_new", F_SequenceKeyframedataNew},
        {"sequence_instance_override_object", F_SequenceInstanceOverrideObject},
    };
    return NamedHandler_Find(kHandlers, name);
}
