// The FFmpeg decoder module's entry points (librunner_video_ffmpeg.so): what the runner looks
// up when it opens the module, and what the module exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/video_session.h"

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kVideoModuleName = "librunner_video_ffmpeg.so";

extern "C" {
// A new session reporting to listener (the caller owns it), or null.
using RunnerVideoModule_CreateSessionFn = HostVideoSession* (*)(HostVideoListener* listener);
// HostVideoDecoder_ProbeMemory's work.
using RunnerVideoModule_ProbeMemoryFn = int32_t (*)(const uint8_t* data, size_t size, int32_t packets,
                                                    HostVideoListener* listener, HostVideoStreams* streams);
}
