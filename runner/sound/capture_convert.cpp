/*
 * Converts one captured packet by layout. Mono 16-bit samples are copied as they are, while 32-bit
 * float mono and stereo go through Decimate, which picks input frames by a fixed-point position
 * and calls a small reader to scale or mix each one.
 */
#include "sound/capture_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Copies the bytes because data need not be aligned for float.
float ReadFloat(const uint8_t* data, int64_t index) {
    if (data == nullptr) return 0.0f;
    float value;
    std::memcpy(&value, data + index * 4, sizeof value);
    return value;
}

// Truncation toward zero, held within 16 bits for samples beyond full scale.
int16_t ToSample(float value) {
    return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

// Keeps one input frame per output sample, stepping by the rate ratio.
template <class Read>
int32_t Decimate(int32_t frames, uint32_t step, int16_t* out, Read read) {
    // A zero step would never advance the position and would repeat frame 0.
    if (step == 0) return 0;
    int32_t count = 0;
    uint64_t position = 0;  // 14-bit fixed point
    while ((position >> 14) < static_cast<uint64_t>(frames)) {
        // Input remains but out is full, so the whole packet is dropped instead of cut short.
        if (count == kCaptureMaxOutput) return 0;
        out[count++] = ToSample(read(static_cast<int64_t>(position >> 14)));
        position += step;
    }
    return count;
}

}  // namespace

uint32_t Capture_Step(int32_t rate) {
    // 48000 Hz gives 3 x 16384 = 49152, so frames 0, 3, 6 are kept. 44100 Hz gives 45158, which
    // keeps frames 0, 2, 5, 8.
    return static_cast<uint32_t>(static_cast<double>(rate) / kCaptureRate * 16384.0);
}

int32_t Capture_ConvertPacket(const uint8_t* data, int32_t frames, int32_t channels, int32_t bits,
                              int32_t rate, int16_t* out, bool* handled) {
    *handled = true;
    if (frames <= 0) return 0;
    if (channels == 1 && bits == 16) {
        if (frames > kCaptureMaxOutput) return 0;
        if (data != nullptr) {
            std::memcpy(out, data, static_cast<size_t>(frames) * 2);
        } else {
            std::fill(out, out + frames, int16_t{0});
        }
        return frames;
    }
    const uint32_t step = rate > 0 ? Capture_Step(rate) : 0;
    if (channels == 1 && bits == 32) {
        return Decimate(frames, step, out, [data](int64_t i) { return ReadFloat(data, i) * 32767.0f; });
    }
    if (channels == 2 && bits == 32) {
        return Decimate(frames, step, out, [data](int64_t i) {
            // Halving the sum keeps two full-scale channels within full scale.
            return (ReadFloat(data, 2 * i) * 32767.0f + ReadFloat(data, 2 * i + 1) * 32767.0f) * 0.5f;
        });
    }
    *handled = false;
    return 0;
}
