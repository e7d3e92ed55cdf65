// Fuzz target for the video container probe: arbitrary bytes opened as a video file held in
// memory, with up to 64 packets decoded at once; every frame goes through the player's YUY2
// conversion into a frame of the reported size. The reported sizes must stay inside the
// player's limits, and any read outside a buffer (the sanitizers) ends the run. The replay
// test in tests/video runs VideoProbeFuzz_Run over the seed corpus in fuzz/corpus/video_probe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "host/video_decoder.h"
#include "video/video_player.h"

namespace video_probe_fuzz {

// Paths of VideoProbeFuzz_Run that an input reached.
enum VideoProbeFuzzPath : unsigned {
    kVideoProbeOpened = 1,   // the container and a stream were accepted
    kVideoProbeRefused = 2,  // the probe refused the bytes
    kVideoProbeFrame = 4,    // a picture was decoded and converted
    kVideoProbeAudio = 8,    // the accepted container has a sound stream
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;
constexpr int32_t kPacketsPerRun = 64;

void Require(bool condition) {
    if (!condition) std::abort();
}

class ConvertingListener final : public HostVideoListener {
public:
    explicit ConvertingListener(const HostVideoStreams* streams) : streams_(streams) {}
    void OnSessionEvent(int32_t, int32_t, uint32_t) override {}
    void OnFrame(const uint8_t* sample, size_t count) override {
        const int32_t w = streams_->frameWidth;
        const int32_t h = streams_->frameHeight;
        Require(count >= static_cast<size_t>(streams_->stride) * static_cast<size_t>(h));
        frame_.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        Require(Video_ConvertYUY2(sample, count, w, h, streams_->stride, frame_.data()) == h);
        frames_ = true;
    }
    bool frames_ = false;

private:
    const HostVideoStreams* streams_;
    std::vector<uint8_t> frame_;
};

}  // namespace

unsigned VideoProbeFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    HostVideoStreams streams;
    ConvertingListener listener(&streams);
    if (HostVideoDecoder_ProbeMemory(data, size, kPacketsPerRun, &listener, &streams) < 0)
        return kVideoProbeRefused;
    Require(streams.frameWidth >= 0 && streams.frameWidth <= VIDEO_MAX_FRAME_SIDE);
    Require(streams.frameHeight >= 0 && streams.frameHeight <= VIDEO_MAX_FRAME_SIDE);
    Require(streams.frameWidth == 0 || streams.stride >= 2 * streams.frameWidth);
    unsigned reached = kVideoProbeOpened;
    if (listener.frames_) reached |= kVideoProbeFrame;
    if (streams.hasAudio) reached |= kVideoProbeAudio;
    return reached;
}

#ifndef VIDEO_PROBE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { VideoProbeFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace video_probe_fuzz
