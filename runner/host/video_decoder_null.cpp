// The null back end, used when the runner is built without FFmpeg.
#include "host/video_decoder.h"

#ifndef RUNNER_HAVE_FFMPEG

std::unique_ptr<HostVideoSession> HostVideoDecoder_CreateSession(HostVideoListener*) {
    return nullptr;
}

bool HostVideoDecoder_Available() {
    return false;
}

#endif
