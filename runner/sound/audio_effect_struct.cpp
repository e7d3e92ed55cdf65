/*
 * Turns a script-side description of an effect into parameter values and live processors. Creation
 * fills the parameter vector from the init struct through SetParam, so stored values are already
 * limited by the time AddInstance builds a processor from them. Later changes take the same path:
 * limit, store, then push to the instances. The struct owns its processors and hands out raw
 * pointers, so the buses must let go before they are deleted.
 */
#include "sound/audio_effect_struct.h"

#include <algorithm>

#include "code/member_read.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "sound/audio_bus.h"
#include "sound/audio_bus_properties.h"
#include "sound/audio_main.h"

AudioEffectStruct::AudioEffectStruct(int32_t effectType) : QBObjectBase(0, VALUE_UNSET), type(effectType) {
    Object_Register(this, OBJECT_KIND_AUDIO_EFFECT);
    params.assign(GetDescriptors().size(), 0.0f);
    AudioEffectProperties_Init(this);
}

AudioEffectStruct::~AudioEffectStruct() {
    // The manager is told while the instances still exist, because clear() leaves the pointers
    // returned by AddInstance dangling.
    if (!instances.empty()) {
        if (AudioBusManager* manager = AudioBusManager_Get()) manager->ClearEffectStruct(this);
    }
    instances.clear();
}

void AudioEffectStruct::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void AudioEffectStruct::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

void AudioEffectStruct::SetParam(uint64_t index, float value) {
    const std::span<const AudioEffectParamDesc> descriptors = GetDescriptors();
    if (index >= descriptors.size()) return;
    if ((type == kEffectHPF2 || type == kEffectLPF2) && index == 1) {
        const float top = std::min(20000.0f, static_cast<float>(Audio_GetOutputRate()) / 2.0f);
        // The negated comparison also sends NaN to 10. The top is 20000 at an output rate of
        // 48000, but 16000 at 32000.
        params[1] = !(value >= 10.0f) ? 10.0f : std::min(value, top);
        ForwardParam(1, params[1]);
        return;
    }
    params[index] = AudioEffect_ClampParam(descriptors[index], value);
    ForwardParam(index, params[index]);
}

void AudioEffectStruct::ForwardParam(uint64_t index, float value) {
    for (const std::unique_ptr<AudioEffect>& instance : instances) instance->SetParam(index, value);
}

AudioEffect* AudioEffectStruct::AddInstance() {
    std::unique_ptr<AudioEffect> made = AudioEffect_Create(type, params);
    if (made == nullptr) return nullptr;
    // Growing the vector moves only the owning pointers, so instances handed out earlier keep
    // their addresses.
    instances.push_back(std::move(made));
    return instances.back().get();
}

void AudioEffectStruct::RemoveInstance(AudioEffect* instance) {
    auto found =
        std::find_if(instances.begin(), instances.end(),
                     [instance](const std::unique_ptr<AudioEffect>& held) { return held.get() == instance; });
    if (found != instances.end()) instances.erase(found);
}

namespace {

// The init struct's member of a name as a float, when it has one.
bool ReadInitParam(QBObjectBase* init, const char* name, float* out) {
    RValue value{};
    Value_InitUndefined(&value);
    if (init == nullptr || !Object_ReadMember(init, name, &value)) return false;
    *out = static_cast<float>(Value_GetReal(&value));
    Value_Destroy(&value);
    return true;
}

}  // namespace

AudioEffectStruct* AudioEffectStruct_Create(int32_t type, QBObjectBase* init) {
    if (type < 0 || type >= kEffectTypeCount) return nullptr;
    auto* made = new AudioEffectStruct(type);
    const std::span<const AudioEffectParamDesc> descriptors = made->GetDescriptors();
    for (size_t i = 0; i < descriptors.size(); ++i) {
        float value = descriptors[i].defaultValue;
        // A missing member leaves value untouched, so the default goes through SetParam instead.
        ReadInitParam(init, descriptors[i].name, &value);
        made->SetParam(i, value);
    }
    return made;
}
