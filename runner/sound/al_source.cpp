// Sources: the pool with its free list, play states and buffer queues.
#include <algorithm>

#include "sound/al.h"
#include "sound/alc_device.h"

namespace {

// Runs `change` on the source with the id under the context mutex; nothing without one.
template <class Change>
void WithSource(uint32_t id, Change change) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    // An unknown id is ignored without an error. The change runs with the mutex held, so it may
    // edit the source and the context's lists directly.
    if (ALsource* source = Context_FindSource(context, id)) change(context, source);
}

}  // namespace

void alGenSources(int32_t n, uint32_t* ids) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    for (int32_t i = 0; i < n; ++i) {
        // A recycled source keeps everything it had when it was deleted, its id included.
        ALsource* source = context->freeSources;
        if (source != nullptr) {
            // The free list is chained through `next` alone; Append then sets both links afresh
            // for the active list.
            context->freeSources = source->next;
        } else {
            source = new ALsource;
            source->id = context->nextSourceId++;
        }
        SourceList::Append(context->sourceHead, context->sourceTail, source);
        ids[i] = source->id;
    }
}

void alDeleteSources(int32_t n, const uint32_t* ids) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    for (int32_t i = 0; i < n; ++i) {
        ALsource* source = Context_FindSource(context, ids[i]);
        if (source == nullptr) continue;
        // Unlink has to come first: it needs the old `next` to join the neighbours and then clears
        // it, after which the field can chain the free list.
        SourceList::Unlink(context->sourceHead, context->sourceTail, source);
        source->next = context->freeSources;
        context->freeSources = source;
    }
}

void alSourcePlay(uint32_t id) {
    WithSource(id, [](ALCcontext* context, ALsource* source) {
        // The sample position is not touched, so playing after a pause keeps the place.
        source->state = AL_PLAYING;
        // Overwrites the source's own mask, so an alSourceSetListenerMask meant for this run has
        // to come after alSourcePlay.
        source->listenerMask = context->defaultListenerMask.load();
        source->startTime = Audio_GetTickTime();
        source->justStarted = true;
        source->delayedFrames = 0;
    });
    // Wakes the mixer only once the state is set and the context mutex released. It is called even
    // when the id matched no source.
    Device_VoiceStarted();
}

void alSourcePause(uint32_t id) {
    WithSource(id, [](ALCcontext*, ALsource* source) { source->state = AL_PAUSED; });
}

void alSourceStop(uint32_t id) {
    WithSource(id, [](ALCcontext*, ALsource* source) {
        // Counts the whole queue as processed so that it can be unqueued: with 3 buffers queued
        // and 1 processed, alSourceUnqueueBuffers takes all 3 after a stop.
        source->buffersProcessed = source->buffersQueued;
        source->state = AL_STOPPED;
    });
}

void alSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* bufferIds) {
    WithSource(id, [n, bufferIds](ALCcontext* context, ALsource* source) {
        for (int32_t i = 0; i < n; ++i) {
            ALbuffer* buffer = bufferIds[i] != 0 ? Context_FindBuffer(context, bufferIds[i]) : nullptr;
            // A zero or unknown id is skipped and the others are still queued. A buffer has a
            // single pair of queue links, so it can be in one queue only, and only once.
            if (buffer == nullptr) continue;
            QueueList::Append(source->queueHead, source->queueTail, buffer);
            ++source->buffersQueued;
        }
        // A source with no current buffer starts at the head of the queue; one that already has a
        // buffer keeps it.
        if (source->currentBuffer == nullptr) source->currentBuffer = source->queueHead;
    });
}

void alSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* bufferIds) {
    WithSource(id, [n, bufferIds](ALCcontext*, ALsource* source) {
        // All or nothing: asking for 3 when 2 are processed records the error and removes none.
        if (source->buffersProcessed < n) {
            AL_SetError(AL_INVALID_VALUE);
            return;
        }
        for (int32_t i = 0; i < n && source->queueHead != nullptr; ++i) {
            ALbuffer* buffer = source->queueHead;
            QueueList::Unlink(source->queueHead, source->queueTail, buffer);
            bufferIds[i] = buffer->id;
            // The caller may refill or delete the buffer once it is handed back, so the source
            // must not go on pointing at it.
            if (source->currentBuffer == buffer) source->currentBuffer = nullptr;
            --source->buffersQueued;
            --source->buffersProcessed;
        }
    });
}

void alSourceSetListenerMask(uint32_t id, uint32_t mask) {
    WithSource(id, [mask](ALCcontext*, ALsource* source) { source->listenerMask = mask; });
}

void alSourceSetBus(uint32_t id, AudioBus* bus) {
    WithSource(id, [bus](ALCcontext*, ALsource* source) { source->bus = bus; });
}

void alContextReplaceBus(const AudioBus* from, AudioBus* to) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    for (ALsource* source = context->sourceHead; source != nullptr; source = source->next) {
        // Passing null as `to` sends the sources to the main bus.
        if (source->bus == from) source->bus = to;
    }
}

// Keeps the counts and the current buffer in step as one buffer leaves. Take a queue A, B, C with
// B current and 1 processed: removing A gives 0 processed and 2 queued, removing B makes C current
// from its first frame, and removing C only lowers the queued count.
void Source_DetachBuffer(ALsource* source, const ALbuffer* buffer) {
    bool beforeCurrent = true;  // buffers before the current one count as processed
    for (ALbuffer* queued = source->queueHead; queued != nullptr; queued = queued->queueNext) {
        if (queued == source->currentBuffer) beforeCurrent = false;
        if (queued != buffer) continue;
        if (beforeCurrent && source->buffersProcessed > 0) --source->buffersProcessed;
        if (source->currentBuffer == queued) {
            // The successor is read before Unlink clears the link; it is null when the last buffer
            // goes, which leads to the stop below.
            source->currentBuffer = queued->queueNext;
            source->samplePosition = 0;
            source->fraction = 0;
        }
        QueueList::Unlink(source->queueHead, source->queueTail, queued);
        --source->buffersQueued;
        // The links of the removed buffer are cleared by now, so the loop cannot step on from it.
        break;
    }
    source->buffersProcessed = std::min(source->buffersProcessed, source->buffersQueued);
    // Catches a current buffer that was not in the queue, which the loop does not find.
    if (source->currentBuffer == buffer) source->currentBuffer = nullptr;
    // A paused source is stopped as well, since it has nothing left to resume; an initial or
    // stopped one keeps its state.
    if (source->currentBuffer == nullptr && (source->state == AL_PLAYING || source->state == AL_PAUSED)) {
        source->state = AL_STOPPED;
        source->samplePosition = 0;
    }
}
