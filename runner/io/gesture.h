// Gestures: presses of the ten mouse devices (the left button of the system mouse, touch
// pointers 1..9) turned into taps, double taps, drags with flicks, pinches and rotations.
// Once per step, at the start of the mouse events, the recogniser samples every held device,
// updates its gestures, and performs the Gesture events they posted (event type 13): the
// instance events (subtype = kind) on the instances under the gesture, then the global ones
// (subtype 64 + kind) on every instance listed for them, each with a map of positions as
// event_data (g_EventDataMap while the event runs). It runs only under the newer runtime
// and only when some object has a gesture event at its first step.
//
// Distances are inches of the screen (window pixels over the display's dots per inch), times
// microseconds of the runner's clock. Main thread only, inside the step.
#pragma once

#include <cstdint>

// The kinds of gesture event, in subtype order.
enum GestureKind : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
    GESTURE_KIND_COUNT = 13,
};
// Global gesture events sit this far above their kind.
constexpr int32_t GESTURE_GLOBAL_BASE = 64;

// The thresholds scripts tune (times in microseconds, distances in inches, angles in
// degrees, speeds in inches per second).
struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};

// The event subtype of a kind: the kind itself for instance events, 64 + kind for global ones.
int32_t Gesture_EventSubtype(int32_t kind, bool global);
// The settings in force (scripts write them through the gesture built-ins).
GestureSettings& Gesture_Settings();
// Seconds (any real) as whole microseconds, truncated; NaN gives 0 and values beyond the
// 64-bit range the nearest end of it.
int64_t Gesture_SecondsToMicros(double seconds);

// One step of the recogniser (from the mouse events). Does nothing under the older runtime,
// nor ever again in the run once its first call found no object with a gesture event.
void Gesture_Step();
// Forgets every touch, gesture and pending event (their maps destroyed), the settings back
// to their defaults, the counters and the first-step count of the run (shutdown, start-up).
void Gesture_Reset();

// Where the display's dots per inch come from: true with both values, false when the
// display cannot say (96 is used then). The runner always asks the display; tests put a
// fixed density in its place so gesture distances do not depend on the machine. Null
// restores the display's own query.
using GestureDpiQuery = bool (*)(float* dpiX, float* dpiY);
void Gesture_SetDpiQueryForTest(GestureDpiQuery query);
