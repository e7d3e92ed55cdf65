// The frame-period time source that paces frames in the newer timing model.
#pragma once

#include <cstdint>

struct CFramePeriodSource {
    int64_t elapsed = 0;   // microseconds accumulated while not paused
    int64_t lastTime = 0;  // clock value of the last update
    bool paused = false;
    double rate = 0.0;  // frames per second; 0 or less follows the wall clock
    int64_t delta = 0;  // microseconds of the last update
};

// The game's time source: game_set_speed and game_get_speed use its rate, and the frame
// loop paces by it under the newer timing model.
extern CFramePeriodSource GameTimeSource;

// Frames per second: the rate, else 1,000,000 / delta, else 30.
double TimeSource_GetFPS(const CFramePeriodSource* source);
// Elapsed 0, delta 0, not paused; last time the clock now (0 without a rate).
void TimeSource_Reset(CFramePeriodSource* source);
// Stores the rate, then resets.
void TimeSource_SetRate(CFramePeriodSource* source, double rate);
// Advances by one period: whole microseconds of 1/rate, or the wall clock without a rate.
void TimeSource_Update(CFramePeriodSource* source);
