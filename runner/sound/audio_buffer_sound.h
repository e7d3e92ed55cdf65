// Sounds made at run time from engine buffers: buffer sounds (PCM bytes copied out of an
// engine buffer, which stays pinned while the sound exists) and play queues (buffer sounds
// queued on one voice, each handed back to scripts by an asynchronous event once played).
#pragma once

#include <cstdint>

struct CNoise;

// Sample formats of buffer sounds and queues (the buffer types u8 and s16).
constexpr int32_t kAudioFormatU8 = 1;
constexpr int32_t kAudioFormatS16 = 4;

// A buffer sound id (100000 + slot) or -1. Channels 0 mono, 1 stereo, 2 3D (mono).
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels);
// 1 when a buffer sound was freed (its voices hard-stopped), else 0.
int32_t Audio_FreeBufferSound(int32_t id);
// A play queue id (200000 + slot) or -1.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// Queues bytes of a buffer on a queue's voice (taken on the first call); the voice id or -1.
int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length);
// Hands back every processed buffer of a queue voice (event 74) and frees its buffer sound.
void Audio_UnqueueProcessed(CNoise* voice, int32_t queueId, bool shutdown);
// 1 when a queue was freed (its remaining buffers reported with "queue_shutdown" 1), else 0.
int32_t Audio_FreePlayQueue(int32_t queueId);
// The audio update's queue pass: the processed buffers of every queue voice.
void Audio_TickQueues();
