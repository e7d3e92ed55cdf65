// The step's event phases that walk the per-event object lists: Begin Step, Step and End
// Step, the twelve alarms, the Other events that depend on where an instance stands
// (Outside Room, Intersect Boundary, Outside View and Boundary View), and the asynchronous
// Other events fired on the main thread. Each pass takes the event pass counter as its
// stamp, so instances created during a pass receive nothing from it.
//
// Main thread only.
#pragma once

#include <cstdint>

// Step subtypes.
constexpr int32_t STEP_EVENT_NORMAL = 0;
constexpr int32_t STEP_EVENT_BEGIN = 1;
constexpr int32_t STEP_EVENT_END = 2;

// Other subtypes dispatched here.
constexpr int32_t OTHER_EVENT_OUTSIDE_ROOM = 0;
constexpr int32_t OTHER_EVENT_INTERSECT_BOUNDARY = 1;
constexpr int32_t OTHER_EVENT_OUTSIDE_VIEW_0 = 40;   // 40 + view, views 0 to 7
constexpr int32_t OTHER_EVENT_BOUNDARY_VIEW_0 = 50;  // 50 + view, views 0 to 7
constexpr int32_t OTHER_EVENT_ASYNC_FIRST = 60;
constexpr int32_t OTHER_EVENT_ASYNC_LAST = 75;

// Performs Step subtype (0 Step, 1 Begin Step, 2 End Step) on every eligible instance of
// the objects that handle it.
void HandleStep(int32_t subtype);
// Counts every running alarm of the eligible instances down by one and performs Alarm i
// where alarm i reaches 0; one stamp for all twelve alarms.
void HandleAlarm();
// Outside Room, Intersect Boundary, then (when the room uses views) Outside View and
// Boundary View of each visible view. Nothing without a current room.
void HandleOther();
// Performs the asynchronous Other event subtype (60-64, 66-75; anything else does nothing)
// on the running sequences of the current room, then on every eligible instance of the
// objects that handle it.
void Event_PerformAsyncAll(int32_t subtype);

// Start-up: installs Event_PerformAsyncAll as the asynchronous events' dispatcher
// (AsyncEvent_SetPerformAll). StepEvents_Shutdown uninstalls it.
void StepEvents_Init();
void StepEvents_Shutdown();
