// The audio layer's records: the context with its listener and lists, sources and buffers.
// Every field is guarded by the context mutex "ALC" (see al.h for who takes it).
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "platform/mutex.h"
#include "sound/al_enums.h"
#include "sound/al_list.h"

struct ALCdevice_struct;
struct AudioBus;

constexpr int kMaxOutputChannels = 9;

struct ALbuffer {
    ALbuffer* next = nullptr;  // the context's buffer list
    ALbuffer* previous = nullptr;
    ALbuffer* queueNext = nullptr;  // the queue of the source it is queued on
    ALbuffer* queuePrevious = nullptr;
    const uint8_t* data = nullptr;  // the caller's samples; not copied
    int32_t size = 0;               // bytes
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t loopStart = 0;  // frames
    uint32_t loopEnd = 0;    // frames; the frame count after alBufferData
    uint32_t frameCount = 0;
    int32_t frameSize = 0;  // bytes
    uint32_t flags = 0;     // bit 0: the buffer owns its data (freed with it)
    uint32_t id = 0;
    char* name = nullptr;  // owned copy, shown by the audio debug view
};

constexpr uint32_t kBufferOwnsData = 1u;

struct ALsource {
    ALsource* next = nullptr;  // the active list; also chains the free list
    ALsource* previous = nullptr;
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;  // mixed by a device only when it shares a bit with the device's
    uint32_t id = 0;
    int32_t state = AL_INITIAL;
    bool justStarted = false;  // set by alSourcePlay, cleared by the first mixed block
    bool unspatialised = false;
    float previousGains[kMaxOutputChannels] = {};  // per output channel, of the last mixed block
    float previousPitchFactor = 0.0f;
    int64_t startTime = 0;  // microseconds, the audio tick time at alSourcePlay
    int32_t delayedFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;  // the gain of the last mixed block
    float gain = 1.0f;         // the gain set through AL_GAIN
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = std::numeric_limits<float>::max();
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t samplePosition = 0;  // frame index into the current buffer
    uint32_t fraction = 0;        // 14-bit fixed-point fraction of a frame
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    float pitchFactor = 0.0f;  // the Doppler ratio of the last mixed block
    AudioBus* bus = nullptr;   // null: the main bus
};

struct ALCcontext {
    int32_t distanceModel = 0;  // stored only; the mixer uses each source's own model
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    std::atomic<uint32_t> defaultListenerMask{1};  // written without the lock by alContextSetListenerMask
    Mutex mutex;                                   // "ALC"
    ALsource* sourceHead = nullptr;
    ALsource* sourceTail = nullptr;
    uint32_t nextSourceId = 1;
    ALsource* freeSources = nullptr;
    ALbuffer* bufferHead = nullptr;
    ALbuffer* bufferTail = nullptr;
    uint32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;
};

using SourceList = AlList<ALsource, &ALsource::next, &ALsource::previous>;
using BufferList = AlList<ALbuffer, &ALbuffer::next, &ALbuffer::previous>;
using QueueList = AlList<ALbuffer, &ALbuffer::queueNext, &ALbuffer::queuePrevious>;

// Internal helpers of the layer (callers hold the context mutex).
ALsource* Context_FindSource(ALCcontext* context, uint32_t id);
ALbuffer* Context_FindBuffer(ALCcontext* context, uint32_t id);
// Deletes a buffer record, its name and, when it owns them, its samples.
void ALbuffer_Free(ALbuffer* buffer);
// Takes a buffer out of a source's queue (or off the source): a source that was playing it
// moves on to the next queued buffer, or stops when there is none.
void Source_DetachBuffer(ALsource* source, const ALbuffer* buffer);
// Records an error in the process-wide last error.
void AL_SetError(int32_t error);
// The context mutex of the current context, or null without one.
Mutex* AL_CurrentMutex();
