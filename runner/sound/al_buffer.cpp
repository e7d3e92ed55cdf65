// Buffers: the context's list, their data (never copied), names and queries.
#include "code/value.h"
#include "platform/memory_manager.h"
#include "sound/al.h"

namespace {

// Passes only mono and stereo formats, a smaller set than the format table holds: quad and 5.1 to
// 7.1 give false, which alBufferData reports as AL_INVALID_ENUM. A format added here needs a table
// row too, because ALbuffer_SetData divides by the frame size and an unknown format makes that 0.
bool AcceptedFormat(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return true;
        default:
            return false;
    }
}

void ALbuffer_SetData(ALbuffer* buffer, int32_t format, const void* data, int32_t size, int32_t frequency) {
    // AL_FORMAT_STEREO16 gives 2 bytes * 2 channels = 4 bytes a frame, so 4096 bytes make 1024
    // frames, while 4098 leave a remainder of 2 and are refused.
    const int32_t frameSize = Format_BytesPerSample(format) * Format_Channels(format);
    if (size % frameSize != 0) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    // Only the pointer is kept, so the samples must outlive their use by the buffer. The size
    // check comes before the first write, so a refused call leaves the previous data and format
    // intact.
    buffer->data = static_cast<const uint8_t*>(data);
    buffer->size = size;
    buffer->format = format;
    buffer->frequency = frequency;
    buffer->frameSize = frameSize;
    buffer->frameCount = static_cast<uint32_t>(size / frameSize);
    // New data resets the loop to the whole buffer, so loop points have to be set after
    // alBufferData.
    buffer->loopStart = 0;
    buffer->loopEnd = buffer->frameCount;
}

// Runs `change` on the buffer with a non-zero id under the context mutex.
template <class Change>
void WithBuffer(uint32_t id, Change change) {
    ALCcontext* context = alcGetCurrentContext();
    // Id 0, an unknown id and a missing context all end quietly, with no error recorded.
    if (context == nullptr || id == 0) return;
    MutexGuard hold(&context->mutex);
    if (ALbuffer* buffer = Context_FindBuffer(context, id)) change(buffer);
}

}  // namespace

// Does not touch the context's list: the caller either unlinks the buffer first or, as
// alcDestroyContext does, is throwing the whole list away.
void ALbuffer_Free(ALbuffer* buffer) {
    if ((buffer->flags & kBufferOwnsData) != 0) MemoryManager::Free(const_cast<uint8_t*>(buffer->data));
    Code_Free(buffer->name);
    delete buffer;
}

void alGenBuffers(int32_t n, uint32_t* ids) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    for (int32_t i = 0; i < n; ++i) {
        auto* buffer = new ALbuffer;
        // Ids count up from 1, which leaves 0 free to mean "no buffer". Unlike source ids, the id
        // of a deleted buffer is not handed out again by a free list.
        buffer->id = context->nextBufferId++;
        BufferList::Append(context->bufferHead, context->bufferTail, buffer);
        ids[i] = buffer->id;
    }
}

void alDeleteBuffers(int32_t n, const uint32_t* ids) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    for (int32_t i = 0; i < n; ++i) {
        ALbuffer* buffer = Context_FindBuffer(context, ids[i]);
        // Unknown ids are skipped without an error, and so is an id repeated in the array, since
        // its buffer is already gone.
        if (buffer == nullptr) continue;
        // A source still holding the buffer lets go of it first, so no mix reads freed samples.
        for (ALsource* source = context->sourceHead; source != nullptr; source = source->next)
            Source_DetachBuffer(source, buffer);
        BufferList::Unlink(context->bufferHead, context->bufferTail, buffer);
        ALbuffer_Free(buffer);
    }
}

void alBufferData(uint32_t id, int32_t format, const void* data, int32_t size, int32_t frequency) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    ALbuffer* buffer = id != 0 ? Context_FindBuffer(context, id) : nullptr;
    // A bad id or size is reported before the format is looked at, so a call wrong in both ways
    // yields AL_INVALID_VALUE.
    if (buffer == nullptr || size <= 0) {
        AL_SetError(AL_INVALID_VALUE);
    } else if (!AcceptedFormat(format)) {
        AL_SetError(AL_INVALID_ENUM);
    } else {
        ALbuffer_SetData(buffer, format, data, size, frequency);
    }
}

void alGetBufferi(uint32_t id, int32_t parameter, int32_t* out) {
    ALCcontext* context = alcGetCurrentContext();
    MutexGuard hold(&context->mutex);
    if (out == nullptr) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    const ALbuffer* buffer = Context_FindBuffer(context, id);
    if (buffer == nullptr) {
        AL_SetError(AL_INVALID_NAME);
        return;
    }
    switch (parameter) {
        case AL_FREQUENCY:
            *out = buffer->frequency;
            break;
        // A 2-byte sample reports 16. Before any alBufferData the format is 0, which the table
        // does not know, so bits and channels both read 0.
        case AL_BITS:
            *out = Format_BytesPerSample(buffer->format) * 8;
            break;
        case AL_CHANNELS:
            *out = Format_Channels(buffer->format);
            break;
        case AL_SIZE:
            *out = buffer->size;
            break;
        default:
            AL_SetError(AL_INVALID_ENUM);
            break;
    }
}

bool alIsBuffer(uint32_t id) {
    bool found = false;
    WithBuffer(id, [&found](ALbuffer*) { found = true; });
    return found;
}

void alBufferRelease(uint32_t id) {
    // The flag stays on when alBufferData later swaps the pointer: whatever data the buffer holds
    // when it is deleted goes to MemoryManager::Free.
    WithBuffer(id, [](ALbuffer* buffer) { buffer->flags |= kBufferOwnsData; });
}

void alBufferSetName(uint32_t id, const char* name) {
    WithBuffer(id, [name](ALbuffer* buffer) {
        Code_Free(buffer->name);
        buffer->name = Code_StrDup(name);
    });
}
