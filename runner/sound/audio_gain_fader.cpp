/*
 * Interpolates a gain between the value it had when Set was called and a target, based on elapsed
 * clock time.
 */
#include "sound/audio_gain_fader.h"

#include <algorithm>

#include "platform/timing.h"

void AudioGainFader::Set(float target, float milliseconds) {
    target_ = target;
    const int64_t now = Timing_Time();
    if (milliseconds <= 0.0f) {
        current_ = target;
        endTime_ = now;
        return;
    }
    // Starting from the current gain lets a ramp be redirected midway without a jump.
    start_ = current_;
    delta_ = target - current_;
    startTime_ = now;
    const double duration = static_cast<double>(milliseconds) * 1000.0;
    inverseDuration_ = static_cast<float>(1.0 / duration);
    endTime_ = now + static_cast<int64_t>(duration);
}

void AudioGainFader::Update() {
    const int64_t now = Timing_Time();
    if (now >= endTime_) {
        current_ = target_;
        return;
    }
    // Fading 1 to 0 over 500 ms gives 0.5 after 250000 microseconds.
    const float t = std::clamp(static_cast<float>(now - startTime_) * inverseDuration_, 0.0f, 1.0f);
    current_ = start_ + delta_ * t;
}
