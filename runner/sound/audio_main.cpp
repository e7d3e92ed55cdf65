/*
 * Starts, ticks and ends the audio engine, and owns the running flag and the table of OpenAL
 * source ids. Audio_Start builds from the bus registry up to the listener and raises the flag
 * last; Audio_Shutdown takes everything down and lowers it last. In between, Audio_Tick drives the
 * groups, listener, Ogg player, voices, queues and recordings once per frame. Changing the channel
 * count rebuilds the source table and the Ogg player together, because both are sized by the same
 * count.
 */
#include "sound/audio_main.h"

#include <algorithm>
#include <vector>

#include "code/console.h"
#include "option/options.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_bus.h"
#include "sound/audio_emitter.h"
#include "sound/audio_group.h"
#include "sound/audio_listener.h"
#include "sound/audio_sound.h"
#include "sound/audio_stream.h"
#include "sound/audio_voice.h"
#include "sound/ogg_audio.h"
#include "sound/sound_chunks.h"

namespace {

bool g_Running = false;
std::vector<uint32_t> g_Sources;

const char* ErrorName(int32_t error) {
    switch (error) {
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        default:
            return "unknown";
    }
}

// Logs the layer's pending error, if any, under a label.
void CheckError(const char* label);

// A new source table of `count` ids; the Ogg player serves that many voices.
void CreateSources(int32_t count) {
    g_Sources.assign(static_cast<size_t>(count), 0);
    alGenSources(count, g_Sources.data());
    CheckError("Generating AL sources");
    OggAudio_Init(kOggThreadCount, count);
}

// Logs the layer's pending error, if any, under a label.
void CheckError(const char* label) {
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR)
        DebugConsole_Printf("OpenAL error: %d (%s) %s\n", error, ErrorName(error), label);
}

}  // namespace

bool Audio_IsRunning() {
    return g_Running;
}

void Audio_Init() {
    if (g_CommandLineOptions.noAudio || !Options_Has(kOptionAudioEnabled)) return;
    Audio_Start();
}

void Audio_Start() {
    // A repeated start is ignored, so the sources and the listener are not made twice.
    if (g_Running) return;
    AudioBusManager_Create();
    if (!QBOpenAL_Init(nullptr, nullptr)) {
        DebugConsole_Printf("OpenAL error: the audio layer did not start\n");
        // The registry was made before the device was opened, so a failed start has to remove it;
        // g_Running stays false.
        AudioBusManager_Destroy();
        return;
    }
    CheckError("Initialising AL");
    CreateSources(kAudioSourcePool);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_CreateListener();
    Audio_Listener()->Apply();
    CheckError("Audio_Init");
    g_Running = true;
}

void Audio_Tick() {
    if (!g_Running) return;
    const int64_t now = Timing_Time();
    // Seeds the mix time on the first tick only. Audio_Shutdown sets it back to 0, so a restart
    // seeds it again.
    if (Mixer_GetLastMixTime() == 0) Mixer_SetLastMixTime(now);
    Audio_SetTickTime(now);
    QBOpenAL_CheckDevice();
    AudioGroup_Update();
    Audio_Listener()->Apply();
    OggAudio_Tick();
    Audio_TickVoices();
    Audio_TickQueues();
    Audio_TickRecordings();
}

void Audio_Shutdown() {
    if (!g_Running) {
        // Group records, sounds and names are freed even when audio never ran.
        AudioGroup_FreeAll();
        Audio_ClearSounds();
        Audio_ClearNames();
        return;
    }
    Audio_StopAll(true);
    OggAudio_Shutdown();
    Audio_StopAllRecordings();
    Audio_DestroyListener();
    // Load threads are joined here, before Audio_ClearSounds, because the group records hold plain
    // pointers to the sounds those threads prepare.
    AudioGroup_FreeAll();
    Audio_ClearEmitters();
    Audio_ClearSounds();
    Audio_ClearNames();
    Audio_ClearVoices();
    // The device's thread stops before the context and buses it mixes go away.
    QBOpenAL_Shutdown();
    AudioBusManager_Destroy();
    g_Sources.clear();
    Mixer_SetLastMixTime(0);
    g_Running = false;
}

namespace {

const ALCdevice_struct* OutputDevice() {
    ALCcontext* context = alcGetCurrentContext();
    return context == nullptr ? nullptr : alcGetContextsDevice(context);
}

}  // namespace

int32_t Audio_GetOutputRate() {
    const ALCdevice_struct* device = OutputDevice();
    return device == nullptr ? 48000 : device->frequency;
}

int32_t Audio_GetOutputChannels() {
    const ALCdevice_struct* device = OutputDevice();
    return device == nullptr ? 2 : device->outputChannels;
}

void Audio_PollStreams() {
    if (g_Running && OggAudio_IsPolling()) OggAudio_Tick();
}

const uint32_t* Audio_SourcePool() {
    // The pointer goes stale when Audio_SetChannelCount refills the table, so fetch it again after
    // that.
    return g_Sources.data();
}

int32_t Audio_SourceCount() {
    return static_cast<int32_t>(g_Sources.size());
}

void Audio_SetChannelCount(int32_t n) {
    if (!g_Running) return;
    const int32_t m = std::max(n, 2);
    // n = 1 is raised to 2 and gives 2 + 2 = 4; n = 10 gives 10 + 2 = 12; n = 128 stays 128.
    const int32_t count = m + m % 4;
    if (count == Audio_SourceCount()) return;
    DebugConsole_Printf("Audio setting channel count to %d\n", count);
    Audio_StopAll(true);
    OggAudio_Shutdown();
    // Sources let go of their buffers before they are deleted.
    for (uint32_t id : g_Sources) alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(Audio_SourceCount(), g_Sources.data());
    // Emitters and queues forget the voices that are deleted with the table.
    Audio_ForgetVoiceLinks();
    Audio_ClearVoices();
    CreateSources(count);
}
