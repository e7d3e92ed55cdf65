// The Ogg player: streamed and compressed sounds decoded in 16 KB blocks and queued on their
// voices' sources by 4 stream threads (voice v on thread v mod 4, channel v / 4), and sync
// groups: up to 32 streams decoded in step and mixed into one source of the group's own.
// With the polling flag set (a thread that could not start, or chosen for determinism) the
// main thread services the stream threads and the sync groups from the audio update.
#pragma once

#include <cstdint>
#include <string>

struct cAudio_Sound;
struct CNoise;
struct SOggChannel;

constexpr int32_t kOggThreadCount = 4;

// Makes the thread records for `channelCount` voices (reduced to a multiple of 4); no thread
// starts yet.
void OggAudio_Init(int32_t threadCount, int32_t channelCount);
// Stops every stream thread and destroys every sync group.
void OggAudio_Shutdown();
// Whether the main thread services the streams, and the switch that makes it so without
// trying a thread (the stepped tests and the benchmark use it).
bool OggAudio_IsPolling();
void OggAudio_ForcePolling(bool on);

// Starts a sound on a voice (group -1) or adds it to a sync group; the channel index, or -1.
int32_t OggAudio_PlaySound(cAudio_Sound* sound, CNoise* voice, int32_t group);
// Voice operations on the voice's channel.
void OggAudio_StopVoice(const CNoise* voice);
void OggAudio_PauseVoice(const CNoise* voice);
void OggAudio_ResumeVoice(const CNoise* voice);
void OggAudio_SeekVoice(const CNoise* voice, float seconds);
void OggAudio_SetLoopStart(const CNoise* voice, double seconds);
void OggAudio_SetLoopEnd(const CNoise* voice, double seconds);
void OggAudio_SetLooping(const CNoise* voice, bool flag);
// The stream position of a streamed voice in seconds from its queued buffers, or -1.
double OggAudio_VoicePosition(const CNoise* voice);
// The channel of a voice (null when it has none); for tests.
SOggChannel* OggAudio_ChannelOf(int32_t voiceIndex);

// The audio update's pass: errors logged, the polling service, voices whose channel ended
// freed, failed sync groups destroyed.
void OggAudio_Tick();

// Sync groups.
int32_t OggAudio_InitSync(bool loop);
void OggAudio_DestroySyncGroup(int32_t index);
bool OggAudio_SyncGroupExists(int32_t index);
void OggAudio_StartSyncGroup(int32_t index);
void OggAudio_StopSyncGroup(int32_t index);
void OggAudio_PauseSyncGroup(int32_t index);
void OggAudio_ResumeSyncGroup(int32_t index);
// 0 stopped, 1 playing, 2 paused (0 for an invalid index).
int32_t OggAudio_SyncGroupState(int32_t index);
// Seconds played, -1 for an invalid index.
double OggAudio_SyncGroupPosition(int32_t index);
void OggAudio_SetSyncGroupDebug(int32_t index);
int32_t OggAudio_SyncGroupDebug();
// The group's source and underrun count; for tests and the debug page.
uint32_t OggAudio_SyncGroupSource(int32_t index);
int32_t OggAudio_SyncGroupFails(int32_t index);
// Live groups, and the sounds added to one (0 for an invalid index); for the debug view.
int32_t OggAudio_SyncGroupCount();
int32_t OggAudio_SyncGroupSounds(int32_t index);
