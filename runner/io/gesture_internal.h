// The recogniser's own pieces, shared by its sources: touch histories, the gesture classes,
// the gesture list and the pending events. Nothing outside runner/io/gesture*.cpp (and the
// gesture tests) uses this header.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/gesture.h"

// ---- Touch histories -------------------------------------------------------------------------

constexpr int32_t kTouchRingSize = 64;

struct TouchSample {
    int64_t time = 0;  // microseconds
    int32_t wx = 0;    // window pixels
    int32_t wy = 0;
    float ix = 0.0f;  // inches
    float iy = 0.0f;
    float vx = 0.0f;  // inches per second
    float vy = 0.0f;
};

// The samples of one held device, from its press until the step after its release.
struct TouchHistory {
    int32_t device = 0;
    int32_t touchId = 0;
    TouchSample first;
    std::array<TouchSample, kTouchRingSize> ring{};
    int32_t head = 0;   // where the next sample goes
    int32_t count = 0;  // samples held (the oldest is overwritten when full)
    bool released = false;
    int64_t releaseTime = 0;

    // The sample back steps before the newest (0 the newest); back < count.
    const TouchSample& Back(int32_t back) const;
    const TouchSample& Newest() const { return Back(0); }
};

// The histories in the order their devices were first seen held.
std::vector<std::unique_ptr<TouchHistory>>& Touch_List();
// Drops released histories, samples held devices, marks let-go ones released, and starts a
// history for every newly held device.
void Touch_UpdateAll(int64_t now);
// The history with that touch id, or null.
TouchHistory* Touch_Find(int32_t touchId);
// Forgets every history and restarts the touch id counter.
void Touch_Reset();

// ---- The step's shared values ------------------------------------------------------------

// Dots per inch read at the start of the step (never 0).
float Gesture_DpiX();
float Gesture_DpiY();
// The length in inches of a movement of (dx, dy) window pixels.
float Gesture_DistanceInches(float dx, float dy);
// Whether device's button 1 is held this step, and its window position.
bool Gesture_DeviceHeld(int32_t device);
void Gesture_DevicePosition(int32_t device, int32_t* wx, int32_t* wy);
// A window point in room coordinates: through view when it is 0 or more, else as the mouse.
void Gesture_ToRoom(int32_t view, int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY);

// ---- Gestures ----------------------------------------------------------------------------

enum GestureType : int32_t {
    GESTURE_TYPE_UNDECIDED = 0,
    GESTURE_TYPE_TAP = 1,
    GESTURE_TYPE_DOUBLE_TAP = 2,
    GESTURE_TYPE_DRAG = 3,
    GESTURE_TYPE_PINCH = 4,
    GESTURE_TYPE_ROTATE = 5,
};

constexpr int32_t kGestureMade = -2;
constexpr int32_t kGestureNew = 0;
constexpr int32_t kGestureFinished = -1;

class CGesture {
public:
    explicit CGesture(int32_t type);
    virtual ~CGesture() = default;
    // One step of the gesture; it may post events, make gestures and finish.
    virtual void Update(int64_t now) = 0;
    // Whether the gesture follows that device (no new undecided gesture starts on it then).
    virtual bool UsesDevice(int32_t device) const = 0;
    // Whether the gesture follows that touch (two-touch gestures only).
    virtual bool UsesTouch(int32_t touchId) const;
    // 1 or 2.
    virtual int32_t TouchCount() const = 0;

    int32_t id = 0;
    int32_t type = GESTURE_TYPE_UNDECIDED;
    std::vector<int32_t> instances;  // the instances its events go to
    int32_t state = kGestureMade;
    int64_t startTime = 0;
    int64_t lastUpdateTime = 0;
};

// The gestures in creation order.
std::vector<std::unique_ptr<CGesture>>& Gesture_List();
// Appends a gesture made during the step; it is updated in the same step after the ones
// before it.
CGesture* Gesture_Add(std::unique_ptr<CGesture> gesture);

// A point in window pixels.
struct WindowPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The undecided, tap, double-tap and drag gestures: one device.
class CGestureSingle : public CGesture {
public:
    CGestureSingle(int32_t type, int32_t device, int64_t now, WindowPoint start, WindowPoint current);
    bool UsesDevice(int32_t device) const override { return device == device_; }
    int32_t TouchCount() const override { return 1; }
    // While the device is held: the previous and current point, the step's movement and the
    // speed; the view is taken at the first tracked point.
    void Track(int64_t now);
    // The event map of a single-touch event at (x, y) with (px, py) before it, plus extras.
    std::vector<std::pair<std::string, double>> MakeEventMap(WindowPoint at, WindowPoint before) const;
    // Posts kind at (at, before) to the instances under at with that kind's event.
    void PostHere(int32_t kind, WindowPoint at, WindowPoint before,
                  std::vector<std::pair<std::string, double>> extras = {});

    int32_t device_ = 0;
    int32_t view_ = -1;
    WindowPoint current_;
    WindowPoint previous_;
    WindowPoint start_;
    WindowPoint movement_;  // the last step's, window pixels
    float speed_ = 0.0f;    // inches per second
    int32_t tapCount_ = 0;

protected:
    bool Held() const { return Gesture_DeviceHeld(device_); }
    // The drag test: held longer than the drag time since since, or the last step moved more
    // than the drag distance.
    bool DragWanted(int64_t now, int64_t since) const;
};

// Makes the single-touch gestures (state 0, start time now).
void Gesture_MakeTap(int32_t device, int64_t now, WindowPoint start, WindowPoint current);
void Gesture_MakeDoubleTap(int32_t device, int64_t now, WindowPoint point);
void Gesture_MakeDrag(int32_t device, int64_t now, WindowPoint start);
// Starts an undecided gesture on a device pressed at point.
void Gesture_MakeUnknown(int32_t device, int64_t now, WindowPoint point);

// Starts pinches and rotations on pairs of touches that show one.
void Gesture_RecognisePinch(int64_t now);
void Gesture_RecogniseRotate(int64_t now);

// ---- Pending events ------------------------------------------------------------------------

using GestureMapEntries = std::vector<std::pair<std::string, double>>;

// Queues an event of kind with a new map of entries (in order) for the instances given.
void Gesture_PostEvent(int32_t kind, const GestureMapEntries& entries, const std::vector<int32_t>& instances);
// Adds to list the active instances under the window point whose object has the instance
// event of any of kinds (ids already present are skipped).
void Gesture_CollectInstances(std::initializer_list<int32_t> kinds, WindowPoint point,
                              std::vector<int32_t>* list);
// Performs the pending events in posting order, each with event_data set to its map.
void Gesture_DispatchEvents();
// Destroys the pending events and their maps.
void Gesture_FreeEventList();
// The number of pending events (tests).
int32_t Gesture_PendingCount();
