// Audio groups: group 0's sounds live in the data file and are always loaded; every other
// group's audio bytes live in "audiogroup<N>.dat" beside the game and are loaded on request
// (the file read on the calling thread, the sounds prepared on a load thread that reports
// progress in percent, completion announced by an asynchronous event at the next audio
// update) and unloaded once none of their voices plays. Each group has a gain ramp that
// multiplies the gain of its voices. Group files are untrusted: their header, chunk size and
// every entry are checked before use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "sound/audio_gain_fader.h"
#include "support/load_save.h"

struct cAudio_Sound;

enum AudioGroupState : int32_t {
    kAudioGroupUnloaded = 0,
    kAudioGroupLoading = 1,
    kAudioGroupLoaded = 2,
    kAudioGroupUnloading = 3,
};

struct AudioGroupRecord {
    AudioGroupState state = kAudioGroupUnloaded;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t loadedCount = 0;
    int32_t progress = 0;  // percent, under the load thread's "TermMutex"
    bool threadStarted = false;
    LoadSaveBlock image;  // the group's file while loaded
    int32_t imageSize = 0;
    std::string name;
    std::unique_ptr<ThreadRecord> loadThread;
    std::vector<cAudio_Sound*> sounds;
    AudioGainFader gain{1.0f};
};

// Makes `count` records (index i, unloaded, gain 1) with the given names.
void AudioGroup_CreateRecords(const std::vector<std::string>& names);
// Enters each asset sound in its group's sound list (Audio_Prepare takes stock this way).
void AudioGroup_AssignSounds();
// The record of an index, or null.
AudioGroupRecord* AudioGroup_Get(int32_t index);
int32_t AudioGroup_Count();
// The group's name, "<undefined>" for an index that names no record.
const char* AudioGroup_Name(int32_t index);

// Checks a group file's image and points the group's sounds at their entries in it; false
// (with the reason in *error when the chunk is damaged) when refused, leaving them unbound.
bool AudioGroup_BindFile(const uint8_t* bytes, int64_t size, int32_t index, std::string* error);
// Starts loading a group (1 .. count - 1, unloaded, with sounds); false when refused.
bool AudioGroup_StartLoad(int32_t index);
// Starts unloading a loaded group: its voices are stopped; false when refused.
bool AudioGroup_StartUnload(int32_t index);
bool AudioGroup_IsLoaded(int32_t index);
int32_t AudioGroup_GetProgress(int32_t index);
// One more sound of the load is ready: progress = loaded x 100 / sound count.
void AudioGroup_ProgressStep(AudioGroupRecord* record);
// Gain (negative as 0) reached over milliseconds (negative as 0).
void AudioGroup_SetGain(AudioGroupRecord* record, float gain, float milliseconds);
// The group gain a voice of a sound of this group gets (1 without a record).
float AudioGroup_GainOf(int32_t index);

// Once per audio update: finished loads announced, idle unloads completed, gains advanced.
void AudioGroup_Update();
// Joins load threads and frees every record (shutdown).
void AudioGroup_FreeAll();
// Test seam: false makes loads prepare their sounds on the calling thread, as when the load
// thread cannot start.
void AudioGroup_UseLoadThread(bool use);
