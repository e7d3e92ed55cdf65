/*
 * Steps a frame clock either by a fixed period or by measured time, depending on whether a rate is
 * set.
 */
#include "platform/time_source.h"

#include <cmath>

#include "platform/timing.h"

CFramePeriodSource GameTimeSource;

double TimeSource_GetFPS(const CFramePeriodSource* source) {
    if (source->rate > 0.0) return source->rate;
    // A delta of 20000 microseconds gives 50.
    if (source->delta > 0) return 1000000.0 / static_cast<double>(source->delta);
    return 30.0;
}

void TimeSource_Reset(CFramePeriodSource* source) {
    source->elapsed = 0;
    source->lastTime = source->rate > 0.0 ? Timing_Time() : 0;
    source->delta = 0;
    source->paused = false;
}

void TimeSource_SetRate(CFramePeriodSource* source, double rate) {
    source->rate = rate;
    TimeSource_Reset(source);
}

void TimeSource_Update(CFramePeriodSource* source) {
    int64_t now;
    if (source->rate > 0.0) {
        // A rate so small that its period does not fit is held at the longest period.
        const double period = std::trunc(1000000.0 / source->rate);
        // At rate 60 each update adds 16666 microseconds without reading the clock, however long
        // the frame really took.
        now = source->lastTime +
              (period < 9.0e18 ? static_cast<int64_t>(period) : INT64_C(9000000000000000000));
    } else {
        now = Timing_Time();
    }
    source->delta = now - source->lastTime;
    source->lastTime = now;
    // The delta and last time advance even while paused, so paused time is not added to elapsed on
    // resuming.
    if (!source->paused) source->elapsed += source->delta;
}
