// The context, the current context, the last error and the layer's start and end.
#include <atomic>

#include "sound/al.h"
#include "sound/alc_device.h"

namespace {

// These values are atomic because they are read and written without the context mutex; the context
// pointer must be loaded before its mutex can even be reached.
std::atomic<ALCcontext*> g_CurrentContext{nullptr};
std::atomic<int32_t> g_LastError{AL_NO_ERROR};
std::atomic<int64_t> g_AudioTickTime{0};
std::atomic<int64_t> g_LastMixTime{0};
bool g_Initialised = false;
// Remembers the context QBOpenAL_Init made, so that shutdown destroys that one even if another has
// been made current since.
ALCcontext* g_InitContext = nullptr;

void FreeSourceChain(ALsource* source) {
    while (source != nullptr) {
        ALsource* next = source->next;
        delete source;
        source = next;
    }
}

}  // namespace

void AL_SetError(int32_t error) {
    // A newer error replaces one that has not been read yet.
    g_LastError.store(error);
}

int32_t alGetError() {
    // Reading and resetting are one atomic step, so an error stored by another thread at that
    // moment is not wiped unseen.
    return g_LastError.exchange(AL_NO_ERROR);
}

Mutex* AL_CurrentMutex() {
    ALCcontext* context = g_CurrentContext.load();
    return context != nullptr ? &context->mutex : nullptr;
}

// Walks the active list only, so the id of a deleted source finds nothing until alGenSources
// recycles that source.
ALsource* Context_FindSource(ALCcontext* context, uint32_t id) {
    for (ALsource* source = context->sourceHead; source != nullptr; source = source->next) {
        if (source->id == id) return source;
    }
    return nullptr;
}

ALbuffer* Context_FindBuffer(ALCcontext* context, uint32_t id) {
    for (ALbuffer* buffer = context->bufferHead; buffer != nullptr; buffer = buffer->next) {
        if (buffer->id == id) return buffer;
    }
    return nullptr;
}

ALCcontext* alcCreateContext(ALCdevice_struct* device, const int32_t* /*attributes*/) {
    auto* context = new ALCcontext;
    Mutex_Create(&context->mutex, "ALC");
    context->device = device;
    return context;
}

// Takes no lock and ends by destroying the mutex, so no other thread may still be using the
// context. The device is left open for the caller to close.
void alcDestroyContext(ALCcontext* context) {
    if (context == nullptr) return;
    FreeSourceChain(context->sourceHead);
    FreeSourceChain(context->freeSources);
    for (ALbuffer* buffer = context->bufferHead; buffer != nullptr;) {
        // The link is read before ALbuffer_Free deletes the record that holds it.
        ALbuffer* next = buffer->next;
        ALbuffer_Free(buffer);
        buffer = next;
    }
    Mutex_Destroy(&context->mutex);
    delete context;
}

bool alcMakeContextCurrent(ALCcontext* context) {
    // The pointer is stored before the wake-up, so a mixer that wakes finds the new context.
    g_CurrentContext.store(context);
    // Sources of the new context may be playing already: a sleeping mixer looks again.
    Device_VoiceStarted();
    return true;
}

ALCcontext* alcGetCurrentContext() {
    return g_CurrentContext.load();
}

ALCdevice_struct* alcGetContextsDevice(ALCcontext* context) {
    return context != nullptr ? context->device : nullptr;
}

bool QBOpenAL_Init(void* reserved1, void* reserved2) {
    if (g_Initialised || ((reserved1 == nullptr) != (reserved2 == nullptr))) return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        // alcDestroyContext accepts null, so this one path serves both a missing context and one
        // that could not be made current.
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    g_InitContext = context;
    g_Initialised = true;
    return true;
}

bool QBOpenAL_IsInitialised() {
    return g_Initialised;
}

void QBOpenAL_Shutdown() {
    if (!g_Initialised) return;
    // The device thread stops before the context it mixes goes away.
    alcCloseDevice(alcGetContextsDevice(g_InitContext));
    Capture_ReleaseAll();
    // Cleared before the context is destroyed, so a later alcGetCurrentContext does not return a
    // freed pointer. A different current context is left in place.
    if (g_CurrentContext.load() == g_InitContext) alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_InitContext);
    g_InitContext = nullptr;
    g_Initialised = false;
}

void QBOpenAL_CheckDevice() {
    if (g_Initialised) g_InitContext->device->CheckLost();
}

void Audio_SetTickTime(int64_t micros) {
    g_AudioTickTime.store(micros);
}
int64_t Audio_GetTickTime() {
    return g_AudioTickTime.load();
}
void Mixer_SetLastMixTime(int64_t micros) {
    g_LastMixTime.store(micros);
}
int64_t Mixer_GetLastMixTime() {
    return g_LastMixTime.load();
}
