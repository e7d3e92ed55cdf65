// The time-line phase of the step: every active instance that runs a time line advances
// its position by its speed and performs the moments it passes over.
//
// Main thread only.
#pragma once

// One pass over the current room's active instances (nothing without a current room).
void TimeLine_StepAll();
