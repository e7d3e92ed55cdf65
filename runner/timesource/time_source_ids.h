// The id counter of time sources: every source takes the next id, and ids are never reused.
#pragma once

#include <cstdint>

// The id the next configurable source takes.
int32_t TimeSourceIds_Next();
// After a source took id: the counter moves to id + 1 (never backwards, never past the last id).
void TimeSourceIds_Advance(int32_t id);
// True while an id is left for a new source.
bool TimeSourceIds_Available();
// Restarts the counter at 0 (before the roots are built).
void TimeSourceIds_Restart();
// Sets the counter (tests of the exhausted ids).
void TimeSourceIds_SetForTest(int32_t next);
