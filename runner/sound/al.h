// The audio layer: a subset of the OpenAL 1.1 interface (names, argument orders, errors and
// enum values as there) plus a few calls of its own. It owns one output device, one context
// on it, the sources, the buffers and the listener; the mixer runs on the device's thread.
//
// Locking: the listener, context-setting, source and buffer calls hold the context mutex
// "ALC" for their whole body. The bus mutex "Audio Mixer Mutex" is always taken before
// "ALC", never after it. alGetError and alContextSetListenerMask take no lock.
#pragma once

#include <cstdint>

#include "sound/al_enums.h"
#include "sound/al_objects.h"

// ---- Context and devices ----
// Opens the output device (or the null device), makes a context current on it. False when
// already initialised, when exactly one argument is null, or when no context can be made.
bool QBOpenAL_Init(void* reserved1, void* reserved2);
// True between a successful QBOpenAL_Init and QBOpenAL_Shutdown.
bool QBOpenAL_IsInitialised();
// Closes the device, destroys the context and clears the initialised flag (for shutdown and
// tests).
void QBOpenAL_Shutdown();
// Acts on a lost output device: when the system device went away the device falls back to
// the null device, keeping every source, buffer and queue. Called once a frame.
void QBOpenAL_CheckDevice();

ALCcontext* alcCreateContext(ALCdevice_struct* device, const int32_t* attributes);
// Frees the context with its sources and buffers (the buffers' owned data too).
void alcDestroyContext(ALCcontext* context);
bool alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context);
// Always returns a device: the system output, else the null device.
ALCdevice_struct* alcOpenDevice(const char* name);
bool alcCloseDevice(ALCdevice_struct* device);
const char* alcGetString(ALCdevice_struct* device, int32_t parameter);
void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t count, int32_t* destination);
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format,
                                       int32_t bufferSize);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
// Copies up to `samples` 16-bit samples; returns the bytes copied.
int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples);
bool alcCaptureCloseDevice(ALCdevice_struct* device);

// ---- Errors ----
// The last error, reset to AL_NO_ERROR.
int32_t alGetError();

// ---- Listener and context settings ----
void alListenerf(int32_t parameter, float value);
void alListener3f(int32_t parameter, float x, float y, float z);
void alListenerfv(int32_t parameter, const float* values);
void alDistanceModel(int32_t model);
void alContextSetListenerMask(uint32_t mask);

// ---- Sources ----
void alGenSources(int32_t n, uint32_t* ids);
void alDeleteSources(int32_t n, const uint32_t* ids);
void alSourcef(uint32_t id, int32_t parameter, float value);
void alSource3f(uint32_t id, int32_t parameter, float x, float y, float z);
void alSourcei(uint32_t id, int32_t parameter, int32_t value);
void alSourced(uint32_t id, int32_t parameter, double seconds);
void alGetSourcef(uint32_t id, int32_t parameter, float* out);
void alGetSourcei(uint32_t id, int32_t parameter, int32_t* out);
// The play position in seconds while playing or paused with a buffer, else 0 (no lock).
float alGetSourceSecOffset(const ALsource* source);
void alSourcePlay(uint32_t id);
void alSourcePause(uint32_t id);
void alSourceStop(uint32_t id);
void alSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* bufferIds);
void alSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* bufferIds);
void alSourceSetListenerMask(uint32_t id, uint32_t mask);
void alSourceSetBus(uint32_t id, AudioBus* bus);
// Every source mixing into `from` mixes into `to` instead (a bus being freed).
void alContextReplaceBus(const AudioBus* from, AudioBus* to);

// ---- Buffers ----
void alGenBuffers(int32_t n, uint32_t* ids);
void alDeleteBuffers(int32_t n, const uint32_t* ids);
void alBufferData(uint32_t id, int32_t format, const void* data, int32_t size, int32_t frequency);
void alGetBufferi(uint32_t id, int32_t parameter, int32_t* out);
bool alIsBuffer(uint32_t id);
// The buffer owns its data from now on: deleting it frees the data (a memory-manager block).
void alBufferRelease(uint32_t id);
void alBufferSetName(uint32_t id, const char* name);

// ---- Audio clock shared with the audio module ----
// The audio tick time (microseconds) that alSourcePlay stamps on a source.
void Audio_SetTickTime(int64_t micros);
int64_t Audio_GetTickTime();
// The time of the last mixed block (0 until the first); the audio update sets it once.
void Mixer_SetLastMixTime(int64_t micros);
int64_t Mixer_GetLastMixTime();
