/*
 * Mixes a set of looping voices into memory on demand, all of them reading one shared sample
 * buffer. Creation opens the device, makes its context current and starts each voice; rendering
 * then pulls sound from the device, and destruction undoes it all. The AL calls carry no context
 * of their own, so they act on the one creation made current.
 */
#include "peers/openal_peer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstring>
#include <vector>

struct OpenAlPeer {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
    std::vector<ALuint> sources;
};

namespace {

// The index of the resampler named "Linear", or -1.
ALint LinearResampler() {
    // The resampler count, names and source property belong to this extension, so nothing below
    // may be asked without it; -1 leaves the sources on their default resampler.
    if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return -1;
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint i = 0; i < count; ++i) {
        const ALchar* name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
        if (name != nullptr && std::strcmp(name, "Linear") == 0) return i;
    }
    return -1;
}

}  // namespace

OpenAlPeer* OpenAlPeer_Create(const OpenAlPeerSetup& setup, std::string* error) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        *error = "no ALC_SOFT_loopback";
        return nullptr;
    }
    auto* peer = new OpenAlPeer;
    peer->device = alcLoopbackOpenDeviceSOFT(nullptr);
    // Key and value pairs ended by a 0. The channel and type entries fix the layout rendering
    // writes: two floats a frame.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 setup.outputRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    peer->context = peer->device != nullptr ? alcCreateContext(peer->device, attributes) : nullptr;
    if (peer->context == nullptr || !alcMakeContextCurrent(peer->context)) {
        *error = "the loopback device does not open";
        OpenAlPeer_Destroy(peer);
        return nullptr;
    }
    const ALint linear = LinearResampler();
    alGenBuffers(1, &peer->buffer);
    // The size is in bytes: 100 mono 16-bit frames make 200.
    alBufferData(peer->buffer, AL_FORMAT_MONO16, setup.samples, setup.frames * 2, setup.sourceRate);
    peer->sources.resize(static_cast<size_t>(setup.voices));
    alGenSources(setup.voices, peer->sources.data());
    for (int v = 0; v < setup.voices; ++v) {
        const ALuint source = peer->sources[static_cast<size_t>(v)];
        float xyz[3];
        setup.position(v, xyz);
        alSourcefv(source, AL_POSITION, xyz);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(peer->buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        if (linear >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
        alSourcePlay(source);
    }
    // OpenAL holds the first error until it is read, so this one check covers the buffer and every
    // voice above.
    if (alGetError() != AL_NO_ERROR) {
        *error = "OpenAL reported an error while setting up the voices";
        OpenAlPeer_Destroy(peer);
        return nullptr;
    }
    return peer;
}

void OpenAlPeer_Render(OpenAlPeer* peer, float* out, int frames) {
    // Each call moves the voices on by this many frames, so successive calls give continuous
    // sound.
    alcRenderSamplesSOFT(peer->device, out, frames);
}

void OpenAlPeer_Destroy(OpenAlPeer* peer) {
    if (peer == nullptr) return;
    if (peer->context != nullptr) {
        // Sources go before the buffer, because a buffer still attached to a source cannot be
        // deleted.
        alDeleteSources(static_cast<ALsizei>(peer->sources.size()), peer->sources.data());
        alDeleteBuffers(1, &peer->buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(peer->context);
    }
    if (peer->device != nullptr) alcCloseDevice(peer->device);
    delete peer;
}
