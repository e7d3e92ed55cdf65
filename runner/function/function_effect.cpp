/*
 * Implements the fx_* and layer_*fx* script built-ins on top of effect instances and room layers.
 * Each handler first calls Begin, which stores a default result and checks the argument count, and
 * only then reads its arguments. Getters overwrite the default when they have something to return,
 * while setters leave it at -1 even when they succeed. The handlers are private to this unit and
 * are reached by name through kHandlers, which EffectFunctions_Handler searches.
 */
#include "function/function_effect.h"

#include "code/argument_check.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_handler_table.h"
#include "function/function_layer_support.h"
#include "graphics/effect_instance.h"
#include "room/layer.h"
#include "room/layer_target.h"
#include "room/room.h"

// All handlers share one signature so that their addresses fit the handler table, whether or not
// they use every parameter.
#define FX_BUILTIN(name)                                                                   \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self, \
                     [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc,      \
                     [[maybe_unused]] RValue* args)

namespace {

// The old value is released first because the fields are then overwritten directly. Only the
// pointer is stored; no reference is counted for the object here.
void SetObject(RValue* result, QBObjectBase* object) {
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// Result := initial; false after raising "<name>() - wrong number of arguments".
bool Begin(const char* name, RValue* result, double initial, bool countOk) {
    // The default goes in before the count is checked, so a refused call also leaves a defined
    // result.
    Value_SetReal(result, initial);
    if (countOk) return true;
    Runtime_Error("%s() - wrong number of arguments", name);
    return false;
}

// The effect instance of argument i, or null after raising message.
EffectInstance* FxArg(const RValue* args, int i, const char* message) {
    // Does not know the argument count, so a caller must have passed Begin's check before asking
    // for argument i.
    EffectInstance* instance = Value_EffectInstance(&args[i]);
    if (instance == nullptr) Runtime_ErrorText(message);
    return instance;
}

FX_BUILTIN(F_FxCreate) {
    if (!Begin("fx_create", result, -1, argc == 1)) return;
    // When no instance is created, nothing is raised here and the script receives -1.
    if (EffectInstance* instance = EffectInstance_Create(Arg_GetString(args, 0))) SetObject(result, instance);
}

FX_BUILTIN(F_FxGetName) {
    if (!Begin("fx_get_name", result, -1, argc == 1)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_name() - parameter should be an FX object");
    // An instance without a definition has no name to give; the result stays -1 with no error.
    if (fx != nullptr && fx->definition != nullptr) Value_SetString(result, fx->definition->name.c_str());
}

FX_BUILTIN(F_FxGetParameterNames) {
    if (!Begin("fx_get_parameter_names", result, -1, argc == 1)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_parameter_names() - parameter should be an FX object");
    if (fx != nullptr) EffectInstance_GetParameterNames(fx, result);
}

FX_BUILTIN(F_FxGetParameter) {
    if (!Begin("fx_get_parameter", result, -1, argc == 2)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (fx == nullptr) return;
    // The value is fetched into a local so that result keeps its -1 unless the getter reports
    // success.
    LocalValue value;
    if (EffectInstance_GetParameter(fx, Arg_GetString(args, 1), &value.value))
        Value_Set(result, &value.value);
}

FX_BUILTIN(F_FxGetParameters) {
    if (!Begin("fx_get_parameters", result, -1, argc == 1)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_parameters() - parameter should be an FX object");
    if (fx == nullptr) return;
    if (QBObjectBase* params = EffectInstance_GetParameters(fx)) SetObject(result, params);
}

FX_BUILTIN(F_FxGetSingleLayer) {
    if (!Begin("fx_get_single_layer", result, 0, argc == 1)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_single_layer() - parameter should be an FX object");
    // Real 0 covers both a flag that is false and one that could not be read; only a flag that was
    // read and is true gives 1.
    LocalValue flag;
    if (fx != nullptr && EffectInstance_GetSingleLayer(fx, &flag.value) && Value_GetBool(&flag.value))
        Value_SetReal(result, 1);
}

FX_BUILTIN(F_FxSetParameter) {
    if (!Begin("fx_set_parameter", result, -1, argc >= 3)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (fx == nullptr) return;
    const char* name = Arg_GetString(args, 1);
    // A single value is passed on as it is, not wrapped in an array of one.
    if (argc == 3) {
        EffectInstance_SetParameter(fx, name, &args[2]);
        return;
    }
    // Several values: the parameter receives them as one array.
    LocalValue values;
    RefDynamicArrayOfRValue* array = Array_CreateInValue(&values.value);
    // The array gets its full length first so that each slot written below exists. If growing
    // fails, the parameter is not set.
    if (!Array_Grow(array, argc - 2)) return;
    // The values start at argument 2, so a call with five arguments fills elements 0 to 2 from
    // arguments 2 to 4.
    for (int i = 2; i < argc; ++i) Value_Set(Array_GetElementPtr(array, i - 2), &args[i]);
    EffectInstance_SetParameter(fx, name, &values.value);
}

FX_BUILTIN(F_FxSetParameters) {
    if (!Begin("fx_set_parameters", result, -1, argc == 2)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (fx == nullptr) return;
    // The kind is tested before obj is read, and an object value holding a null pointer is refused
    // with the same message.
    if (Value_Kind(&args[1]) != VALUE_OBJECT || args[1].obj == nullptr) {
        Runtime_ErrorText("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    EffectInstance_SetParameters(fx, args[1].obj);
}

FX_BUILTIN(F_FxSetSingleLayer) {
    if (!Begin("fx_set_single_layer", result, -1, argc == 2)) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (fx != nullptr) EffectInstance_SetSingleLayer(fx, Value_GetBool(&args[1]));
}

FX_BUILTIN(F_LayerSetFx) {
    if (!Begin("layer_set_fx", result, -1, argc == 2)) return;
    // The effect is checked before the layer is looked up, so a wrong second argument leaves both
    // layer and room unchanged.
    if (!Value_IsEffectInstance(&args[1])) {
        Runtime_ErrorText("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    // Kept in a local because the layer must be registered with the same room it was found in.
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr) return;
    Layer_SetEffect(layer, &args[1]);
    // The room tracks its effect layers by id apart from the layer's own effect value, so the two
    // must be updated together; F_LayerClearFx undoes both.
    room->AddEffectLayer(layer->id);
}

FX_BUILTIN(F_LayerGetFx) {
    if (!Begin("layer_get_fx", result, -1, argc == 1)) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // A layer whose effect value is not an effect instance gives -1; the raw value is not handed
    // to the script.
    if (layer != nullptr && Value_IsEffectInstance(&layer->effect)) Value_Set(result, &layer->effect);
}

FX_BUILTIN(F_LayerClearFx) {
    if (!Begin("layer_clear_fx", result, -1, argc == 1)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg_Layer(room, argc, args, 0);
    if (layer == nullptr) return;
    // Clearing is done by setting undefined through Layer_SetEffect, the same path that
    // F_LayerSetFx uses.
    RValue undefined{};
    Value_InitUndefined(&undefined);
    Layer_SetEffect(layer, &undefined);
    room->RemoveEffectLayer(layer->id);
}

// layer_enable_fx sets the flag that takes effect at the next effects step; scripts read
// back what they set.
FX_BUILTIN(F_LayerEnableFx) {
    if (!Begin("layer_enable_fx", result, -1, argc == 2)) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    if (layer != nullptr) layer->effectEnabled2 = Value_GetBool(&args[1]);
}

FX_BUILTIN(F_LayerFxIsEnabled) {
    // The default is 1 here, not -1, so the result reads as enabled when no layer is found.
    if (!Begin("layer_fx_is_enabled", result, 1, argc == 1)) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    if (layer != nullptr) Value_SetReal(result, layer->effectEnabled2 ? 1 : 0);
}

// A new handler needs an entry here, since the functions are static and the name lookup sees only
// this table.
constexpr NamedHandler kHandlers[] = {
    {"fx_create", F_FxCreate},
    {"fx_get_name", F_FxGetName},
    {"fx_get_parameter_names", F_FxGetParameterNames},
    {"fx_get_parameter", F_FxGetParameter},
    {"fx_get_parameters", F_FxGetParameters},
    {"fx_get_single_layer", F_FxGetSingleLayer},
    {"fx_set_parameter", F_FxSetParameter},
    {"fx_set_parameters", F_FxSetParameters},
    {"fx_set_single_layer", F_FxSetSingleLayer},
    {"layer_set_fx", F_LayerSetFx},
    {"layer_get_fx", F_LayerGetFx},
    {"layer_clear_fx", F_LayerClearFx},
    {"layer_enable_fx", F_LayerEnableFx},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled},
};

}  // namespace

BuiltinHandler EffectFunctions_Handler(const char* name) {
    return NamedHandler_Find(kHandlers, name);
}
