// Shared pieces of the audio built-in files: the handler form, result setters and the
// handlers that decide something themselves.
#pragma once

#include <cstdint>

#include "code/value.h"
#include "run/command_line.h"

struct QBObjectBase;

#define AUDIO_BUILTIN(name)                                                                             \
    void name([[maybe_unused]] RValue* result, QBObjectBase*, QBObjectBase*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// After "-noaudio" most handlers return at once, leaving the result undefined.
inline bool AudioBuiltin_Off() {
    return g_CommandLineOptions.noAudio;
}

// result := an object value (undefined content for null: a struct value holding nothing).
void AudioBuiltin_SetObject(RValue* result, QBObjectBase* object);
// result := a 32-bit integer.
void AudioBuiltin_SetInt32(RValue* result, int32_t value);

AUDIO_BUILTIN(F_AudioPlaySound);
AUDIO_BUILTIN(F_AudioPlaySoundOn);
AUDIO_BUILTIN(F_AudioPlaySoundAt);
AUDIO_BUILTIN(F_AudioPlaySoundExt);
AUDIO_BUILTIN(F_AudioCreateSyncGroup);
AUDIO_BUILTIN(F_AudioDestroySyncGroup);
AUDIO_BUILTIN(F_AudioPlayInSyncGroup);
AUDIO_BUILTIN(F_AudioStartSyncGroup);
AUDIO_BUILTIN(F_AudioStopSyncGroup);
AUDIO_BUILTIN(F_AudioPauseSyncGroup);
AUDIO_BUILTIN(F_AudioResumeSyncGroup);
AUDIO_BUILTIN(F_AudioSyncGroupGetTrackPos);
AUDIO_BUILTIN(F_AudioSyncGroupIsPlaying);
AUDIO_BUILTIN(F_AudioSyncGroupIsPaused);
AUDIO_BUILTIN(F_AudioSyncGroupDebug);
AUDIO_BUILTIN(F_AudioPlayMusic);
AUDIO_BUILTIN(F_AudioStopMusic);
AUDIO_BUILTIN(F_AudioPauseMusic);
AUDIO_BUILTIN(F_AudioResumeMusic);
AUDIO_BUILTIN(F_AudioMusicIsPlaying);
AUDIO_BUILTIN(F_AudioMusicGain);
AUDIO_BUILTIN(F_AudioSystem);
AUDIO_BUILTIN(F_AudioSystemIsAvailable);
AUDIO_BUILTIN(F_AudioSystemIsInitialised);
AUDIO_BUILTIN(F_AudioDebug);
AUDIO_BUILTIN(F_MciCommand);
