// The GL device a drawing benchmark runs on: made once for the process, and a one-pixel
// read of the screen texture that waits until the device has drawn what was sent.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "host/gpu_gl.h"

// Starts the device at width x height (once); false when no GL context can be had.
inline bool BenchGL_StartDevice(int width, int height) {
    static const bool ready = [width, height] {
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, width, height, &where, &error);
        if (device == nullptr) return false;
        GR_D3D_Init(std::move(device), width, height, 0);
        GR_D3D_SetSleepTiming(true);
        return true;
    }();
    return ready;
}

// Reads one pixel of the screen texture, so the time includes the device's work.
inline void BenchGL_SyncScreen() {
    uint32_t pixel = 0;
    GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, 1, 1, &pixel);
    benchmark::DoNotOptimize(pixel);
}
