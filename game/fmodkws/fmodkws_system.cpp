// The library is code of the game's, not of the runner: it talks to SDL's audio directly
// because it plays on a device of its own, beside the engine's mixer.
#include "fmodkws/fmodkws_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fmodkws/fmodkws_stream.h"

namespace {

constexpr int kOutputRate = 48000;
constexpr int kEffectHandleBase = 1000000;  // above every effect type number
// Frames decoded at a time per playing channel.
constexpr int kDecodeFrames = 1024;

struct Sound {
    std::string path;
    int mode = 0;
    int count = 0;
};

struct Channel {
    float volume = 1.0f;
    double pitch = 1.0;
    int effect = 0;
    int sound = 0;  // 0 while nothing plays
    std::unique_ptr<FmodkwsStream> stream;
    std::vector<float> frames;  // decoded stereo frames, interleaved
    int count = 0;              // frames held
    double position = 0.0;      // in source frames from frames[0]
    int loopsDone = 0;
    bool ended = false;  // the stream has no more frames to give
};

struct State {
    bool created = false;
    bool initialized = false;
    int maxChannels = 0;
    int nextHandle = 1;
    // Effects count from a base of their own: the game compares a channel's effect handle
    // with the effect type it asks for and skips a change when they are equal, so a handle
    // must never be a type number (the types are small whole numbers).
    int nextEffect = kEffectHandleBase;
    std::map<int, Channel> channels;
    std::map<int, Sound> sounds;
    std::map<int, double> effects;  // handle -> type
    SDL_AudioDeviceID device = 0;
    int rate = kOutputRate;
    bool renderedByTest = false;
};

std::mutex g_lock;
State g_state;
FmodkwsLog g_log = nullptr;

// A handle the game passed back: a whole number from 1, else 0.
int HandleOf(double value) {
    if (!std::isfinite(value) || value < 1 || value > 2147483647.0 || value != std::floor(value)) return 0;
    return static_cast<int>(value);
}

Channel* FindChannel(double handle) {
    auto it = g_state.channels.find(HandleOf(handle));
    return it == g_state.channels.end() ? nullptr : &it->second;
}

Sound* FindSound(double handle) {
    auto it = g_state.sounds.find(HandleOf(handle));
    return it == g_state.sounds.end() ? nullptr : &it->second;
}

void Silence(Channel& channel) {
    channel.sound = 0;
    channel.stream.reset();
    channel.count = 0;
    channel.position = 0.0;
    channel.ended = false;
}

// True when the channel's sound plays again from the start at its end.
bool LoopsAgain(const Channel& channel) {
    auto it = g_state.sounds.find(channel.sound);
    if (it == g_state.sounds.end() || it->second.mode != 1) return false;
    return it->second.count < 0 || channel.loopsDone < it->second.count;
}

// Makes room for and decodes the next frames, keeping the last frame held (the one the
// resampler interpolates from); false when the stream gives nothing more.
bool Refill(Channel& channel) {
    if (channel.ended) return false;
    if (channel.count > 0) {
        std::memmove(channel.frames.data(), channel.frames.data() + 2 * (channel.count - 1),
                     2 * sizeof(float));
        channel.position -= channel.count - 1;
        channel.count = 1;
    }
    channel.frames.resize(2 * static_cast<size_t>(kDecodeFrames + 1));
    int got = channel.stream->Read(channel.frames.data() + 2 * channel.count, kDecodeFrames);
    if (got == 0 && LoopsAgain(channel) && channel.stream->Rewind()) {
        ++channel.loopsDone;
        got = channel.stream->Read(channel.frames.data() + 2 * channel.count, kDecodeFrames);
    }
    if (got == 0) {
        channel.ended = true;
        return false;
    }
    channel.count += got;
    return true;
}

// Adds the channel's next frames, resampled to the output rate by its pitch, into out.
void MixChannel(Channel& channel, float* out, int frames, int rate) {
    if (channel.stream == nullptr) return;
    const double step = channel.stream->Rate() * channel.pitch / rate;
    for (int i = 0; i < frames; ++i) {
        while (channel.position + 1.0 >= channel.count && Refill(channel)) {
        }
        if (channel.position >= channel.count) {
            Silence(channel);
            return;
        }
        const int at = static_cast<int>(channel.position);
        const float t = static_cast<float>(channel.position - at);
        for (int side = 0; side < 2; ++side) {
            const float a = channel.frames[2 * at + side];
            // Past the last frame of a finished stream the wave falls to silence.
            const float b = at + 1 < channel.count ? channel.frames[2 * (at + 1) + side] : 0.0f;
            out[2 * i + side] += (a + (b - a) * t) * channel.volume;
        }
        channel.position += step;
    }
}

void Mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    for (auto& [handle, channel] : g_state.channels) MixChannel(channel, out, frames, g_state.rate);
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void DeviceCallback(void*, Uint8* stream, int bytes) {
    std::lock_guard<std::mutex> hold(g_lock);
    Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void Log(const std::string& text) {
    if (g_log != nullptr) g_log("FMODKWS: %s\n", text.c_str());
}

// Closes the device; called without the lock, since closing waits for the callback.
void CloseDevice(SDL_AudioDeviceID device) {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Closes whatever is open when the library is unloaded without Sys_Close, so the device's
// thread never calls into code that is gone.
struct CloseAtUnload {
    ~CloseAtUnload() { Fmodkws_Close(); }
} g_closeAtUnload;

}  // namespace

void Fmodkws_SetLog(FmodkwsLog log) {
    g_log = log;
}

bool Fmodkws_Create() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_state.created) return false;
    g_state = State{};
    g_state.created = true;
    return true;
}

bool Fmodkws_Initialize(double maxChannels) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.created || !std::isfinite(maxChannels) || maxChannels < 1 || maxChannels > 256)
            return false;
        g_state.maxChannels = static_cast<int>(maxChannels);
        g_state.initialized = true;
        if (g_state.device != 0) return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log(std::string("no audio: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Log(std::string("cannot open an audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_state.device = device;
        g_state.rate = have.freq > 0 ? have.freq : kOutputRate;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

double Fmodkws_CreateChannel() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_state.initialized || static_cast<int>(g_state.channels.size()) >= g_state.maxChannels) return 0;
    const int handle = g_state.nextHandle++;
    g_state.channels[handle];
    return handle;
}

bool Fmodkws_SetVolume(double channel, double volume) {
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* found = FindChannel(channel);
    if (found == nullptr || std::isnan(volume)) return false;
    found->volume = static_cast<float>(std::clamp(volume, 0.0, 16.0));
    return true;
}

double Fmodkws_GetVolume(double channel) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Channel* found = FindChannel(channel);
    return found != nullptr ? found->volume : 0.0;
}

bool Fmodkws_SetPitch(double channel, double pitch) {
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* found = FindChannel(channel);
    if (found == nullptr || std::isnan(pitch)) return false;
    found->pitch = std::clamp(pitch, 1.0 / 64, 64.0);
    return true;
}

double Fmodkws_GetPitch(double channel) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Channel* found = FindChannel(channel);
    return found != nullptr ? found->pitch : 0.0;
}

double Fmodkws_CreateEffect(double type) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_state.initialized || !std::isfinite(type)) return 0;
    const int handle = g_state.nextEffect++;
    g_state.effects[handle] = type;
    return handle;
}

bool Fmodkws_AddEffect(double channel, double effect) {
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* found = FindChannel(channel);
    if (found == nullptr || g_state.effects.count(HandleOf(effect)) == 0) return false;
    found->effect = HandleOf(effect);
    return true;
}

bool Fmodkws_RemoveEffect(double channel, double effect) {
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* found = FindChannel(channel);
    if (found == nullptr) return false;
    if (effect == -4) return true;
    if (HandleOf(effect) == 0 || found->effect != HandleOf(effect)) return false;
    found->effect = 0;
    return true;
}

double Fmodkws_LoadStream(const char* path) {
    if (path == nullptr) return 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.initialized) return 0;
    }
    FmodkwsStream probe;
    std::string error;
    if (!probe.Open(path, &error)) {
        Log(error);
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_state.initialized) return 0;
    const int handle = g_state.nextHandle++;
    g_state.sounds[handle].path = path;
    return handle;
}

bool Fmodkws_PlaySound(double sound, double channel) {
    std::string path;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const Sound* found = FindSound(sound);
        if (found == nullptr || FindChannel(channel) == nullptr) return false;
        path = found->path;
    }
    // Opened outside the lock so the device's thread never waits on the file.
    auto stream = std::make_unique<FmodkwsStream>();
    std::string error;
    if (!stream->Open(path, &error)) {
        Log(error);
        return false;
    }
    std::unique_ptr<FmodkwsStream> replaced;
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* target = FindChannel(channel);
    if (target == nullptr || FindSound(sound) == nullptr) return false;
    replaced = std::move(target->stream);
    Silence(*target);
    target->sound = HandleOf(sound);
    target->stream = std::move(stream);
    target->loopsDone = 0;
    return true;
}

bool Fmodkws_SetLoopMode(double sound, double mode, double count) {
    std::lock_guard<std::mutex> hold(g_lock);
    Sound* found = FindSound(sound);
    if (found == nullptr || (mode != 0 && mode != 1) || !std::isfinite(count) || count < -1 ||
        count != std::floor(count) || count > 2147483647.0)
        return false;
    found->mode = static_cast<int>(mode);
    found->count = static_cast<int>(count);
    return true;
}

bool Fmodkws_StopChannel(double channel) {
    std::lock_guard<std::mutex> hold(g_lock);
    Channel* found = FindChannel(channel);
    if (found == nullptr) return false;
    Silence(*found);
    return true;
}

bool Fmodkws_RemoveChannel(double channel) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state.channels.erase(HandleOf(channel)) > 0;
}

bool Fmodkws_Unload(double sound) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int handle = HandleOf(sound);
    if (g_state.sounds.erase(handle) == 0) return false;
    for (auto& [id, channel] : g_state.channels)
        if (channel.sound == handle) Silence(channel);
    return true;
}

bool Fmodkws_Close() {
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.created) return false;
        device = g_state.device;
        g_state.device = 0;
    }
    CloseDevice(device);
    std::lock_guard<std::mutex> hold(g_lock);
    g_state = State{};
    return true;
}

int Fmodkws_RenderForTest(float* out, int32_t frames) {
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.initialized || out == nullptr || frames < 0) return 0;
        if (!g_state.renderedByTest) device = g_state.device;
        g_state.renderedByTest = true;
    }
    // Pausing waits for a callback under way, so none runs after this.
    if (device != 0) SDL_PauseAudioDevice(device, 1);
    std::lock_guard<std::mutex> hold(g_lock);
    Mix(out, frames);
    return g_state.rate;
}
