// Linear-interpolation resamplers over a source's buffer queue.
#include <cmath>
#include <cstring>

#include "sound/alc_device.h"
#include "sound/mixer.h"

namespace {

// A read position walking the buffer queue, with the frame to interpolate towards.
struct Cursor {
    const ALbuffer* buffer;
    uint32_t frame;
    uint32_t fraction;
    const ALbuffer* partnerBuffer;
    uint32_t partnerFrame;
};

void FindPartner(Cursor* cursor, bool looping) {
    const ALbuffer* buffer = cursor->buffer;
    const uint32_t next = cursor->frame + 1;
    cursor->partnerBuffer = buffer;
    if (looping && next == buffer->loopEnd && buffer->loopStart < buffer->loopEnd) {
        cursor->partnerFrame = buffer->loopStart;
    } else if (next >= buffer->frameCount) {
        // The first frame of the next queued buffer, or the current frame at the very end.
        const ALbuffer* following = buffer->queueNext;
        if (following != nullptr && following->frameCount > 0 && following->data != nullptr) {
            cursor->partnerBuffer = following;
            cursor->partnerFrame = 0;
        } else {
            cursor->partnerFrame = cursor->frame;
        }
    } else {
        cursor->partnerFrame = next;
    }
}

// One output frame further; true at the end of the last buffer.
bool Step(Cursor* cursor, uint32_t step, bool looping) {
    const uint64_t fraction = static_cast<uint64_t>(cursor->fraction) + step;
    const uint64_t previous = cursor->frame;
    uint64_t offset = previous + (fraction >> kFractionBits);
    cursor->fraction = static_cast<uint32_t>(fraction & kFractionMask);
    const ALbuffer* buffer = cursor->buffer;
    if (looping && buffer->loopStart < buffer->loopEnd && previous < buffer->loopEnd &&
        buffer->loopEnd <= offset) {
        offset = (offset - buffer->loopEnd) % (buffer->loopEnd - buffer->loopStart) + buffer->loopStart;
    } else {
        // Past the end: on into the queue (a step may pass several short buffers).
        while (offset >= buffer->frameCount) {
            offset -= buffer->frameCount;
            buffer = buffer->queueNext;
            if (buffer == nullptr || buffer->data == nullptr) return true;
        }
    }
    cursor->buffer = buffer;
    cursor->frame = static_cast<uint32_t>(offset);
    FindPartner(cursor, looping);
    return false;
}

struct Sample8 {
    static float Read(const uint8_t* frame, int32_t channel) {
        return (static_cast<float>(frame[channel]) - 128.0f) / 128.0f;
    }
};
struct Sample16 {
    static float Read(const uint8_t* frame, int32_t channel) {
        int16_t value;
        std::memcpy(&value, frame + channel * 2, sizeof value);
        return static_cast<float>(value) / 32768.0f;
    }
};
struct SampleFloat {
    static float Read(const uint8_t* frame, int32_t channel) {
        float value;
        std::memcpy(&value, frame + channel * 4, sizeof value);
        return value;
    }
};

template <class Sample, int32_t Channels>
int32_t Resample(float* out, int32_t n, const ALbuffer* buffer, const ALsource* source,
                 const ALCdevice_struct* device) {
    if (buffer->data == nullptr || source->samplePosition >= buffer->frameCount) return 0;
    const uint32_t step = Mixer_Step(source, buffer, device);
    Cursor cursor{buffer, source->samplePosition, source->fraction, buffer, 0};
    FindPartner(&cursor, source->looping);
    for (int32_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(cursor.fraction) / static_cast<float>(kFractionOne);
        const uint8_t* current =
            cursor.buffer->data + static_cast<size_t>(cursor.frame) * cursor.buffer->frameSize;
        const uint8_t* partner = cursor.partnerBuffer->data +
                                 static_cast<size_t>(cursor.partnerFrame) * cursor.partnerBuffer->frameSize;
        for (int32_t c = 0; c < Channels; ++c) {
            out[i * Channels + c] = (1.0f - u) * Sample::Read(current, c) + u * Sample::Read(partner, c);
        }
        // The frame just written is the data's last: it counts, so no sound loses its end.
        if (Step(&cursor, step, source->looping)) return i + 1;
    }
    return n;
}

}  // namespace

uint32_t Mixer_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device) {
    const float step = source->pitchFactor * source->pitch * static_cast<float>(buffer->frequency) /
                       static_cast<float>(device->frequency) * static_cast<float>(kFractionOne);
    // A negative, NaN or enormous step (bad rates or pitch) is kept within what the position
    // arithmetic holds.
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483647.0f) return 2147483647u;
    return static_cast<uint32_t>(step);
}

int32_t Mixer_ResampleMono8(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                            const ALCdevice_struct* d) {
    return Resample<Sample8, 1>(o, n, b, s, d);
}
int32_t Mixer_ResampleMono16(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                             const ALCdevice_struct* d) {
    return Resample<Sample16, 1>(o, n, b, s, d);
}
int32_t Mixer_ResampleMonoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                                const ALCdevice_struct* d) {
    return Resample<SampleFloat, 1>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo8(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                              const ALCdevice_struct* d) {
    return Resample<Sample8, 2>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo16(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                               const ALCdevice_struct* d) {
    return Resample<Sample16, 2>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                                  const ALCdevice_struct* d) {
    return Resample<SampleFloat, 2>(o, n, b, s, d);
}

Mixer_Resampler Mixer_FindResampler(int32_t channels, int32_t bytesPerSample) {
    // Indexed channels x 5 + bytes, as the table of (channels, bytes) pairs.
    static constexpr Mixer_Resampler kTable[15] = {
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        Mixer_ResampleMono8,
        Mixer_ResampleMono16,
        nullptr,
        Mixer_ResampleMonoFloat,
        nullptr,
        Mixer_ResampleStereo8,
        Mixer_ResampleStereo16,
        nullptr,
        Mixer_ResampleStereoFloat,
    };
    const int32_t index = channels * 5 + bytesPerSample;
    if (channels < 0 || bytesPerSample < 0 || bytesPerSample > 4 || index >= 15) return nullptr;
    return kTable[index];
}
