// Distance attenuation, cone, gain limits, Doppler shift and panning of one source.
#include "sound/spatial.h"

#include <algorithm>
#include <cmath>

#include "sound/alc_device.h"

namespace {

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out must not be a or b, because its first elements are written while the inputs are still being
// read.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A world vector expressed along the listener's right (N), up and back (-at) axes.
void ToListener(const float* v, const float* n, const float* up, const float* at, float* out) {
    // The axes are expected to have unit length. Since at is negated, a source 5 units straight
    // ahead gets z = -5.
    out[0] = Dot(n, v);
    out[1] = Dot(up, v);
    out[2] = -Dot(at, v);
}

// Listener-space position, direction and velocity of the source and the listener velocity.
struct ListenerSpace {
    float position[3];
    float direction[3];
    float velocity[3];
    // Stays zero for a relative source, so the listener's own motion adds no Doppler shift to it.
    float listenerVelocity[3];
};

// A relative source already holds listener-space values and is copied as it is. Otherwise the
// listener's orientation supplies the axes.
ListenerSpace ToListenerSpace(const ALsource* source, const ALCcontext* context) {
    ListenerSpace space{};
    if (source->relative) {
        std::copy(source->position, source->position + 3, space.position);
        std::copy(source->direction, source->direction + 3, space.direction);
        std::copy(source->velocity, source->velocity + 3, space.velocity);
        return space;
    }
    float at[3] = {context->listenerAt[0], context->listenerAt[1], context->listenerAt[2]};
    float up[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
    Vec3_Normalise(at);
    Vec3_Normalise(up);
    float n[3];
    // With at = (0, 0, -1) and up = (0, 1, 0) this gives (1, 0, 0), the listener's right.
    Cross(at, up, n);
    Vec3_Normalise(n);
    const float d[3] = {source->position[0] - context->listenerPosition[0],
                        source->position[1] - context->listenerPosition[1],
                        source->position[2] - context->listenerPosition[2]};
    // Only the position has the listener's position taken off; directions and velocities are just
    // rotated.
    ToListener(d, n, up, at, space.position);
    ToListener(source->direction, n, up, at, space.direction);
    ToListener(source->velocity, n, up, at, space.velocity);
    ToListener(context->listenerVelocity, n, up, at, space.listenerVelocity);
    return space;
}

// Measures the angle between the way the source faces and the line to the listener. Both vectors
// must be normalised beforehand.
float ConeGain(const ALsource* source, const float* toListener, const float* direction) {
    // Rounding can push the product slightly past 1, where acos would give NaN.
    const float cosine = std::clamp(Dot(toListener, direction), -1.0f, 1.0f);
    const float angle = std::acos(cosine) * 180.0f / 3.1415927f;
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    if (angle >= inner && angle <= outer) {
        // Equal angles leave no range to blend over, and the division below would be by zero.
        if (outer == inner) return 1.0f;
        // With inner 30, outer 90 and an outer gain of 0, an angle of 60 gives 0.5.
        return 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    if (angle > outer) return source->coneOuterGain;
    return 1.0f;
}

// Holds a speed one unit inside the limit: with maxV 343, 400 becomes 342. At the limit itself the
// Doppler denominator would be zero.
float PullBack(float v, float maxV) {
    if (v >= maxV) return maxV - 1.0f;
    if (v <= -maxV) return 1.0f - maxV;
    return v;
}

// Speeds are measured along the line from source to listener, so an approaching source shrinks the
// denominator and raises the pitch: 343 / (343 - 34.3) is about 1.11.
float DopplerFactor(const ALsource* source, const ALCcontext* context, const float* toListener,
                    const ListenerSpace& space) {
    const float df = source->dopplerFactor * context->dopplerFactor;
    // No Doppler effect is wanted, and maxV below would divide by zero.
    if (df == 0.0f) return 1.0f;
    const float ss = context->speedOfSound * context->dopplerVelocity;
    const float maxV = ss / df;
    const float vss = PullBack(Dot(toListener, space.velocity), maxV);
    const float vls = PullBack(Dot(toListener, space.listenerVelocity), maxV);
    return (ss - df * vls) / (ss - df * vss);
}

}  // namespace

// Returns the reciprocal of the old length, not the length: (3, 4, 0) becomes (0.6, 0.8, 0) and
// gives 0.2. A zero vector is left as it is and gives 0.
float Vec3_Normalise(float* vector) {
    const float length = std::sqrt(Dot(vector, vector));
    if (length == 0.0f) return 0.0f;
    const float reciprocal = 1.0f / length;
    vector[0] *= reciprocal;
    vector[1] *= reciprocal;
    vector[2] *= reciprocal;
    return reciprocal;
}

// Parameters that would make a formula meaningless, and unknown models, give 1, meaning no
// attenuation.
float Spatial_Attenuation(int32_t model, float distance, float reference, float maximum, float rolloff) {
    double d = distance;
    const double ref = reference;
    const double max = maximum;
    const bool clamped = model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
                         model == AL_EXPONENT_DISTANCE_CLAMPED;
    if (clamped) {
        if (reference > maximum) return 1.0f;
        d = std::min(std::max(d, ref), max);
        model -= 1;  // each clamped model follows its unclamped one
    }
    const bool faded = model == AL_INVERSE_DISTANCE_FADED || model == AL_EXPONENT_DISTANCE_FADED;
    if (faded) {
        // Also guarantees that max - ref, the divisor of the fade, is above zero.
        if (!(reference < maximum && reference > 0.0f)) return 1.0f;
        d = std::min(std::max(d, ref), max);
    }
    const float df = static_cast<float>(d);
    switch (model) {
        case AL_INVERSE_DISTANCE: {
            if (!(reference > 0.0f)) return 1.0f;
            // Reference 100, rolloff 1 and distance 200 give v = 200 and a gain of 0.5.
            const float v = (df - reference) * rolloff + reference;
            return v > 0.0f ? reference / v : 1.0f;
        }
        case AL_LINEAR_DISTANCE:
            if (maximum == reference) return 1.0f;
            return 1.0f - (std::min(df, maximum) - reference) * rolloff / (maximum - reference);
        case AL_EXPONENT_DISTANCE:
            if (!(d > 0.0 && reference > 0.0f)) return 1.0f;
            // Reference 100, distance 200 and rolloff 2 give 2 to the power -2, or 0.25.
            return static_cast<float>(std::pow(d / ref, -static_cast<double>(rolloff)));
        case AL_INVERSE_DISTANCE_FADED: {
            const float v = (df - reference) * rolloff + reference;
            if (!(v > 0.0f)) return 1.0f;
            // The fade is 1 at the reference distance and reaches 0 at the maximum, so the sound
            // ends in silence there instead of at a residual level.
            const double fade = std::pow((max - d) / (max - ref), d / max);
            return static_cast<float>(static_cast<double>(reference / v) * fade);
        }
        case AL_EXPONENT_DISTANCE_FADED:
            return static_cast<float>(std::pow((max - d) / (max - ref), d / max) *
                                      std::pow(d / ref, -static_cast<double>(rolloff)));
        default:
            return 1.0f;
    }
}

// Maps a direction to one of 512 steps around the circle without trigonometry. (1, 0) gives 0, (0,
// 1) gives 128, (-1, 0) gives 256 and (0, -1) gives 384; a zero vector gives 0.
int32_t Panning_LUTIndex(float re, float im) {
    const float s = std::fabs(re) + std::fabs(im);
    int32_t p = s == 0.0f ? 0 : static_cast<int32_t>(128.0f * std::fabs(im) / s + 0.5f);
    if (re < 0.0f) p = 256 - p;
    if (im < 0.0f) p = 512 - p;
    // A tiny negative im with positive re rounds to 512, which has to wrap to 0 to stay in the
    // table.
    return p % 512;
}

void Mixer_MixSource(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                     float gain, SourceGains* result, bool pan) {
    ListenerSpace space = ToListenerSpace(source, context);
    const float* x = space.position;
    float toListener[3] = {-x[0], -x[1], -x[2]};
    Vec3_Normalise(toListener);
    float direction[3] = {space.direction[0], space.direction[1], space.direction[2]};
    Vec3_Normalise(direction);
    const double distance = std::sqrt(static_cast<double>(x[0]) * x[0] + static_cast<double>(x[1]) * x[1] +
                                      static_cast<double>(x[2]) * x[2]);
    float attenuation =
        Spatial_Attenuation(source->distanceModel, static_cast<float>(distance), source->referenceDistance,
                            source->maxDistance, source->rolloffFactor);
    attenuation *= gain;
    const float cone = ConeGain(source, toListener, direction);
    // The minimum wins when it is above the maximum.
    const float dry =
        std::max(std::min(cone * attenuation, source->maxGain), source->minGain) * context->listenerGain;

    // Clears the whole array, so channels beyond the device's output count stay silent.
    std::fill(result->gains, result->gains + kMaxOutputChannels, 0.0f);
    const int32_t outputs = std::min(device->outputChannels, kMaxOutputChannels);
    // Skips Doppler and panning, but dry already includes distance, cone and gain limits.
    if (source->unspatialised) {
        result->pitchFactor = 1.0f;
        std::fill(result->gains, result->gains + outputs, dry);
        return;
    }
    result->pitchFactor = DopplerFactor(source, context, toListener, space);

    // Inside the reference distance the divisor stops shrinking, so px and pz fall towards 0 and
    // the sound loses its direction gradually: at half that distance, level with the listener,
    // dirGain is 0.5.
    const float r = std::max(static_cast<float>(distance), source->referenceDistance);
    float px = x[0];
    float pz = x[2];
    if (r > 0.0f) {
        px /= r;
        pz /= r;
    }
    // Ahead is -z, so a source in front has index 0 and one to the right 128.
    const float* table = device->panningTable[Panning_LUTIndex(-pz, px)];
    const float dirGain =
        static_cast<float>(std::sqrt(static_cast<double>(px) * px + static_cast<double>(pz) * pz));
    // Spreads equal power over the outputs: two outputs get about 0.707 each, whose squares add up
    // to 1.
    const float ambient = 1.0f / std::sqrt(static_cast<float>(outputs));
    for (int32_t i = 0; i < outputs; ++i) {
        // Gains are stored by output position, while the panning table is indexed by speaker.
        const int32_t c = device->speakerOrder[i];
        result->gains[i] =
            (c == Speaker_LFE || !pan) ? dry : (dirGain * table[c] + ambient * (1.0f - dirGain)) * dry;
    }
}
