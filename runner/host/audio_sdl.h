// SDL audio helpers shared by the output and capture streams (host layer only).
#pragma once

#include <SDL.h>

#include <string>

#include "host/audio_format.h"

// Starts SDL's audio subsystem (reference counted). False with *error when it cannot start,
// as when SDL_AUDIODRIVER names no driver there is.
bool HostAudioSdl_Start(std::string* error);
// Drops one reference taken by HostAudioSdl_Start.
void HostAudioSdl_Stop();

// Opens a device (null name: the default one) asking for `wanted`, calling `callback` with
// `user`. The device may change the frequency, and the channel count when `acceptChannels`
// says yes to what it offers; otherwise SDL converts to the asked count. Returns 0 with
// *error when it does not open. The device starts paused.
SDL_AudioDeviceID HostAudioSdl_Open(const char* name, bool capture, const HostAudioFormat& wanted,
                                    SDL_AudioCallback callback, void* user,
                                    bool (*acceptChannels)(int channels), HostAudioFormat* obtained,
                                    std::string* error);
