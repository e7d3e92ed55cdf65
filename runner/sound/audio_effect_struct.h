// Effect structs: script objects naming an effect type and its parameters. A struct does
// no processing itself; each bus slot it is put into gets its own DSP instance built from
// the current parameters, and every later parameter change is forwarded to all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "code/object.h"
#include "sound/audio_effect.h"

class AudioEffectStruct : public QBObjectBase {
public:
    explicit AudioEffectStruct(int32_t type);
    ~AudioEffectStruct() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // Clamps by the descriptor (the filters' cutoff also to half the output rate), stores
    // and forwards the value to every instance.
    void SetParam(uint64_t index, float value);
    // Passes a value to every instance as it is.
    void ForwardParam(uint64_t index, float value);
    std::span<const AudioEffectParamDesc> GetDescriptors() const { return AudioEffect_Descriptors(type); }
    // A new DSP instance from the current parameters, owned by the struct.
    AudioEffect* AddInstance();
    // Deletes an instance of this struct; others are ignored.
    void RemoveInstance(AudioEffect* instance);
    size_t InstanceCount() const { return instances.size(); }

    const int32_t type;
    std::vector<float> params;
    std::vector<std::unique_ptr<AudioEffect>> instances;
};

// A struct of a type (null for an unknown type); the parameters come from the init
// struct's members of the descriptors' names, else the defaults.
AudioEffectStruct* AudioEffectStruct_Create(int32_t type, QBObjectBase* init);
