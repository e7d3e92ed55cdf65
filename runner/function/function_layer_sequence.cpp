// The sequence-element and layer-instance built-ins (registered by Layer_Register after the
// tilemap rows): sequences placed on layers and driven through their sequence instances,
// and the instances of a layer moved, tested, activated, deactivated and destroyed.
#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_layer.h"
#include "function/function_layer_support.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "room/layer.h"
#include "room/layer_target.h"
#include "room/room.h"
#include "room/room_state.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"

namespace {

// ---- Sequence elements ---------------------------------------------------------------------------

// The sequence a value names: a name (exact), a sequence object, else an index; null for none.
CSequence* SequenceFromValue(int argc, RValue* args, int i) {
    // The kind of the value picks the lookup: strings go by name, objects by identity, and every
    // other kind is read as an int32 table index. Callers get null for an unmatched value and do
    // their own reporting.
    const RValue* value = Builtin_Arg(argc, args, i);
    if (Value_Kind(value) == VALUE_STRING)
        return Sequence_Get(Sequence_FindByName(Builtin_String(argc, args, i)));
    // An object counts only if it is the very one held in a table slot, so the table is scanned
    // and addresses compared. The cast makes both sides base-class pointers, the type that
    // value->obj has. Empty slots are skipped, and an object that is not a sequence ends in null.
    if (Value_Kind(value) == VALUE_OBJECT) {
        for (int32_t s = 0; s < Sequence_TableCapacity(); ++s)
            if (Sequence_Get(s) != nullptr && static_cast<QBObjectBase*>(Sequence_Get(s)) == value->obj)
                return Sequence_Get(s);
        return nullptr;
    }
    return Sequence_Get(Builtin_Int32(argc, args, i));
}

FUNCTION_HANDLER(F_SequenceCreate) {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    // A false return ends the call at once. The error text and report mode are handed over here,
    // so nothing more is reported for the layer in this handler.
    if (!LayerArgs_CreatorLayer("layer_sequence_create", 4, result, argc, args,
                                "layer_sequence_create() - could not find specified layer in current room",
                                MissingLayerReport::Error, &room, &layer))
        return;
    // The sequence is resolved before the element is allocated, so a bad sequence argument ends
    // the call with no half-built element left over.
    const CSequence* sequence = SequenceFromValue(argc, args, 3);
    if (sequence == nullptr)
        return Runtime_Error("layer_sequence_create() - couldn't find specified sequence\n");
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SEQUENCE);
    e->x = static_cast<float>(Builtin_Real(argc, args, 1));
    e->y = static_cast<float>(Builtin_Real(argc, args, 2));
    // Only the id is stored, not the pointer. Later code goes back to the sequence through the
    // table.
    e->sequenceIndex = sequence->id;
    // The script receives the value Layer_AddElement returns. The last argument is true only when
    // the target room is the one now running; F_LayerAddInstance passes false for other rooms.
    Value_SetReal(result, Layer_AddElement(room, layer, e, room == g_CurrentRoom));
}

// The sequence element of argument 0 (null: none) after the count test.
CLayerElement* SequenceElementOf(const char* name, int32_t expected, RValue* result, int argc, RValue* args) {
    // Null means either a wrong argument count or no such sequence element. A caller that must
    // tell the two apart has to look at argc again, as SetPlacement does.
    if (!LayerArgs_Begin(name, expected, result, argc)) return nullptr;
    return LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_SEQUENCE);
}
// The sequence instance of the element, or null.
CSequenceInstance* InstanceOf(const CLayerElement* e) {
    // Accepts null so that it can wrap SequenceElementOf directly. The element holds an id rather
    // than a pointer, so the instance is looked up afresh on each call and may be null even for a
    // valid element.
    return e != nullptr ? SequenceManager::GetInstance(e->sequenceInstanceId) : nullptr;
}

// Event first, deletion second: the sequence event is performed while the element and its instance
// still exist. The deletion then goes by id instead of through e, so nothing here reads the
// element pointer after the event has run.
FUNCTION_HANDLER(F_SequenceDestroy) {
    if (!LayerArgs_Begin("layer_sequence_destroy", 1, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const int32_t id = Builtin_Int32(argc, args, 0);
    CLayerElement* e = Layer_GetElementFromID(room, id);
    if (e != nullptr && e->kind == LAYER_ELEMENT_SEQUENCE)
        if (CSequenceInstance* instance = InstanceOf(e))
            SequenceManager::PerformSequenceEvent(instance, 1, 0);
    Layer_DeleteElement(room, id, true, false);
}

FUNCTION_HANDLER(F_SequenceExists) {
    if (!LayerArgs_Begin("layer_sequence_exists", 2, result, argc)) return;
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // The layer is passed on without a null test, so the helper has to accept a null layer.
    LayerResult_FirstElementIsKind(result, layer, Builtin_Int32(argc, args, 1), LAYER_ELEMENT_SEQUENCE);
}

// The argument is compared with each element's sequenceIndex, so it names a sequence and not an
// element or instance id. All layers of the target room are searched, and the first match ends the
// search.
FUNCTION_HANDLER(F_SequenceInstanceExists) {
    if (!LayerArgs_Begin("sequence_instance_exists", 1, result, argc)) return;
    // Set first so that a room without layers, or a search with no match, answers false.
    Value_SetBool(result, false);
    const RoomLayers* layers = Room_GetLayers(Layer_GetTargetRoom());
    if (layers == nullptr) return;
    const int32_t sequence = Builtin_Int32(argc, args, 0);
    for (const CLayer* l = layers->list.first; l != nullptr; l = l->next)
        for (const CLayerElement* e = l->elements.first; e != nullptr; e = e->next)
            if (e->kind == LAYER_ELEMENT_SEQUENCE && e->sequenceIndex == sequence)
                return Value_SetBool(result, true);
}

// A placement setter: the field, the change flag, or the warning (no line feed).
void SetPlacement(const char* name, float CLayerElement::*field, uint32_t flag, RValue* result, int argc,
                  RValue* args) {
    // Shared body of the five placement setters. The member pointer selects the float to write,
    // and the flag records which kind of change was made.
    CLayerElement* e = SequenceElementOf(name, 2, result, argc, args);
    // A null element with a wrong count must not also print the invalid-element warning, so the
    // count is tested before the pointer.
    if (argc != 2) return;
    if (e == nullptr) return DebugConsole_Printf("%s() - invalid sequence element specified", name);
    e->*field = Builtin_Float(argc, args, 1);
    // Flags are ORed in, so a move followed by a rotation leaves both marked. Assigning instead
    // would lose the earlier change.
    e->changeFlags |= flag;
}
// X and Y share one position flag, just as the two scales below share one scale flag. Which axis
// changed is not recorded.
FUNCTION_HANDLER(F_SequenceX) {
    SetPlacement("layer_sequence_x", &CLayerElement::x, SEQUENCE_ELEMENT_CHANGED_POSITION, result, argc,
                 args);
}
FUNCTION_HANDLER(F_SequenceY) {
    SetPlacement("layer_sequence_y", &CLayerElement::y, SEQUENCE_ELEMENT_CHANGED_POSITION, result, argc,
                 args);
}
FUNCTION_HANDLER(F_SequenceXScale) {
    SetPlacement("layer_sequence_xscale", &CLayerElement::xscale, SEQUENCE_ELEMENT_CHANGED_SCALE, result,
                 argc, args);
}
FUNCTION_HANDLER(F_SequenceYScale) {
    SetPlacement("layer_sequence_yscale", &CLayerElement::yscale, SEQUENCE_ELEMENT_CHANGED_SCALE, result,
                 argc, args);
}
FUNCTION_HANDLER(F_SequenceAngle) {
    SetPlacement("layer_sequence_angle", &CLayerElement::angle, SEQUENCE_ELEMENT_CHANGED_ANGLE, result, argc,
                 args);
}

// Moves the playback head, limited to the range 0 to the sequence length, both ends included. With
// a length of 60, an argument of 75 gives 60 and -3 gives 0.
FUNCTION_HANDLER(F_SequenceHeadPos) {
    CLayerElement* e = SequenceElementOf("layer_sequence_headpos", 2, result, argc, args);
    CSequenceInstance* instance = InstanceOf(e);
    if (instance == nullptr) return;
    float position = Builtin_Float(argc, args, 1);
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // becomes 0. The plain form position <= 0 would let NaN through.
    if (!(position > 0.0f)) position = 0.0f;
    // The upper limit applies only when the instance's sequence is still found in the table.
    // Without it just the lower limit holds.
    if (const CSequence* sequence = Sequence_Get(instance->sequence))
        if (!(position < sequence->length)) position = sequence->length;
    // Both positions must already match before the call is treated as no change. If only
    // lastHeadPosition differs, the write still happens and the element is still flagged.
    if (position == instance->headPosition && position == instance->lastHeadPosition) return;
    // Both positions are set together, so the jump leaves no gap between the last and the current
    // head position.
    instance->headPosition = instance->lastHeadPosition = position;
    e->changeFlags |= SEQUENCE_ELEMENT_CHANGED_HEAD;
}

FUNCTION_HANDLER(F_SequenceHeadDir) {
    CSequenceInstance* instance =
        InstanceOf(SequenceElementOf("layer_sequence_headdir", 2, result, argc, args));
    if (instance == nullptr) return;
    // Only the sign of the argument counts: 2.5 gives 1 and -0.2 gives -1. Zero and NaN pass
    // neither test and leave the direction as it was.
    const float value = Builtin_Float(argc, args, 1);
    if (value > 0.0f) instance->headDirection = 1.0f;
    if (value < 0.0f) instance->headDirection = -1.0f;
}

// The scale is stored as given, with no limit on its sign or size. Unlike the head position, it
// sets no change flag on the element.
FUNCTION_HANDLER(F_SequenceSpeedScale) {
    if (CSequenceInstance* instance =
            InstanceOf(SequenceElementOf("layer_sequence_speedscale", 2, result, argc, args)))
        instance->speedScale = Builtin_Float(argc, args, 1);
}

FUNCTION_HANDLER(F_SequencePause) {
    if (CSequenceInstance* instance =
            InstanceOf(SequenceElementOf("layer_sequence_pause", 1, result, argc, args)))
        SequenceInstance_Pause(instance);
}

FUNCTION_HANDLER(F_SequencePlay) {
    CSequenceInstance* instance = InstanceOf(SequenceElementOf("layer_sequence_play", 1, result, argc, args));
    if (instance == nullptr) return;
    SequenceInstance_Play(instance);
    // An unfinished sequence carries on from its current head position. Only a finished one is
    // rewound below, and its finished mark is cleared first.
    if (!instance->finished) return;
    instance->finished = false;
    const CSequence* sequence = Sequence_Get(instance->sequence);
    // The rewind goes to the end where playback starts for the current direction. With a length of
    // 60, a backward run restarts at 59 and a forward one at 0. If the sequence is no longer in
    // the table, a backward run keeps its old head position.
    if (instance->headDirection < 0.0f) {
        if (sequence != nullptr)
            instance->headPosition = instance->lastHeadPosition = sequence->length - 1.0f;
    } else {
        instance->headPosition = instance->lastHeadPosition = 0.0f;
    }
}

// Getters of the element's own fields.
void GetPlacement(const char* name, float CLayerElement::*field, RValue* result, int argc, RValue* args) {
    // Without an element nothing is written here, so the result stays as SequenceElementOf left
    // it.
    if (const CLayerElement* e = SequenceElementOf(name, 1, result, argc, args))
        Value_SetReal(result, e->*field);
}
FUNCTION_HANDLER(F_SequenceGetX) {
    GetPlacement("layer_sequence_get_x", &CLayerElement::x, result, argc, args);
}
FUNCTION_HANDLER(F_SequenceGetY) {
    GetPlacement("layer_sequence_get_y", &CLayerElement::y, result, argc, args);
}
FUNCTION_HANDLER(F_SequenceGetXScale) {
    GetPlacement("layer_sequence_get_xscale", &CLayerElement::xscale, result, argc, args);
}
FUNCTION_HANDLER(F_SequenceGetYScale) {
    GetPlacement("layer_sequence_get_yscale", &CLayerElement::yscale, result, argc, args);
}
FUNCTION_HANDLER(F_SequenceGetAngle) {
    GetPlacement("layer_sequence_get_angle", &CLayerElement::angle, result, argc, args);
}

// Getters of the instance's members.
#define INSTANCE_GETTER(handler, name, fallback, expr)                                                  \
    FUNCTION_HANDLER(handler) {                                                                         \
        const CSequenceInstance* instance = InstanceOf(SequenceElementOf(name, 1, result, argc, args)); \
        if (argc == 1) Value_SetReal(result, fallback);                                                 \
        if (instance != nullptr) Value_SetReal(result, (expr));                                         \
    }
// The fallback is written only when the count was right, and is then overwritten if an instance
// exists. A missing instance therefore reads as -1, or as 1 for the head direction. The paused and
// finished getters thus have three answers: 1, 0 and -1. The expression may use the macro's local
// named instance, and it is evaluated only after the null test.
INSTANCE_GETTER(F_SequenceGetHeadPos, "layer_sequence_get_headpos", -1, instance->headPosition)
INSTANCE_GETTER(F_SequenceGetHeadDir, "layer_sequence_get_headdir", 1, instance->headDirection)
INSTANCE_GETTER(F_SequenceGetSpeedScale, "layer_sequence_get_speedscale", -1, instance->speedScale)
INSTANCE_GETTER(F_SequenceIsPaused, "layer_sequence_is_paused", -1, instance->paused ? 1 : 0)
INSTANCE_GETTER(F_SequenceIsFinished, "layer_sequence_is_finished", -1, instance->finished ? 1 : 0)
#undef INSTANCE_GETTER

FUNCTION_HANDLER(F_SequenceGetLength) {
    // The length belongs to the sequence, not to its instance, so a second lookup is needed. No
    // fallback value is written if either one is missing.
    const CSequenceInstance* instance =
        InstanceOf(SequenceElementOf("layer_sequence_get_length", 1, result, argc, args));
    if (instance == nullptr) return;
    if (const CSequence* sequence = Sequence_Get(instance->sequence)) Value_SetReal(result, sequence->length);
}

void SetObjectResult(RValue* result, QBObjectBase* object) {
    // The old content is released before the fields are overwritten, since afterwards nothing
    // would refer to it. The pointer is stored as it is, without a copy of the object.
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

FUNCTION_HANDLER(F_SequenceGetInstance) {
    if (CSequenceInstance* instance =
            InstanceOf(SequenceElementOf("layer_sequence_get_instance", 1, result, argc, args)))
        SetObjectResult(result, instance);
}

FUNCTION_HANDLER(F_SequenceGetSequence) {
    const CSequenceInstance* instance =
        InstanceOf(SequenceElementOf("layer_sequence_get_sequence", 1, result, argc, args));
    if (instance == nullptr) return;
    // This is the table's own object, so passing it back to layer_sequence_create finds the same
    // sequence by identity.
    if (CSequence* sequence = Sequence_Get(instance->sequence)) SetObjectResult(result, sequence);
}

// ---- Layer instances -----------------------------------------------------------------------------

FUNCTION_HANDLER(F_LayerAddInstance) {
    if (!LayerArgs_Begin("layer_add_instance", 2, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr)
        return Runtime_Error("layer_add_instance() - could not find specified layer in current room");
    const int32_t id = Builtin_Int32(argc, args, 1);
    // In the running room the instance must exist, and the layer functions move it. For another
    // room the id is not checked against any live instance.
    if (room == g_CurrentRoom) {
        CInstance* instance = Instance_FindById(id);
        if (instance == nullptr)
            return Runtime_Error("layer_add_instance() - could not find specified instance");
        // Taken off its old layer before it is added to the new one, so that it is not listed on
        // both.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstanceToLayer(room, layer, instance);
        return;
    }
    // Another room: only its records change; the element is bound when that room starts.
    RoomLayers* layers = Room_GetLayers(room);
    // An instance id should have one element per room, so a record already mapped to this id is
    // removed before the new one is added.
    if (CLayerElement* old = layers->instanceMap.Find(id)) {
        // The old layer is looked up again by id in this room, and the old element is deleted only
        // if that layer is found.
        CLayer* oldLayer = old->layer != nullptr ? Layer_GetFromID(room, old->layer->id) : nullptr;
        if (oldLayer != nullptr) {
            Layer_DeleteElement(room, old->id, true, false);
        }
    }
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_INSTANCE);
    // Only the id is filled in here, not the instance pointer. This is why loops over instance
    // elements test e->instance for null before using it.
    e->instanceId = id;
    Layer_AddElement(room, layer, e, false);
}

FUNCTION_HANDLER(F_LayerHasInstance) {
    if (!LayerArgs_Begin("layer_has_instance", 2, result, argc)) return;
    // False is the answer for each early exit below, including those that print a message, and for
    // a search with no match.
    Value_SetBool(result, false);
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_has_instance() - could not find specified layer in current room\n");
    const int32_t value = Builtin_Int32(argc, args, 1);
    // One argument serves two purposes, split by size: 100000 and above is an instance id, while
    // 99999 and below is an object index.
    if (value > 99999) {
        const CInstance* instance = Instance_FindById(value);
        if (instance == nullptr)
            return DebugConsole_Printf("layer_has_instance() - could not find specified instance\n");
        // Membership is read from the instance rather than by walking the layer's list. Both parts
        // are needed: layerId counts only while the on-layer flag is set.
        const bool on =
            (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0 && instance->layerId == layer->id;
        return Value_SetBool(result, on);
    }
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr) continue;
        const CInstance* in = e->instance;
        // Descendants count too: if object 7 has object 3 as its ancestor, an instance of 7 on the
        // layer answers true for 3.
        if (in->objectIndex == value || (in->object != nullptr && Object_IsAncestor(in->object, value)))
            return Value_SetBool(result, true);
    }
}

FUNCTION_HANDLER(F_LayerDestroyInstances) {
    if (!LayerArgs_BeginText("layer_destroy_instances() - takes one argument", 1, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_destroy_instances() - can't find specified layer\n");
    CLayerElement* e = layer->elements.first;
    while (e != nullptr) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) {
            e = e->next;
            continue;
        }
        // The successor is read before the deletion, because e must not be used once its element
        // is gone.
        CLayerElement* next = e->next;
        Layer_DeleteElement(room, e->id, false, true);
        // A Destroy event may have changed the list: without a next element start again.
        e = next != nullptr ? next : layer->elements.first;
    }
}

FUNCTION_HANDLER(F_InstanceDeactivateLayer) {
    if (!LayerArgs_Begin("instance_deactivate_layer", 1, result, argc)) return;
    Value_SetReal(result, 0.0);
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // A missing layer starts the loop at null, so the call does nothing and still returns 0.
    for (CLayerElement* e = layer != nullptr ? layer->elements.first : nullptr; e != nullptr; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr) continue;
        // This stops the walk instead of skipping one element, so the loop covers the whole layer
        // only when active instances come before deactivated ones in the list. With A active, B
        // deactivated and C active, only A is changed.
        if ((e->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) break;
        e->instance->Deactivate();
    }
}

FUNCTION_HANDLER(F_InstanceActivateLayer) {
    if (!LayerArgs_Begin("instance_activate_layer", 1, result, argc)) return;
    Value_SetReal(result, 0.0);
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // The mirror image of the deactivating loop: it walks from the tail and stops at the first
    // instance that is already active. Both loops thus rely on deactivated instances being
    // gathered at the end of the list, and a change to that order affects both.
    for (CLayerElement* e = layer != nullptr ? layer->elements.last : nullptr; e != nullptr; e = e->prev) {
        if (e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr) continue;
        if ((e->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0) break;
        e->instance->Activate();
    }
}

FUNCTION_HANDLER(F_LayerInstanceGetInstance) {
    if (!LayerArgs_Begin("layer_instance_get_instance", 1, result, argc)) return;
    // This is the answer when the argument names no instance element.
    Value_SetReal(result, -4.0);
    const CLayerElement* e = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_INSTANCE);
    if (e == nullptr) return;
    Value_Destroy(result);
    // The id is ORed into the low bits of a fixed upper pattern: 100003, or 0x186A3, becomes
    // 0x7FF80000000186A3. It comes from the element's record, so an element with no instance bound
    // yet also gives a reference.
    result->i64 = static_cast<int64_t>(0x7FF8000000000000ull | static_cast<uint64_t>(int64_t{e->instanceId}));
    result->flags = 0;
    result->kind = VALUE_REF;
}

// Each row holds the script name, the handler and the argument count. The count repeats the one
// the handler itself checks, so a change to a signature has to be made in both places.
constexpr BuiltinRow kRows[] = {
    {"layer_sequence_get_instance", F_SequenceGetInstance, 1},
    {"layer_sequence_create", F_SequenceCreate, 4},
    {"layer_sequence_destroy", F_SequenceDestroy, 1},
    {"layer_sequence_exists", F_SequenceExists, 2},
    {"layer_sequence_x", F_SequenceX, 2},
    {"layer_sequence_y", F_SequenceY, 2},
    {"layer_sequence_angle", F_SequenceAngle, 2},
    {"layer_sequence_xscale", F_SequenceXScale, 2},
    {"layer_sequence_yscale", F_SequenceYScale, 2},
    {"layer_sequence_headpos", F_SequenceHeadPos, 2},
    {"layer_sequence_headdir", F_SequenceHeadDir, 2},
    {"layer_sequence_pause", F_SequencePause, 1},
    {"layer_sequence_play", F_SequencePlay, 1},
    {"layer_sequence_speedscale", F_SequenceSpeedScale, 2},
    {"layer_sequence_get_x", F_SequenceGetX, 1},
    {"layer_sequence_get_y", F_SequenceGetY, 1},
    {"layer_sequence_get_angle", F_SequenceGetAngle, 1},
    {"layer_sequence_get_xscale", F_SequenceGetXScale, 1},
    {"layer_sequence_get_yscale", F_SequenceGetYScale, 1},
    {"layer_sequence_get_headpos", F_SequenceGetHeadPos, 1},
    {"layer_sequence_get_headdir", F_SequenceGetHeadDir, 1},
    {"layer_sequence_get_sequence", F_SequenceGetSequence, 1},
    {"layer_sequence_is_paused", F_SequenceIsPaused, 1},
    {"layer_sequence_is_finished", F_SequenceIsFinished, 1},
    {"layer_sequence_get_speedscale", F_SequenceGetSpeedScale, 1},
    {"layer_sequence_get_length", F_SequenceGetLength, 1},
    {"sequence_instance_exists", F_SequenceInstanceExists, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
};

}  // namespace

void LayerSequenceFunctions_Register() {
    // The table has static storage, so the rows stay valid after this call returns.
    Function_AddRows(kRows);
}
