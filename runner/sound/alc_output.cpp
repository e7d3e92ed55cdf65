// The system output device: the host's default playback stream, whose thread mixes exactly
// the frames the stream asks for. When the system device goes away the device mixes on the
// null device's clock-paced thread instead, keeping its context, sources and queues.
#include "code/console.h"
#include "host/audio_output.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/mixer.h"

namespace {

void RenderBlock(void* user, uint8_t* out, int32_t frames) {
    auto* device = static_cast<ALCdevice_struct*>(user);
    if (device->thread.stop.load()) return;
    Mixer_MixData(device, out, frames, true);
    Mixer_AdvanceSources(device, frames);
}

}  // namespace

ALCdevice_sdl::~ALCdevice_sdl() {
    HostAudio_CloseOutput(output_);
}

void ALCdevice_sdl::Open(const char* /*name*/) {
    HostAudioFormat wanted;
    wanted.frequency = frequency;
    wanted.channels = 2;
    wanted.sample = HostAudioSample::F32;
    wanted.blockFrames = 512;
    HostAudioFormat obtained;
    std::string error;
    output_ = HostAudio_OpenOutput(wanted, RenderBlock, this, &obtained, &error);
    if (output_ == nullptr) {
        DebugConsole_Printf("audio output: %s\n", error.c_str());
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    frequency = obtained.frequency;
    outputChannels = obtained.channels;
    const int32_t bytes = HostAudio_SampleBytes(obtained.sample);
    format = Device_FormatFor(bytes, obtained.sample == HostAudioSample::F32, obtained.channels);
}

void ALCdevice_sdl::StartThread() {
    thread.stop = false;
    HostAudio_StartOutput(output_);
}

void ALCdevice_sdl::StopThread() {
    ALCdevice_struct::StopThread();
    HostAudio_StopOutput(output_);
}

void ALCdevice_sdl::CheckLost() {
    if (fellBack_.load() || output_ == nullptr || !HostAudio_OutputLost(output_)) return;
    HostAudio_StopOutput(output_);
    HostAudio_CloseOutput(output_);
    output_ = nullptr;
    fellBack_ = true;
    OutputConsole_Printf("Audio output device lost.  Falling back to use dummy output.\n");
    StartNullMixing();
}
