// A gain that moves linearly to a target over a time given in milliseconds, read on the
// runner's clock. Voices, sounds and emitters keep their gains in one of these; the audio
// update calls Update once a frame, so a ramp advances in steps of one frame.
#pragma once

#include <cstdint>

class AudioGainFader {
public:
    explicit AudioGainFader(float value = 1.0f) : current_(value), start_(value), target_(value) {}

    // The gain now (as of the last Update or Set).
    float Get() const { return current_; }
    float Target() const { return target_; }
    // Moves to `target` over `milliseconds`; 0 or less jumps there at once.
    void Set(float target, float milliseconds);
    // Recomputes the gain for the current time.
    void Update();

private:
    float current_;
    float start_;
    float target_;
    float delta_ = 0.0f;
    int64_t startTime_ = 0;  // microseconds of Timing_Time
    int64_t endTime_ = 0;
    float inverseDuration_ = 0.0f;
};
