// RIFF/WAVE images to layer buffers. The image is untrusted: every chunk must fit inside
// it, the format must be PCM with 1 or 2 channels of 8 or 16 bits at a non-zero rate, and a
// chunk of odd size is followed by a pad byte. The samples are referenced, not copied, so
// the image must outlive the buffer.
#pragma once

#include <cstdint>

struct WavInfo {
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    const uint8_t* data = nullptr;  // the first "data" chunk's body
    uint32_t dataSize = 0;
};

// Walks the image up to its first "data" chunk after a "fmt " chunk; false (with the reason
// in *error when given) for anything else.
bool WAV_Parse(const uint8_t* image, uint64_t size, WavInfo* info, const char** error = nullptr);
// A buffer over the image's samples, or 0 after a line on the output console naming the
// sound and why its image was refused.
uint32_t WAV_Load(const uint8_t* image, uint64_t size, const char* name);
// A buffer over 8- or 16-bit mono or stereo PCM, or 0 (the buffer is deleted on failure).
uint32_t Audio_CreateALBuffer(const void* data, int32_t bytes, int32_t channels, int32_t bitsPerSample,
                              float sampleRate);
