// The one listener (index 0): position, velocity and orientation are stored by scripts and
// reach the layer at the next audio update; the master gain reaches it at once.
#pragma once

#include <cstdint>

struct AudioListener {
    float position[3] = {};
    float velocity[3] = {};
    float at[3] = {0.0f, 0.0f, -1.0f};
    float up[3] = {0.0f, 0.0f, 1.0f};
    float gain = 1.0f;
    bool dirty = true;

    // Sends position, velocity and orientation to the layer (errors logged).
    void Apply();
};

// Creates the record facing (0, 0, 1) with up (0, 1, 0) (start-up); deletes it (shutdown).
void Audio_CreateListener();
void Audio_DestroyListener();
// The record, null outside start-up .. shutdown.
AudioListener* Audio_Listener();

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t index, float vx, float vy, float vz);
void Audio_ListenerSetOrientation(int32_t index, float atX, float atY, float atZ, float upX, float upY,
                                  float upZ);
// Stores max(gain, 0) and sends it to the layer.
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
// A new ds_map of listener 0's position, velocity and orientation; -1 for another index.
int32_t Audio_ListenerGetData(int32_t index);
// A new ds_map {"name": "default", "mask", "index"} for listener 0; -1 otherwise.
int32_t Audio_GetListenerInfo(int32_t index);
