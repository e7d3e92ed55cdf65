/*
 * Opens SDL playback or capture devices from the host's own format description and reports back
 * the layout that SDL settled on. A caller takes a subsystem reference first, then opens, and
 * gives the reference back once its device is closed or the open has failed. Opening may take two
 * attempts, which differ only in whether SDL may change the channel count.
 */
#include "host/audio_sdl.h"

namespace {

SDL_AudioFormat ToSdl(HostAudioSample sample) {
    switch (sample) {
        case HostAudioSample::U8:
            return AUDIO_U8;
        case HostAudioSample::S16:
            return AUDIO_S16SYS;
        case HostAudioSample::F32:
            break;
    }
    return AUDIO_F32SYS;
}

SDL_AudioDeviceID OpenOnce(const char* name, bool capture, const HostAudioFormat& wanted,
                           SDL_AudioCallback callback, void* user, int allowed, SDL_AudioSpec* have) {
    SDL_AudioSpec want{};
    want.freq = wanted.frequency;
    want.format = ToSdl(wanted.sample);
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = static_cast<Uint16>(wanted.blockFrames > 0 ? wanted.blockFrames : 512);
    want.callback = callback;
    want.userdata = user;
    return SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, have, allowed);
}

}  // namespace

int32_t HostAudio_SampleBytes(HostAudioSample sample) {
    switch (sample) {
        case HostAudioSample::U8:
            return 1;
        case HostAudioSample::S16:
            return 2;
        case HostAudioSample::F32:
            break;
    }
    return 4;
}

bool HostAudioSdl_Start(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    *error = SDL_GetError();
    return false;
}

// Call once for each successful start; a failed start leaves no reference to drop.
void HostAudioSdl_Stop() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID HostAudioSdl_Open(const char* name, bool capture, const HostAudioFormat& wanted,
                                    SDL_AudioCallback callback, void* user,
                                    bool (*acceptChannels)(int channels), HostAudioFormat* obtained,
                                    std::string* error) {
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id =
        OpenOnce(name, capture, wanted, callback, user,
                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE, &have);
    // The first attempt reveals the device's own channel count. If stereo is wanted and the device
    // offers 8, MixableChannels refuses it, and the second attempt withholds the channel flag so
    // SDL converts from 2.
    if (id != 0 && !acceptChannels(have.channels)) {
        SDL_CloseAudioDevice(id);
        id = OpenOnce(name, capture, wanted, callback, user, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, &have);
    }
    if (id == 0) {
        *error = SDL_GetError();
        return 0;
    }
    obtained->frequency = have.freq;
    obtained->channels = have.channels;
    // Neither attempt allows a format change, so the callback's samples keep the wanted layout.
    obtained->sample = wanted.sample;
    obtained->blockFrames = have.samples;
    return id;
}
