/*
 * Keeps the single listener record and passes it to OpenAL in two ways. The position, velocity and
 * orientation setters only store values and mark the record dirty, and Apply sends all three
 * together. Master gain skips that path and is sent as soon as it is set. Setters look the record
 * up through Find, so they do nothing until audio is running, while Audio_Listener hands it out as
 * soon as it has been created.
 */
#include "sound/audio_listener.h"

#include <algorithm>
#include <memory>

#include "code/console.h"
#include "networking/async_event.h"
#include "sound/al.h"
#include "sound/audio_main.h"

namespace {

std::unique_ptr<AudioListener> g_Listener;

// Fetches the layer's pending error, which also clears it, so each call reports on the statement
// just before it. The format needs one %d for the code.
void Report(const char* format) {
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR) DebugConsole_Printf(format, error);
}

// The record for a listener index: only index 0 exists.
AudioListener* Find(int32_t index) {
    return index == 0 && Audio_IsRunning() ? g_Listener.get() : nullptr;
}

void Store(float* field, float a, float b, float c) {
    field[0] = a;
    field[1] = b;
    field[2] = c;
}

}  // namespace

// Without a current context nothing is sent and the stored values stay for a later call.
void AudioListener::Apply() {
    if (alcGetCurrentContext() == nullptr) return;
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    Report("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    Report("Error setting listener velocity %d\n");
    // AL_ORIENTATION takes six floats in one array, the "at" vector first and then "up".
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    Report("Error setting listener orientation %d\n");
    dirty = false;
}

void Audio_CreateListener() {
    // A second call keeps the existing record and whatever was stored in it.
    if (g_Listener != nullptr) return;
    g_Listener = std::make_unique<AudioListener>();
    Store(g_Listener->at, 0.0f, 0.0f, 1.0f);
    Store(g_Listener->up, 0.0f, 1.0f, 0.0f);
}

void Audio_DestroyListener() {
    g_Listener.reset();
}

AudioListener* Audio_Listener() {
    return g_Listener.get();
}

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z) {
    if (AudioListener* listener = Find(index)) {
        Store(listener->position, x, y, z);
        listener->dirty = true;
    }
}

void Audio_ListenerSetVelocity(int32_t index, float vx, float vy, float vz) {
    if (AudioListener* listener = Find(index)) {
        Store(listener->velocity, vx, vy, vz);
        listener->dirty = true;
    }
}

void Audio_ListenerSetOrientation(int32_t index, float atX, float atY, float atZ, float upX, float upY,
                                  float upZ) {
    if (AudioListener* listener = Find(index)) {
        Store(listener->at, atX, atY, atZ);
        Store(listener->up, upX, upY, upZ);
        listener->dirty = true;
    }
}

void Audio_SetMasterGain(int32_t index, float gain) {
    if (AudioListener* listener = Find(index)) {
        listener->gain = std::max(gain, 0.0f);
        alListenerf(AL_GAIN, listener->gain);
    }
}

float Audio_GetMasterGain(int32_t index) {
    const AudioListener* listener = Find(index);
    return listener != nullptr ? listener->gain : 0.0f;
}

int32_t Audio_ListenerGetData(int32_t index) {
    const AudioListener* listener = Audio_Listener();
    if (index != 0 || listener == nullptr) return -1;
    const int32_t map = AsyncEvent_CreateMap();
    const char* const keys[] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    const float* const groups[] = {listener->position, listener->velocity, listener->at, listener->up};
    // i / 3 picks the vector and i % 3 its component, so keys and groups must stay in the same
    // order: i = 7 gives groups[2][1], the y of "at", under "lookat_y".
    for (int i = 0; i < 12; ++i) AsyncEvent_MapAddReal(map, keys[i], groups[i / 3][i % 3]);
    return map;
}

int32_t Audio_GetListenerInfo(int32_t index) {
    if (index != 0) return -1;
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(map, "name", "default");
    AsyncEvent_MapAddReal(map, "mask", 1 << index);
    AsyncEvent_MapAddReal(map, "index", index);
    return map;
}
