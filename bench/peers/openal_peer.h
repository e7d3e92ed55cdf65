// OpenAL Soft rendering through its loopback device: the side-by-side reference of the mixer
// benchmark. Kept in its own source because OpenAL's headers declare the same call names as
// the runner's audio layer.
#pragma once

#include <cstdint>
#include <string>

struct OpenAlPeer;

struct OpenAlPeerSetup {
    int voices = 0;
    const int16_t* samples = nullptr;  // mono 16-bit, shared by every voice
    int frames = 0;
    int sourceRate = 0;
    int outputRate = 0;                       // stereo float output
    void (*position)(int voice, float* xyz);  // where each voice stands
};

// A loopback device rendering stereo float, no HRTF, linear resampling, with the voices
// playing and looping. Null with *error when OpenAL Soft cannot set it up.
OpenAlPeer* OpenAlPeer_Create(const OpenAlPeerSetup& setup, std::string* error);
// Renders `frames` frames into out (2 x frames floats).
void OpenAlPeer_Render(OpenAlPeer* peer, float* out, int frames);
void OpenAlPeer_Destroy(OpenAlPeer* peer);
