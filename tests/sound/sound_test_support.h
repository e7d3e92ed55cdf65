// A context made current on a device record that is never started, with the bus registry,
// so tests drive the layer and the mixer by hand on their own thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_bus.h"
#include "sound/mixer.h"
#include "sound/spatial.h"

class SoundContextTest : public ::testing::Test {
protected:
    void SetUp() override { UseDevice(AL_FORMAT_STEREO_FLOAT32, 48000); }
    void TearDown() override {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        AudioBusManager_Destroy();
        Mixer_SetLastMixTime(0);
        Audio_SetTickTime(0);
        alGetError();
    }

    // Replaces the device (and context) by one of the given format and rate.
    void UseDevice(int32_t format, int32_t frequency) {
        if (context_ != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        device_ = std::make_unique<ALCdevice_null>();
        device_->format = format;
        device_->frequency = frequency;
        Device_ReadConfig(device_.get());
        context_ = alcCreateContext(device_.get(), nullptr);
        alcMakeContextCurrent(context_);
        AudioBusManager_Create();
        alGetError();
    }

    uint32_t NewSource() {
        uint32_t id = 0;
        alGenSources(1, &id);
        return id;
    }

    // A buffer over the caller's samples (kept alive by the caller).
    uint32_t NewBuffer(int32_t format, const void* data, int32_t bytes, int32_t frequency) {
        uint32_t id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, data, bytes, frequency);
        return id;
    }

    ALsource* Source(uint32_t id) { return Context_FindSource(context_, id); }

    // Mixes one block of n float frames and advances the sources.
    std::vector<float> MixFloat(int32_t n) {
        std::vector<float> out(static_cast<size_t>(n * device_->outputChannels), -99.0f);
        Mixer_MixData(device_.get(), out.data(), n, true);
        Mixer_AdvanceSources(device_.get(), n);
        return out;
    }

    std::unique_ptr<ALCdevice_struct> device_;
    ALCcontext* context_ = nullptr;
};
