// The null back end, used when the runner is built without FFmpeg.
#include "host/video_decoder.h"

#ifndef RUNNER_HAVE_FFMPEG

std::unique_ptr<HostVideoSession> HostVideoDecoder_CreateSession(HostVideoListener*) {
    return nullptr;
}

bool HostVideoDecoder_Available() {
    return false;
}

int32_t HostVideoDecoder_ProbeMemory(const uint8_t*, size_t, int32_t, HostVideoListener*, HostVideoStreams*) {
    return HOST_VIDEO_E_UNSUPPORTED;
}

#endif
