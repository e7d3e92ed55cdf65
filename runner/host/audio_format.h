// The sample layout of a host audio stream, as the host audio layer opens it.
#pragma once

#include <cstdint>

enum class HostAudioSample : int32_t {
    U8,   // unsigned 8-bit, silence at 128
    S16,  // signed 16-bit, native byte order
    F32,  // 32-bit float, native byte order
};

struct HostAudioFormat {
    int32_t frequency = 0;  // frames per second
    int32_t channels = 0;   // interleaved samples per frame
    HostAudioSample sample = HostAudioSample::F32;
    int32_t blockFrames = 0;  // frames per callback the stream is asked for (0: the host's choice)
};

// Bytes of one sample of the layout.
int32_t HostAudio_SampleBytes(HostAudioSample sample);
