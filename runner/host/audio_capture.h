// Audio capture streams: named recording devices through SDL audio, or manual devices for
// tests whose packets a test pushes.
//
// An open, started stream hands each packet of captured frames, in the stream's obtained
// format, to its packet function: SDL on SDL's audio thread, the manual stream on the thread
// of HostAudio_ManualCapturePush.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio_format.h"

struct HostAudioCapture;

using HostAudioPacket = void (*)(void* user, const uint8_t* data, int32_t frames);

// The names of the recording devices present now (empty when none or audio cannot start).
std::vector<std::string> HostAudio_CaptureDeviceNames();
// Opens the named recording device asking for `wanted` (the device may change the
// frequency and take one or two channels). Null with *error set when it does not open.
// The stream starts paused.
HostAudioCapture* HostAudio_OpenCapture(const std::string& name, const HostAudioFormat& wanted,
                                        HostAudioPacket packet, void* user, HostAudioFormat* obtained,
                                        std::string* error);
// Starts and stops the packet calls; when stop returns no packet call is running.
void HostAudio_StartCapture(HostAudioCapture* capture);
void HostAudio_StopCapture(HostAudioCapture* capture);
// Closes the stream (waiting for a packet call in progress) and frees it. Null: nothing.
void HostAudio_CloseCapture(HostAudioCapture* capture);

// Manual capture for tests. While on, the device names are `names` and every open gives a
// manual stream of `format`.
void HostAudio_UseManualCapture(bool on, const std::vector<std::string>& names,
                                const HostAudioFormat& format);
// Hands one packet to the open, started manual stream. False when none is open or started.
bool HostAudio_ManualCapturePush(const void* data, int32_t frames);
