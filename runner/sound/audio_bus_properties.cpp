/*
 * Connects script properties to buses and effect structs through pairs of getter and setter
 * functions. The two init functions at the end pass a property table to InitManaged together with
 * a prototype pointer shared by all objects of the class, or of the effect type. Getters read the
 * C++ fields directly, while most setters go through SetParam or SetEffect so that the object can
 * react to the change. A shutdown hook clears the prototype pointers.
 */
#include "sound/audio_bus_properties.h"

#include <climits>

#include "code/array.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "sound/audio_bus.h"
#include "sound/audio_effect_struct.h"

namespace {

// The index value that stands for access to the property as a whole, without an element index.
constexpr int64_t kWholeProperty = INT32_MIN;

QBObjectBase* g_BusPrototype = nullptr;
QBObjectBase* g_EffectPrototypes[kEffectTypeCount] = {};

// The prototypes belong to the collector, so these pointers must not outlive its shutdown; null
// lets the next init start afresh.
void ForgetPrototypes() {
    g_BusPrototype = nullptr;
    for (QBObjectBase*& proto : g_EffectPrototypes) proto = nullptr;
}

void SetObjectValue(RValue* out, QBObjectBase* object) {
    Value_Destroy(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}

// ---- Bus ----------------------------------------------------------------------------------

void BusBypassGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Value_SetBool(result, static_cast<AudioBus*>(self)->bypass);
}

void BusBypassSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    static_cast<AudioBus*>(self)->bypass = Value_GetBool(&args[0]);
}

void BusGainGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, static_cast<AudioBus*>(self)->gainStage.TargetGain());
}

void BusGainSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    // Parameter 1 is the gain, as in the descriptor table of the gain effect, where 0 is the
    // bypass.
    static_cast<AudioBus*>(self)->gainStage.SetParam(1, static_cast<float>(Value_GetReal(&args[0])));
}

// Raises the script error itself, so callers just return on false. Valid indices are 0 to 7; 8
// reports "Invalid index 8 for array of size 8."
bool SlotIndexValid(int64_t index) {
    if (index >= 0 && index < kBusEffectSlots) return true;
    Runtime_Error("Invalid index %d for array of size %d.", static_cast<int32_t>(index), kBusEffectSlots);
    return false;
}

void SlotValue(RValue* out, const AudioBus::Slot& slot) {
    if (slot.effectStruct == nullptr) {
        Value_SetUndefined(out);
    } else {
        SetObjectValue(out, slot.effectStruct);
    }
}

void BusEffectsGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    auto* bus = static_cast<AudioBus*>(self);
    // A getter finds the index in args[0]; a setter has the new value there and the index in
    // args[1].
    const int64_t index = args[0].i64;
    if (index != kWholeProperty) {
        if (SlotIndexValid(index)) SlotValue(result, bus->slots[index]);
        return;
    }
    // Reading the whole property builds a new array each time, so a script that assigns to an
    // element of a stored copy does not change the bus.
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    if (!Array_Grow(array, kBusEffectSlots)) return;
    for (int32_t i = 0; i < kBusEffectSlots; ++i) {
        // An empty slot becomes undefined, so the array has 8 elements whatever is in use.
        RValue* element = Array_GetElementPtr(array, i);
        SlotValue(element, bus->slots[i]);
        // The new array now refers to the struct, which the collector has to be told about.
        if (bus->slots[i].effectStruct != nullptr) GC_WriteBarrier(array, bus->slots[i].effectStruct);
    }
}

void BusEffectsSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    auto* bus = static_cast<AudioBus*>(self);
    const int64_t index = args[1].i64;
    if (index == kWholeProperty) {
        Runtime_Error("Cannot overwrite AudioBus.effects - access elements by index.");
        return;
    }
    if (!SlotIndexValid(index)) return;
    const RValue& value = args[0];
    // The null test and the kind test must both pass before the cast, because an ordinary script
    // struct also has VALUE_OBJECT.
    if (Value_Kind(&value) == VALUE_OBJECT && value.obj != nullptr &&
        value.obj->objectKind == OBJECT_KIND_AUDIO_EFFECT) {
        bus->SetEffect(static_cast<uint64_t>(index), static_cast<AudioEffectStruct*>(value.obj));
    } else if (Value_Kind(&value) == VALUE_UNDEFINED) {
        // Assigning undefined is how a script empties a slot.
        bus->SetEffect(static_cast<uint64_t>(index), nullptr);
    } else {
        Runtime_Error("Elements in AudioBus.effects must be either an AudioEffect struct or undefined.");
    }
}

constexpr ObjectPropertySpec kBusProperties[] = {
    {"bypass", BusBypassGet, BusBypassSet},
    {"gain", BusGainGet, BusGainSet},
    {"effects", BusEffectsGet, BusEffectsSet},
};

// ---- Effect struct ------------------------------------------------------------------------

void EffectTypeGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Value_Destroy(result);
    Value_InitInt32(result, static_cast<AudioEffectStruct*>(self)->type);
}

void EffectBypassGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Value_SetBool(result, static_cast<AudioEffectStruct*>(self)->params[0] != 0.0f);
}

void EffectBypassSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    // The bypass is kept as parameter 0, a float like the others, so the bool is stored as 1 or 0.
    static_cast<AudioEffectStruct*>(self)->SetParam(0, Value_GetBool(&args[0]) ? 1.0f : 0.0f);
}

// Index is the position in `params`. Getting a parameter the struct does not have gives 0 instead
// of reading past the end.
template <int Index>
void EffectParamGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    const auto* effect = static_cast<AudioEffectStruct*>(self);
    Value_SetReal(result, effect->params.size() > Index ? effect->params[Index] : 0.0);
}

template <int Index>
void EffectParamSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    static_cast<AudioEffectStruct*>(self)->SetParam(Index, static_cast<float>(Value_GetReal(&args[0])));
}

// Entry 0 serves parameter 1, because the bypass has its own pair of handlers. An effect with more
// than four parameters besides the bypass needs longer tables here and a larger `specs` below.
constexpr BuiltinHandler kParamGetters[] = {EffectParamGet<1>, EffectParamGet<2>, EffectParamGet<3>,
                                            EffectParamGet<4>};
constexpr BuiltinHandler kParamSetters[] = {EffectParamSet<1>, EffectParamSet<2>, EffectParamSet<3>,
                                            EffectParamSet<4>};

// Both name tables are indexed by effect type, so their order must follow the type numbers.
const char* const kEffectClassText[kEffectTypeCount] = {
    "BitcrusherEffect", "DelayEffect",   "GainEffect",    "HPF2Effect",
    "LPF2Effect",       "Reverb1Effect", "TremoloEffect",
};
const char* const kEffectPrototypeText[kEffectTypeCount] = {
    "BitcrusherEffectPrototype", "DelayEffectPrototype",   "GainEffectPrototype",    "HPF2EffectPrototype",
    "LPF2EffectPrototype",       "Reverb1EffectPrototype", "TremoloEffectPrototype",
};

}  // namespace

void AudioBusProperties_Init(AudioBus* bus) {
    GC_AddShutdownHook(ForgetPrototypes);
    // The 3 is the number of entries in kBusProperties and has to change with it.
    bus->InitManaged(&g_BusPrototype, "AudioBus", "AudioBusPrototype", kBusProperties, 3);
}

void AudioEffectProperties_Init(AudioEffectStruct* effectStruct) {
    GC_AddShutdownHook(ForgetPrototypes);
    // Used below as an index without a check, so the struct must have a valid type before this is
    // called.
    const int32_t type = effectStruct->type;
    // "type" has no setter.
    ObjectPropertySpec specs[6] = {{"type", EffectTypeGet, nullptr},
                                   {"bypass", EffectBypassGet, EffectBypassSet}};
    int count = 2;
    const std::span<const AudioEffectParamDesc> descriptors = effectStruct->GetDescriptors();
    // Starts at 1 because descriptor 0 is the bypass, already listed above. The bitcrusher has 5
    // descriptors, so it ends with 2 + 4 = 6 properties and fills `specs` exactly.
    for (size_t i = 1; i < descriptors.size(); ++i, ++count) {
        specs[count] = {descriptors[i].name, kParamGetters[i - 1], kParamSetters[i - 1]};
    }
    effectStruct->InitManaged(&g_EffectPrototypes[type], kEffectClassText[type], kEffectPrototypeText[type],
                              specs, count);
}
