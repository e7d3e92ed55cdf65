// Linear-interpolation resamplers over a source's buffer queue.
#include <algorithm>
#include <bit>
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

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Each sample kind reads one sample as a float, and gathers channel c of four frames and of
// their successors (`next` bytes on) converted together.
struct Sample8 {
    static constexpr size_t kBytes = 1;
    static float Read(const uint8_t* frame, int32_t channel) {
        return (static_cast<float>(frame[channel]) - 128.0f) / 128.0f;
    }
    static void GatherPair(const uint8_t* const* frames, size_t next, int32_t c, Float4* a, Float4* b) {
        const Int4 first = {frames[0][c], frames[1][c], frames[2][c], frames[3][c]};
        const Int4 second = {frames[0][next + c], frames[1][next + c], frames[2][next + c],
                             frames[3][next + c]};
        *a = (__builtin_convertvector(first, Float4) - 128.0f) * (1.0f / 128.0f);
        *b = (__builtin_convertvector(second, Float4) - 128.0f) * (1.0f / 128.0f);
    }
};
struct Sample16 {
    static constexpr size_t kBytes = 2;
    static float Read(const uint8_t* frame, int32_t channel) {
        int16_t value;
        std::memcpy(&value, frame + channel * 2, sizeof value);
        return static_cast<float>(value) / 32768.0f;
    }
    static void GatherPair(const uint8_t* const* frames, size_t next, int32_t c, Float4* a, Float4* b) {
        Int4 first;
        Int4 second;
        if (next == 2 && std::endian::native == std::endian::little) {
            // Mono: a frame and its successor are one 32-bit word, split after the gather.
            int32_t words[4];
            for (int32_t j = 0; j < 4; ++j) std::memcpy(&words[j], frames[j], sizeof(int32_t));
            Int4 pairs;
            std::memcpy(&pairs, words, sizeof pairs);
            first = (pairs << 16) >> 16;
            second = pairs >> 16;
        } else {
            for (int32_t j = 0; j < 4; ++j) {
                int16_t value;
                std::memcpy(&value, frames[j] + c * 2, sizeof value);
                first[j] = value;
                std::memcpy(&value, frames[j] + next + c * 2, sizeof value);
                second[j] = value;
            }
        }
        *a = __builtin_convertvector(first, Float4) * (1.0f / 32768.0f);
        *b = __builtin_convertvector(second, Float4) * (1.0f / 32768.0f);
    }
};
struct SampleFloat {
    static constexpr size_t kBytes = 4;
    static float Read(const uint8_t* frame, int32_t channel) {
        float value;
        std::memcpy(&value, frame + channel * 4, sizeof value);
        return value;
    }
    static void GatherPair(const uint8_t* const* frames, size_t next, int32_t c, Float4* a, Float4* b) {
        for (int32_t j = 0; j < 4; ++j) {
            (*a)[j] = Read(frames[j], c);
            (*b)[j] = Read(frames[j] + next, c);
        }
    }
};

// Interpolates `count` frames from (frame, fraction) on, where every frame read and its
// successor lie inside the data: the inner loop of the resamplers.
template <class Sample, int32_t Channels>
void Interpolate(float* out, const ALbuffer* buffer, uint32_t frame, uint32_t fraction, uint32_t step,
                 int32_t count) {
    constexpr size_t kFrameSize = Sample::kBytes * Channels;
    const uint8_t* base = buffer->data + static_cast<size_t>(frame) * kFrameSize;
    uint64_t position = fraction;
    int32_t k = 0;
    // Four frames at a time: the samples are gathered one by one, the arithmetic is done
    // on all four together. The low 32 bits of the positions carry the fractions.
    const uint32_t low = static_cast<uint32_t>(position);
    const uint32_t step32 = step;
    Int4 fractionLanes = {static_cast<int32_t>(low), static_cast<int32_t>(low + step32),
                          static_cast<int32_t>(low + 2 * step32), static_cast<int32_t>(low + 3 * step32)};
    for (; k + 4 <= count; k += 4) {
        const uint8_t* frames[4];
        for (int32_t j = 0; j < 4; ++j) {
            const uint64_t at = position + static_cast<uint64_t>(j) * step;
            frames[j] = base + static_cast<size_t>(at >> kFractionBits) * kFrameSize;
        }
        const Float4 u =
            __builtin_convertvector(fractionLanes & static_cast<int32_t>(kFractionMask), Float4) *
            (1.0f / static_cast<float>(kFractionOne));
        fractionLanes += static_cast<int32_t>(4 * step32);
        for (int32_t c = 0; c < Channels; ++c) {
            Float4 a;
            Float4 b;
            Sample::GatherPair(frames, kFrameSize, c, &a, &b);
            const Float4 mixed = a + u * (b - a);
            if constexpr (Channels == 1) {
                std::memcpy(out + k, &mixed, sizeof mixed);
            } else {
                for (int32_t j = 0; j < 4; ++j) out[(k + j) * Channels + c] = mixed[j];
            }
        }
        position += 4 * static_cast<uint64_t>(step);
    }
    for (; k < count; ++k) {
        const uint8_t* current = base + static_cast<size_t>(position >> kFractionBits) * kFrameSize;
        const float u =
            static_cast<float>(position & kFractionMask) * (1.0f / static_cast<float>(kFractionOne));
        for (int32_t c = 0; c < Channels; ++c) {
            const float a = Sample::Read(current, c);
            out[k * Channels + c] = a + u * (Sample::Read(current + kFrameSize, c) - a);
        }
        position += step;
    }
}

// How many output frames from the cursor read only frames whose successor is the next frame
// of the same buffer (no loop point, buffer end or queue in between), at most `wanted`.
int32_t PlainRun(const Cursor& cursor, uint32_t step, bool looping, int32_t wanted) {
    const ALbuffer* buffer = cursor.buffer;
    const bool loops = looping && buffer->loopStart < buffer->loopEnd && cursor.frame < buffer->loopEnd;
    const uint32_t limit = loops ? buffer->loopEnd : buffer->frameCount;
    if (cursor.frame + 1 >= limit) return 0;
    if (step == 0) return wanted;
    const uint64_t room =
        (static_cast<uint64_t>(limit - 1 - cursor.frame) << kFractionBits) - cursor.fraction;
    return static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(wanted), (room + step - 1) / step));
}

template <class Sample, int32_t Channels>
int32_t Resample(float* out, int32_t n, const ALbuffer* buffer, const ALsource* source,
                 const ALCdevice_struct* device) {
    if (buffer->data == nullptr || source->samplePosition >= buffer->frameCount) return 0;
    const uint32_t step = Mixer_Step(source, buffer, device);
    const bool looping = source->looping;
    Cursor cursor{buffer, source->samplePosition, source->fraction, buffer, 0};
    FindPartner(&cursor, looping);
    int32_t i = 0;
    while (i < n) {
        // Runs away from loop points and buffer ends take the plain loop, all but their last
        // step; that step, and every frame near an edge, goes through the full rules.
        const int32_t run = PlainRun(cursor, step, looping, n - i);
        if (run > 1) {
            Interpolate<Sample, Channels>(out + i * Channels, cursor.buffer, cursor.frame, cursor.fraction,
                                          step, run - 1);
            const uint64_t moved =
                static_cast<uint64_t>(cursor.fraction) + static_cast<uint64_t>(run - 1) * step;
            cursor.frame += static_cast<uint32_t>(moved >> kFractionBits);
            cursor.fraction = static_cast<uint32_t>(moved & kFractionMask);
            FindPartner(&cursor, looping);
            i += run - 1;
        }
        const float u = static_cast<float>(cursor.fraction) / static_cast<float>(kFractionOne);
        const uint8_t* current =
            cursor.buffer->data + static_cast<size_t>(cursor.frame) * cursor.buffer->frameSize;
        const uint8_t* partner = cursor.partnerBuffer->data +
                                 static_cast<size_t>(cursor.partnerFrame) * cursor.partnerBuffer->frameSize;
        for (int32_t c = 0; c < Channels; ++c) {
            const float a = Sample::Read(current, c);
            out[i * Channels + c] = a + u * (Sample::Read(partner, c) - a);
        }
        // The frame just written is the data's last: it counts, so no sound loses its end.
        if (Step(&cursor, step, looping)) return i + 1;
        ++i;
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
