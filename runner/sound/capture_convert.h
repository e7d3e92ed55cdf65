// Conversion of one captured packet to 16-bit mono samples at 16,000 Hz.
#pragma once

#include <cstdint>

constexpr int32_t kCaptureRate = 16000;
constexpr int32_t kCaptureMaxOutput = 2048;  // samples of one converted packet

// Converts `frames` frames of `channels` x `bits` samples at `rate` (null data: silence)
// into out, which holds kCaptureMaxOutput samples. Returns the samples written: 0 when the
// packet would need more room (it is dropped) or its layout is not handled (*handled false).
int32_t Capture_ConvertPacket(const uint8_t* data, int32_t frames, int32_t channels, int32_t bits,
                              int32_t rate, int16_t* out, bool* handled);
// The 14-bit fixed-point input step per output sample for a capture rate.
uint32_t Capture_Step(int32_t rate);
