// The decoder behind the video sessions: FFmpeg when the runner is built with it, else the
// null back end, which has no sessions.
#pragma once

#include <memory>

#include "host/video_session.h"

// A session of this decoder, or null (null back end).
std::unique_ptr<HostVideoSession> HostVideoDecoder_CreateSession(HostVideoListener* listener);
// True for a real decoder.
bool HostVideoDecoder_Available();

// Opens a container held in memory as a file would be opened and decodes up to `packets`
// packets at once, handing the frames to the listener; a status (the fuzz target's probe).
int32_t HostVideoDecoder_ProbeMemory(const uint8_t* data, size_t size, int32_t packets,
                                     HostVideoListener* listener, HostVideoStreams* streams);
