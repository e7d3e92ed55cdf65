/*
 * Lets scripts find, create, change, list and destroy the layers of one room at a time. A typical
 * handler tests its argument count, takes the room from Layer_GetTargetRoom, turns argument 0 into
 * a layer of that room, then reads or writes a field and puts any answer in result. The target
 * room index is shared by the handlers and stays set until a script changes or resets it, and the
 * forced draw depth is shared in the same way. Changing a layer's depth or moving an element also
 * updates the instances concerned, which keep their own depth and layer id. The table near the end
 * ties script names to handlers, and Layer_Register enters it before the tables of the related
 * families.
 */
#include "function/function_layer.h"

#include <cstdio>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array_support.h"
#include "function/function_layer_support.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "graphics/draw_layer.h"
#include "graphics/effect_manager.h"
#include "object/instance.h"
#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_target.h"
#include "room/room.h"
#include "run/pending_lists.h"

namespace {

// Limits a depth to -16000 to 16000, so 50000 gives 16000 and -50000 gives -16000, while 250 comes
// back as it is.
float ClampDepthValue(float depth) {
    return depth < -16000.0f ? -16000.0f : (depth > 16000.0f ? 16000.0f : depth);
}

// The layer of argument 0 in the target room after the count test (null: nothing to do).
CLayer* LayerOf(const char* name, int32_t expected, RValue* result, int argc, RValue* args) {
    // Null stands for both a wrong count and a missing layer. Handlers that report a missing
    // layer, or answer for one, therefore test argc again before they trust the null.
    if (!LayerArgs_Begin(name, expected, result, argc)) return nullptr;
    return LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
}

// Ids of the room's layers from the head that pass keep, as an array result; [-1] for none
// when emptyIsMinusOne.
template <class Keep>
void ReturnLayerIds(RValue* result, CRoom* room, Keep keep, bool emptyIsMinusOne) {
    // The ids are gathered first because the array needs its length when it is made, and how many
    // layers pass is known only after the walk.
    std::vector<int32_t> ids;
    // A null room makes the walk empty, so callers can use one to get the answer for "none".
    // Layers marked dynamic are left out before keep is asked, whatever keep would say.
    for (const CLayer* l = room != nullptr ? room->layers.list.first : nullptr; l != nullptr; l = l->next)
        if (!l->dynamic && keep(l)) ids.push_back(l->id);
    // This has to come before the array is made, so that the -1 is counted in its length and the
    // script gets one element.
    if (ids.empty() && emptyIsMinusOne) ids.push_back(-1);
    RefDynamicArrayOfRValue* array = Result_NewArray(result, static_cast<int32_t>(ids.size()));
    if (array == nullptr) return;
    // The loop stops at the shorter of the gathered ids and the real array length, so it cannot
    // write past the elements.
    for (size_t i = 0; i < ids.size() && static_cast<int32_t>(i) < array->length; ++i)
        Value_SetReal(&array->elements[i], ids[i]);
}

FUNCTION_HANDLER(F_LayerGetId) {
    // The result is written below only when a layer with that name is found. In the other cases it
    // stays as the count test left it.
    if (!LayerArgs_Begin("layer_get_id", 1, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (const CLayer* layer = Layer_GetFromName(room, Builtin_String(argc, args, 0)))
        Value_SetReal(result, layer->id);
}

FUNCTION_HANDLER(F_LayerGetIdAtDepth) {
    // The room is tested before the count, so without a target room even a call with the wrong
    // number of arguments just gets [-1] and raises no error.
    CRoom* room = Layer_GetTargetRoom();
    // The null room and the test that refuses everything only serve to reach the [-1] answer
    // through the common path.
    if (room == nullptr)
        return ReturnLayerIds(
            result, nullptr, [](const CLayer*) { return false; }, true);
    if (argc != 1) {
        Runtime_Error("layer_get_id_at_depth() - takes a single argument");
        return ReturnLayerIds(
            result, nullptr, [](const CLayer*) { return false; }, true);
    }
    // Several layers may share a depth, hence an array: with layers at 100, 50 and 100, asking for
    // 100 gives two ids in list order. The match is exact, and the nearest layer is not looked
    // for.
    const int32_t depth = Builtin_Int32(argc, args, 0);
    ReturnLayerIds(
        result, room, [depth](const CLayer* l) { return l->depth == depth; }, true);
}

FUNCTION_HANDLER(F_LayerGetDepth) {
    CLayer* layer = LayerOf("layer_get_depth", 1, result, argc, args);
    // Without this second count test a wrong count would also print that the layer was not found.
    if (argc != 1) return;
    if (layer == nullptr) return DebugConsole_Printf("layer_get_depth() - layer not found in current room\n");
    Value_SetReal(result, layer->depth);
}

FUNCTION_HANDLER(F_LayerCreate) {
    // Written before the count test, so a call without arguments leaves -1 behind its error and
    // not a value that looks like a layer id.
    Value_SetReal(result, -1.0);
    // The name is optional, so the count is tested here as a minimum and not through the exact
    // test other handlers use.
    if (argc < 1) {
        Runtime_Error("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = Builtin_Int32(argc, args, 0);
    const char* name = argc >= 2 ? Builtin_String(argc, args, 1) : nullptr;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_Create(room, depth, name);
    // The generated name contains the id, so it can be made only once the layer exists: id 31
    // gives "_layer_1f". The 16 bytes are just enough for the longest case, 7 characters of
    // prefix, 8 hex digits and the terminator.
    if (name == nullptr) {
        char generated[16];
        std::snprintf(generated, sizeof generated, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        // nameStorage owns the text and name only points into it. The assignment must come first,
        // and any later change to nameStorage needs name to be set again, or it may point at freed
        // memory.
        layer->nameStorage = generated;
        layer->name = layer->nameStorage.c_str();
    } else if (Effects_IsInitialised()) {
        // A layer named after an effect ("effect_..." or "filter_...") gets that effect
        // like the layers the game started with, not only when it exists at game start.
        Layer_SetupEffect(room, layer);
    }
    Value_SetReal(result, layer->id);
}

FUNCTION_HANDLER(F_LayerDestroy) {
    CLayer* layer = LayerOf("layer_destroy", 1, result, argc, args);
    if (argc != 1) return;
    if (layer == nullptr) return DebugConsole_Printf("layer_destroy() - layer not found in current room\n");
    // The layer may have been given in another form than its id, so the id is taken from the layer
    // that was found. Do not use the pointer after this call.
    Layer_Destroy(Layer_GetTargetRoom(), layer->id);
}

FUNCTION_HANDLER(F_LayerExists) {
    const CLayer* layer = LayerOf("layer_exists", 1, result, argc, args);
    // A missing layer is a valid answer here, so nothing is printed for it, and only a wrong count
    // leaves the question unanswered.
    if (argc == 1) Value_SetReal(result, layer != nullptr ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_LayerSetVisible) {
    CLayer* layer = LayerOf("layer_set_visible", 2, result, argc, args);
    if (argc != 2) return;
    if (layer == nullptr)
        return DebugConsole_Printf("layer_set_visible() - could not find specified layer in current room\n");
    // The converted truth value is stored directly; nothing is put in result on success.
    layer->visible = Builtin_Bool(argc, args, 1);
}

FUNCTION_HANDLER(F_LayerGetVisible) {
    const CLayer* layer = LayerOf("layer_get_visible", 1, result, argc, args);
    if (argc != 1) return;
    // The default comes before the null test, so a missing layer reads as hidden as well as
    // printing the message.
    Value_SetReal(result, 0.0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_get_visible() - could not find specified layer in current room\n");
    Value_SetReal(result, layer->visible ? 1.0 : 0.0);
}

// Setters and getters of one float field, silent when the layer is missing.
#define LAYER_FLOAT_FIELD(setter, getter, setName, getName, field)     \
    FUNCTION_HANDLER(setter) {                                         \
        if (CLayer* layer = LayerOf(setName, 2, result, argc, args))   \
            layer->field = Builtin_Float(argc, args, 1);               \
    }                                                                  \
    FUNCTION_HANDLER(getter) {                                         \
        const CLayer* layer = LayerOf(getName, 1, result, argc, args); \
        if (argc != 1) return;                                         \
        Value_SetReal(result, layer != nullptr ? layer->field : 0.0);  \
    }
// Each line makes a pair of handlers over one field; this one writes and reads layer->x. The
// getter gives 0 for a missing layer, which a script cannot tell from a stored 0, but after a
// wrong count it leaves the result alone.
LAYER_FLOAT_FIELD(F_LayerX, F_LayerGetX, "layer_x", "layer_get_x", x)
LAYER_FLOAT_FIELD(F_LayerY, F_LayerGetY, "layer_y", "layer_get_y", y)
LAYER_FLOAT_FIELD(F_LayerHSpeed, F_LayerGetHSpeed, "layer_hspeed", "layer_get_hspeed", hspeed)
LAYER_FLOAT_FIELD(F_LayerVSpeed, F_LayerGetVSpeed, "layer_vspeed", "layer_get_vspeed", vspeed)
#undef LAYER_FLOAT_FIELD

FUNCTION_HANDLER(F_LayerShader) {
    // The number is stored as given, without a check here that it names an existing shader.
    if (CLayer* layer = LayerOf("layer_shader", 2, result, argc, args))
        layer->shader = Builtin_Int32(argc, args, 1);
}

FUNCTION_HANDLER(F_LayerGetShader) {
    // Unlike the float getters above, this one writes no 0 for a missing layer, and the result
    // stays as the count test left it.
    if (const CLayer* layer = LayerOf("layer_get_shader", 1, result, argc, args))
        Value_SetReal(result, layer->shader);
}

FUNCTION_HANDLER(F_LayerScriptBegin) {
    // The argument is handed on as a whole value, not converted to a number first, so the setter
    // sees the kind the script passed.
    if (CLayer* layer = LayerOf("layer_script_begin", 2, result, argc, args))
        Layer_SetScriptBegin(layer, Builtin_Arg(argc, args, 1));
}

FUNCTION_HANDLER(F_LayerScriptEnd) {
    if (CLayer* layer = LayerOf("layer_script_end", 2, result, argc, args))
        Layer_SetScriptEnd(layer, Builtin_Arg(argc, args, 1));
}

FUNCTION_HANDLER(F_LayerGetScriptBegin) {
    // Copied as a value, to match the setter that took one: the script gets back what the layer
    // holds and not a number made from it.
    if (const CLayer* layer = LayerOf("layer_get_script_begin", 1, result, argc, args))
        Value_Copy(result, &layer->beginScript);
}

FUNCTION_HANDLER(F_LayerGetScriptEnd) {
    if (const CLayer* layer = LayerOf("layer_get_script_end", 1, result, argc, args))
        Value_Copy(result, &layer->endScript);
}

FUNCTION_HANDLER(F_LayerGetName) {
    // This form of the count test takes the whole message, where LayerArgs_Begin takes only the
    // built-in's name.
    if (!LayerArgs_BeginText("layer_get_name() - takes a layer name or ID", 1, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr) return DebugConsole_Printf("layer_get_name() - can't find specified layer\n");
    // A layer can have no name at all, and that gives the empty string in place of a null pointer.
    Value_SetString(result, layer->name != nullptr ? layer->name : "");
}

FUNCTION_HANDLER(F_LayerGetAll) {
    if (!LayerArgs_BeginText("layer_get_all() - doesn't take any arguments", 0, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    // The last argument is false, so a room with no layers to list gives an empty array, not the
    // [-1] of layer_get_id_at_depth. With no target room no array is made.
    if (room != nullptr)
        ReturnLayerIds(
            result, room, [](const CLayer*) { return true; }, false);
}

// An instance that is deleted or waiting to be destroyed can still have its element linked into
// the layer. Either flag is enough. Elements of other kinds, and instance elements without an
// instance, do not count as dying.
bool IsDyingInstanceElement(const CLayerElement* e) {
    return e->kind == LAYER_ELEMENT_INSTANCE && e->instance != nullptr &&
           (e->instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING)) != 0;
}

FUNCTION_HANDLER(F_LayerGetAllElements) {
    if (!LayerArgs_BeginText("layer_get_all_elements() - takes one argument", 1, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_get_all_elements() - can't find specified layer\n");
    // Dying instances are skipped, so the array length is known only after this walk.
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        if (!IsDyingInstanceElement(e)) ids.push_back(e->id);
    RefDynamicArrayOfRValue* array = Result_NewArray(result, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; array != nullptr && static_cast<int32_t>(i) < array->length && i < ids.size(); ++i)
        Value_SetReal(&array->elements[i], ids[i]);
}

FUNCTION_HANDLER(F_LayerDepth) {
    if (!LayerArgs_BeginText("layer_depth() - wrong number of parameters", 2, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr) return DebugConsole_Printf("layer_depth() - can't find specified layer\n");
    const int32_t depth = Builtin_Int32(argc, args, 1);
    // An unchanged depth ends here, which spares the layer's move and keeps its instances off the
    // change list.
    if (depth == layer->depth) return;
    Layer_SetDepth(room, layer, depth, false);
    // Instances carry a depth of their own and must be brought along; elements of other kinds have
    // nothing to update here.
    for (CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr) continue;
        // The instance holds a float, so integers beyond 16777216 may be rounded: 16777217 is
        // stored as 16777216.
        e->instance->depth = static_cast<float>(depth);
        // Adding uniquely keeps one entry per instance, even if the depth changes several times
        // before the list is worked off.
        PtrList_AddUnique(&DepthChangeList, e->instance);
    }
}

// The element of argument 0 for the element queries; null after the warnings.
CLayerElement* QueriedElement(const char* name, RValue* result, int argc, RValue* args) {
    // The fixed part of the message takes 29 characters, which leaves room for a name of up to 66;
    // a longer one would be cut off by snprintf, not overflow.
    char text[96];
    std::snprintf(text, sizeof text, "%s() - takes a single parameter", name);
    if (!LayerArgs_BeginText(text, 1, result, argc)) return nullptr;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        DebugConsole_Printf("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* element = LayerArg_AnyElement(room, argc, args, 0);
    // The message is printed here, so callers can return on null without a word of their own.
    if (element == nullptr) DebugConsole_Printf("%s() - can't find specified element\n", name);
    return element;
}

FUNCTION_HANDLER(F_LayerGetElementLayer) {
    const CLayerElement* element = QueriedElement("layer_get_element_layer", result, argc, args);
    if (element == nullptr) return;
    // An element can be found and still have no layer, so this is tested apart from the search.
    if (element->layer == nullptr)
        return DebugConsole_Printf("layer_get_element_layer() - element is not on a valid layer\n");
    Value_SetReal(result, element->layer->id);
}

FUNCTION_HANDLER(F_LayerGetElementType) {
    if (const CLayerElement* element = QueriedElement("layer_get_element_type", result, argc, args))
        Value_SetReal(result, element->kind);
}

FUNCTION_HANDLER(F_LayerElementMove) {
    if (!LayerArgs_BeginText("layer_element_move() - takes two parameters", 2, result, argc)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return DebugConsole_Printf("layer_element_move() - room is invalid\n");
    CLayerElement* element = LayerArg_AnyElement(room, argc, args, 0);
    if (element == nullptr)
        return DebugConsole_Printf("layer_element_move() - can't find specified element\n");
    // The target is looked up by id only; a layer name is not accepted for this argument.
    CLayer* target = Layer_GetFromID(room, Builtin_Int32(argc, args, 1));
    if (target == nullptr) return DebugConsole_Printf("layer_element_move() - can't find target layer\n");
    // Moving an element to the layer it is already on changes nothing, not even its place in the
    // list.
    if (element->layer == target) return;
    // The links are part of the element itself, so it can be in one list at a time. It has to
    // leave the old list before the insertion below overwrites them.
    if (element->layer != nullptr) LayerElementList_Unlink(&element->layer->elements, element);
    CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE ? element->instance : nullptr;
    if (instance != nullptr) {
        // The instance keeps its own copy of the layer id, which would go on naming the old layer
        // if only the element moved.
        instance->layerId = target->id;
        instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    }
    Layer_InsertElement(room, target, element, false);
    element->layer = target;
    // Comes last, because by now the instance's layer id, the element's layer and the list all
    // name the target.
    if (instance != nullptr) Layer_UpdateInstanceOrder(room, instance);
}

FUNCTION_HANDLER(F_LayerSetTargetRoom) {
    // The index is stored without a check here and stays in force for later layer calls until it
    // is set again or reset.
    Layer_SetTargetRoomIndex(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_LayerGetTargetRoom) {
    Value_SetReal(result, Layer_GetTargetRoomIndex());
}

FUNCTION_HANDLER(F_LayerResetTargetRoom) {
    // Uses the same index that layer_set_target_room writes, with -1 meaning that no room is
    // chosen.
    Layer_SetTargetRoomIndex(-1);
}

FUNCTION_HANDLER(F_LayerForceDrawDepth) {
    if (argc != 2) {
        Runtime_Error("layer_force_draw_depth() - takes two parameters");
        return;
    }
    const bool on = Builtin_Bool(argc, args, 0);
    // The depth passes through an integer before it is limited, so a fraction is lost. It is
    // handed over even when the first argument turns forcing off.
    Layer_SetForceDrawDepth(on, ClampDepthValue(static_cast<float>(Builtin_Int32(argc, args, 1))));
}

FUNCTION_HANDLER(F_LayerIsDrawDepthForced) {
    Value_SetReal(result, Layer_IsDrawDepthForced() ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_LayerGetForcedDepth) {
    // Gives the stored depth whether or not forcing is on; layer_is_draw_depth_forced answers that
    // part.
    Value_SetReal(result, Layer_GetForcedDrawDepth());
}

// Each row holds the script name, the handler and an argument count. Handlers with a count test
// repeat the number in their own code, so a change to a signature has to be made in both places.
constexpr BuiltinRow kLayerRows[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_hspeed", F_LayerHSpeed, 2},
    {"layer_vspeed", F_LayerVSpeed, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_shader", F_LayerGetShader, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
};

}  // namespace

void LayerFunctions_Register() {
    Function_AddRows(kLayerRows);
}

// Enters the whole group in the fixed order the header promises, with the plain layer rows first.
// Keep the order of these calls when adding a family.
void Layer_Register() {
    LayerFunctions_Register();
    LayerElementFunctions_Register();
    TilemapFunctions_Register();
    LayerSequenceFunctions_Register();
    TilesetFunctions_Register();
}
