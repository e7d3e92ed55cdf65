// The graphics device of the benchmarks that draw: the real GL device on the headless
// context, made once for the process, with sleep timing so no present waits on a display;
// and a one-pixel read-back that waits until the device has drawn what was sent.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "host/gpu_frame_skip.h"
#include "host/gpu_gl.h"

namespace bench {

// RUNNER_BENCH_FRAME_SKIP=1 draws through the runner's frame-skipping wrapper (to measure its
// recording cost on frames that change), =always also without its pause on changing frames.
inline std::unique_ptr<GpuDevice> WithFrameSkip(std::unique_ptr<GpuDevice> device) {
    const char* skip = std::getenv("RUNNER_BENCH_FRAME_SKIP");
    if (device == nullptr || skip == nullptr) return device;
    const int32_t pauseAfter = std::string(skip) == "always" ? 0 : 30;
    return std::make_unique<GpuFrameSkipDevice>(std::move(device), pauseAfter);
}

// True once the device of width x height stands (the size of the first call wins).
inline bool StartHeadlessDevice(int width, int height) {
    static const bool ready = [&] {
        std::string where, error;
        std::unique_ptr<GpuDevice> device = WithFrameSkip(GpuDevice_CreateGL(false, width, height, &where, &error));
        if (device == nullptr) return false;
        GR_D3D_Init(std::move(device), width, height, 0);
        GR_D3D_SetSleepTiming(true);
        return true;
    }();
    return ready;
}

// Reads one pixel of the screen texture, so a timing includes the device's work.
inline void SyncScreen() {
    uint32_t pixel = 0;
    GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, 1, 1, &pixel);
    benchmark::DoNotOptimize(pixel);
}

}  // namespace bench
