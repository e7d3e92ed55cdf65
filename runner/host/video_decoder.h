// The decoder behind the video sessions: FFmpeg when the runner is built with it, else the
// null back end, which has no sessions.
#pragma once

#include <memory>

#include "host/video_session.h"

// A session of this decoder, or null (null back end).
std::unique_ptr<HostVideoSession> HostVideoDecoder_CreateSession(HostVideoListener* listener);
// True for a real decoder.
bool HostVideoDecoder_Available();
