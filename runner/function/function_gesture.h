// The gesture built-ins: eleven setters (one argument) and their eleven getters (none) for
// the thresholds of the gesture recogniser (io/gesture.h). Times are seconds, distances
// inches, speeds inches per second, angles degrees; any value is taken as it comes.
#pragma once

// Adds the 22 built-ins, each setter followed by its getter (the interaction registrar calls
// it last, under the newer runtime only).
void Gesture_Register();
