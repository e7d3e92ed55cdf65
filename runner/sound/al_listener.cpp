// The listener and the context's settings.
#include "sound/al.h"

namespace {

// Shared by alListenerf and alListenerfv so that both refuse a negative gain alike and keep the
// old one. Zero is accepted, and there is no upper limit.
void SetGain(ALCcontext* context, float value) {
    if (value < 0.0f) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    context->listenerGain = value;
}

void Copy3(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace

void alListenerf(int32_t parameter, float value) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    if (parameter == AL_GAIN) {
        SetGain(context, value);
    } else {
        AL_SetError(AL_INVALID_ENUM);
    }
}

void alListener3f(int32_t parameter, float x, float y, float z) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    // Null marks a parameter that is not a three-float vector of the listener. Orientation lands
    // there too, as it needs six floats and goes through alListenerfv.
    float* vector = parameter == AL_POSITION   ? context->listenerPosition
                    : parameter == AL_VELOCITY ? context->listenerVelocity
                                               : nullptr;
    if (vector == nullptr) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alListenerfv(int32_t parameter, const float* values) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    // The parameter decides how many floats are read from `values`: one for gain, three for
    // position or velocity, six for orientation.
    switch (parameter) {
        case AL_POSITION:
            Copy3(context->listenerPosition, values);
            break;
        case AL_VELOCITY:
            Copy3(context->listenerVelocity, values);
            break;
        case AL_GAIN:
            SetGain(context, values[0]);
            break;
        case AL_ORIENTATION:
            // The first three floats are the forward vector and the next three the up vector: {0,
            // 0, -1, 0, 1, 0} restores the defaults.
            Copy3(context->listenerAt, values);
            Copy3(context->listenerUp, values + 3);
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
            break;
    }
}

void alDistanceModel(int32_t model) {
    // Without a context (the audio layer did not start) there is nothing to set.
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    // The models run without a gap from 0xD001 to 0xD008, so a range test covers them, while
    // AL_NONE is 0 and needs its own test. A new model has to extend this range.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_FADED)) {
        context->distanceModel = model;
    } else {
        AL_SetError(AL_INVALID_VALUE);
    }
}

void alContextSetListenerMask(uint32_t mask) {
    // alSourcePlay copies this mask into the source it starts, so sources already playing keep the
    // mask they have.
    if (ALCcontext* context = alcGetCurrentContext()) context->defaultListenerMask.store(mask);
}
