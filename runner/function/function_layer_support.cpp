/*
 * Turns the arguments of layer built-ins into a room, a layer or an element, with false or null
 * telling the handler to stop. The count tests store -1 in result before anything can fail, so an
 * early return leaves that value behind. Creators chain the count test, the target room and the
 * layer lookup in one call.
 */
#include "function/function_layer_support.h"

#include "code/console.h"
#include "code/script_error.h"
#include "function/function_math_args.h"
#include "room/layer_target.h"

bool LayerArgs_BeginText(const char* text, int32_t expected, RValue* result, int argc) {
    Value_SetReal(result, -1.0);
    if (argc == expected) return true;
    Runtime_ErrorText(text);
    return false;
}

bool LayerArgs_Begin(const char* name, int32_t expected, RValue* result, int argc) {
    Value_SetReal(result, -1.0);
    if (argc == expected) return true;
    Runtime_Error("%s() - wrong number of arguments", name);
    return false;
}

CLayer* LayerArg_Layer(CRoom* room, int argc, const RValue* args, int i) {
    if (room == nullptr) return nullptr;
    const RValue* value = Builtin_Arg(argc, args, i);
    // The kind decides, not the content: the string "12" is looked up as a name. A missing
    // argument reads as undefined and takes the id path.
    if (value != nullptr && Value_Kind(value) == VALUE_STRING)
        return Layer_GetFromName(room, Builtin_String(argc, args, i));
    return Layer_GetFromID(room, Builtin_Int32(argc, args, i));
}

CLayerElement* LayerArg_AnyElement(CRoom* room, int argc, const RValue* args, int i, CLayer** outLayer) {
    if (outLayer != nullptr) *outLayer = nullptr;
    if (room == nullptr) return nullptr;
    return Layer_GetElementFromID(room, Builtin_Int32(argc, args, i), outLayer);
}

CLayerElement* LayerArg_Element(CRoom* room, int argc, const RValue* args, int i, uint32_t kind,
                                CLayer** outLayer) {
    CLayerElement* element = LayerArg_AnyElement(room, argc, args, i, outLayer);
    if (element != nullptr && element->kind == kind) return element;
    // The lookup may have set the layer for an element of another kind; clearing it keeps both
    // results null together.
    if (outLayer != nullptr) *outLayer = nullptr;
    return nullptr;
}

void LayerResult_FirstElementIsKind(RValue* result, const CLayer* layer, int32_t id, uint32_t kind) {
    Value_SetReal(result, 0.0);
    // The first id match ends the search, even if a later element with that id has the wanted
    // kind.
    for (const CLayerElement* e = layer != nullptr ? layer->elements.first : nullptr; e != nullptr;
         e = e->next)
        if (e->id == id) return Value_SetReal(result, e->kind == kind ? 1.0 : 0.0);
}

bool LayerArgs_CreatorLayer(const char* name, int32_t expected, RValue* result, int argc, const RValue* args,
                            const char* missingText, MissingLayerReport report, CRoom** room,
                            CLayer** layer) {
    if (!LayerArgs_Begin(name, expected, result, argc)) return false;
    *room = Layer_GetTargetRoom();
    *layer = LayerArg_Layer(*room, argc, args, 0);
    if (*layer != nullptr) return true;
    if (report == MissingLayerReport::Error)
        Runtime_ErrorText(missingText);
    else
        DebugConsole_Printf("%s", missingText);
    return false;
}
