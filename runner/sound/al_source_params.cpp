// Source parameters: the setters with their checks and the getters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sound/al.h"

namespace {

// A frame index from a non-negative count, capped at `limit` (no overflow for huge values).
uint32_t FramesCapped(double frames, uint32_t limit) {
    // The negated test is also true for NaN, so NaN yields the limit and the cast below only sees
    // values under it.
    if (!(frames < static_cast<double>(limit))) return limit;
    // A negative double cannot be cast to an unsigned type with a defined result, so it becomes 0
    // first; a fraction is dropped, 2.9 giving 2.
    return frames <= 0.0 ? 0u : static_cast<uint32_t>(frames);
}

// Truncation toward zero that saturates instead of overflowing (the largest float included).
int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // As a float this literal rounds up to 2147483648, so the largest value that reaches the cast
    // is 2147483520, which fits.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// NaN and negative values fail for every parameter, known or not. An unknown parameter with an
// acceptable value passes, which leaves alSourcef to report it as AL_INVALID_ENUM.
bool ValidFloat(int32_t parameter, float value) {
    if (std::isnan(value) || value < 0.0f) return false;
    switch (parameter) {
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
            return value <= 360.0f;
        case AL_MIN_GAIN:
        case AL_MAX_GAIN:
        case AL_CONE_OUTER_GAIN:
        case AL_DOPPLER_FACTOR:
            return value <= 1.0f;
        // Only the lower bound applies here, so even infinity passes; for an offset FramesCapped
        // then turns it into the buffer's frame count.
        default:
            return true;
    }
}

// The source's float field of a parameter, null for parameters without one.
float* FloatField(ALsource* source, int32_t parameter) {
    switch (parameter) {
        case AL_CONE_INNER_ANGLE:
            return &source->coneInnerAngle;
        case AL_CONE_OUTER_ANGLE:
            return &source->coneOuterAngle;
        case AL_MIN_GAIN:
            return &source->minGain;
        case AL_MAX_GAIN:
            return &source->maxGain;
        case AL_CONE_OUTER_GAIN:
            return &source->coneOuterGain;
        case AL_REFERENCE_DISTANCE:
            return &source->referenceDistance;
        case AL_ROLLOFF_FACTOR:
            return &source->rolloffFactor;
        case AL_MAX_DISTANCE:
            return &source->maxDistance;
        case AL_DOPPLER_FACTOR:
            return &source->dopplerFactor;
        // Only the setter gets here: alGetSourcef answers AL_GAIN from appliedGain before it tries
        // this lookup.
        case AL_GAIN:
            return &source->gain;
        default:
            return nullptr;
    }
}

// Positions are frame indexes into the current buffer, from 0 up to and including its frame count,
// so without a buffer nothing is stored. AL_BYTE_OFFSET matches neither branch and leaves the
// position as it is.
void SetOffset(ALsource* source, int32_t parameter, float value) {
    const ALbuffer* buffer = source->currentBuffer;
    if (buffer == nullptr) return;
    if (parameter == AL_SEC_OFFSET) {
        // At 44,100 Hz, 1.5 seconds becomes frame 66,150. The product is formed in double because
        // a float cannot hold every whole frame above 16,777,216.
        source->samplePosition = FramesCapped(
            static_cast<double>(value) * static_cast<double>(buffer->frequency), buffer->frameCount);
    } else if (parameter == AL_SAMPLE_OFFSET) {
        source->samplePosition = FramesCapped(std::trunc(static_cast<double>(value)), buffer->frameCount);
    }
}

float* Vector(ALsource* source, int32_t parameter) {
    switch (parameter) {
        case AL_POSITION:
            return source->position;
        case AL_DIRECTION:
            return source->direction;
        case AL_VELOCITY:
            return source->velocity;
        default:
            return nullptr;
    }
}

// Swaps the buffer only on a stopped or initial source; a playing or paused one keeps its buffer
// and position and an error is set. The caller holds the context mutex.
void SetBuffer(ALCcontext* context, ALsource* source, int32_t value) {
    if (source->state != AL_STOPPED && source->state != AL_INITIAL) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    // Rewound before the swap, so a position from the old buffer never carries over into a shorter
    // new one.
    source->samplePosition = 0;
    if (value == 0) {
        source->currentBuffer = nullptr;
        source->buffersProcessed = 0;
        return;
    }
    // An id that finds no buffer leaves the source in the same state as value 0. When one is
    // found, buffersProcessed keeps its count.
    source->currentBuffer = Context_FindBuffer(context, static_cast<uint32_t>(value));
    if (source->currentBuffer == nullptr) source->buffersProcessed = 0;
}

// Loop points live in the buffer, so every source using it shares them. For a buffer with frames,
// both branches clamp against the other point to keep loopStart below loopEnd and loopEnd within
// the frame count.
void SetLoopPoint(ALbuffer* buffer, int32_t parameter, double seconds) {
    const uint32_t n = buffer->frameCount;
    const double frames = static_cast<double>(buffer->frequency) * seconds;
    // Negative times become 0, and NaN becomes the largest index, which the clamps below bring
    // back into the buffer.
    const uint32_t a = FramesCapped(std::trunc(frames), std::numeric_limits<uint32_t>::max());
    if (parameter == AL_BUFFER_LOOP_END) {
        // An end under one frame means the buffer's end: 0.00001 seconds at 48,000 Hz is 0.48
        // frames, so 0, so n.
        const uint32_t end = a == 0 ? n : a;
        // The end stays at least one frame past the start. With loopStart 24,000 in a 96,000-frame
        // buffer, an end asked for at 12,000 becomes 24,001. The sum is 64-bit so that adding 1
        // cannot wrap.
        const uint32_t floor = std::min<uint64_t>(n, static_cast<uint64_t>(buffer->loopStart) + 1);
        buffer->loopEnd = std::min(n, std::max(end, floor));
    } else {
        // A loopEnd of 0 stands for the whole buffer. With 96,000 frames and no end set, a start
        // asked for at 144,000 becomes 95,999.
        const uint32_t e = buffer->loopEnd != 0 ? buffer->loopEnd : n;
        // Without the check, an empty buffer's e of 0 would wrap around to a huge limit.
        const uint32_t limit = e < 2 ? 0 : e - 1;
        buffer->loopStart = std::min(limit, a);
    }
}

// Checks shared by the getters: the context mutex is held; null for a failed check.
ALsource* GetterSource(ALCcontext* context, uint32_t id, const void* out) {
    // Tested before the lookup, so a null pointer reports AL_INVALID_VALUE even when the id is
    // unknown too.
    if (out == nullptr) {
        AL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    ALsource* source = Context_FindSource(context, id);
    if (source == nullptr) AL_SetError(AL_INVALID_NAME);
    return source;
}

// The offset getters use this to report 0 for initial and stopped sources, whatever samplePosition
// still holds.
bool PlayingOrPaused(const ALsource* source) {
    return source->state == AL_PLAYING || source->state == AL_PAUSED;
}

}  // namespace

void alSourcef(uint32_t id, int32_t parameter, float value) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALsource* source = Context_FindSource(context, id);
    if (source == nullptr) return;
    // The value is judged before the parameter, so an unknown parameter with -1 reports
    // AL_INVALID_VALUE, not AL_INVALID_ENUM.
    if (!ValidFloat(parameter, value)) {
        AL_SetError(AL_INVALID_VALUE);
    } else if (parameter == AL_PITCH) {
        // A pitch of 0 passes the check and is raised to 0.001, so the stored pitch stays above
        // zero.
        source->pitch = std::max(value, 0.001f);
    } else if (parameter == AL_SEC_OFFSET || parameter == AL_SAMPLE_OFFSET || parameter == AL_BYTE_OFFSET) {
        SetOffset(source, parameter, value);
    } else if (float* field = FloatField(source, parameter)) {
        *field = value;
    } else {
        AL_SetError(AL_INVALID_ENUM);
    }
}

void alSource3f(uint32_t id, int32_t parameter, float x, float y, float z) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALsource* source = Context_FindSource(context, id);
    if (source == nullptr) return;
    float* vector = Vector(source, parameter);
    if (vector == nullptr) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    // Components are stored as given; negative ones are ordinary here, so ValidFloat is not
    // applied.
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alSourcei(uint32_t id, int32_t parameter, int32_t value) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALsource* source = Context_FindSource(context, id);
    if (source == nullptr) return;
    switch (parameter) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // These two flags accept exactly 0 or 1 and keep their old value otherwise, while
            // AL_SOURCE_UNSPATIALISED below takes any non-zero value as true.
            if (value != 0 && value != 1) {
                AL_SetError(AL_INVALID_VALUE);
            } else {
                (parameter == AL_LOOPING ? source->looping : source->relative) = value == 1;
            }
            break;
        case AL_BUFFER:
            SetBuffer(context, source, value);
            break;
        case AL_DISTANCE_MODEL:
            source->distanceModel = value;
            break;
        case AL_SOURCE_UNSPATIALISED:
            source->unspatialised = value != 0;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
            break;
    }
}

// Seconds come as a double because from 256 seconds on, neighbouring floats lie further apart than
// one frame at 48,000 Hz. A wrong parameter is reported even without a buffer; a valid one then
// does nothing.
void alSourced(uint32_t id, int32_t parameter, double seconds) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    ALsource* source = Context_FindSource(context, id);
    if (source == nullptr) return;
    if (parameter != AL_BUFFER_LOOP_START && parameter != AL_BUFFER_LOOP_END) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    if (source->currentBuffer != nullptr) SetLoopPoint(source->currentBuffer, parameter, seconds);
}

// Takes no lock itself; both getters below call it with the context mutex held. Frame 24,000 at
// 48,000 Hz gives 0.5, and the frequency test keeps the division from a zero divisor.
float alGetSourceSecOffset(const ALsource* source) {
    const ALbuffer* buffer = source->currentBuffer;
    if (!PlayingOrPaused(source) || buffer == nullptr || buffer->frequency <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(source->samplePosition) /
                              static_cast<double>(buffer->frequency));
}

void alGetSourcef(uint32_t id, int32_t parameter, float* out) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALsource* source = GetterSource(context, id, out);
    if (source == nullptr) return;
    switch (parameter) {
        case AL_PITCH:
            *out = source->pitch;
            break;
        // Reads appliedGain, whereas alSourcef writes the separate gain field.
        case AL_GAIN:
            *out = source->appliedGain;
            break;
        case AL_SEC_OFFSET:
            *out = alGetSourceSecOffset(source);
            break;
        case AL_SAMPLE_OFFSET:
            *out = PlayingOrPaused(source) ? static_cast<float>(source->samplePosition) : 0.0f;
            break;
        case AL_BYTE_OFFSET:
            *out = 0.0f;
            break;
        default:
            // Covers the remaining float fields; for an unknown parameter the caller's variable is
            // left untouched.
            if (const float* field = FloatField(source, parameter)) {
                *out = *field;
            } else {
                AL_SetError(AL_INVALID_ENUM);
            }
            break;
    }
}

void alGetSourcei(uint32_t id, int32_t parameter, int32_t* out) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALsource* source = GetterSource(context, id, out);
    if (source == nullptr) return;
    switch (parameter) {
        case AL_SOURCE_RELATIVE:
            *out = source->relative ? 1 : 0;
            break;
        case AL_LOOPING:
            *out = source->looping ? 1 : 0;
            break;
        // Tells whether a buffer is attached, as 1 or 0, not the id that alSourcei was given.
        case AL_BUFFER:
            *out = source->currentBuffer != nullptr ? 1 : 0;
            break;
        case AL_SOURCE_STATE:
            *out = source->state;
            break;
        case AL_BUFFERS_QUEUED:
            *out = source->buffersQueued;
            break;
        case AL_BUFFERS_PROCESSED:
            *out = source->buffersProcessed;
            break;
        case AL_SOURCE_TYPE:
            *out = source->sourceType;
            break;
        case AL_DISTANCE_MODEL:
            *out = source->distanceModel;
            break;
        // Each parameter in this group must have a case in FloatField, since its result is
        // dereferenced without a null test.
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        case AL_DOPPLER_FACTOR:
            *out = TruncateToInt(*FloatField(source, parameter));
            break;
        // Whole seconds only: an offset of 1.9 reads as 1.
        case AL_SEC_OFFSET:
            *out = TruncateToInt(alGetSourceSecOffset(source));
            break;
        case AL_SAMPLE_OFFSET:
            *out = PlayingOrPaused(source) ? static_cast<int32_t>(source->samplePosition) : 0;
            break;
        case AL_BYTE_OFFSET:
            *out = 0;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
            break;
    }
}
