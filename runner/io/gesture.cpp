// The recogniser's step, its settings and the values its pieces share during a step.
#include "io/gesture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/display_dpi.h"
#include "io/gesture_internal.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "option/header.h"
#include "platform/timing.h"

namespace {

constexpr float kDefaultDpi = 96.0f;

GestureSettings g_settings;
std::vector<std::unique_ptr<CGesture>> g_gestures;
int32_t g_nextGestureId = 0;
// -1 until the first step of the run counts the objects with a gesture event.
int32_t g_objectsWithGestures = -1;
GestureDpiQuery g_dpiQuery = nullptr;
float g_dpiX = kDefaultDpi;
float g_dpiY = kDefaultDpi;

int32_t CountGestureObjects() {
    int32_t count = 0;
    for (int32_t kind = 0; kind < GESTURE_KIND_COUNT; ++kind) {
        count += EventLists_Count(EVENT_TYPE_GESTURE, Gesture_EventSubtype(kind, false));
        count += EventLists_Count(EVENT_TYPE_GESTURE, Gesture_EventSubtype(kind, true));
    }
    return count;
}

void ReadDpi() {
    float x = 0.0f, y = 0.0f;
    const bool known = g_dpiQuery != nullptr ? g_dpiQuery(&x, &y) : HostDisplay_Dpi(&x, &y);
    // A zero, negative or unreadable answer would turn every distance into infinity.
    const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    g_dpiX = known && usable(x) ? x : kDefaultDpi;
    g_dpiY = known && usable(y) ? y : kDefaultDpi;
}

// Updates every gesture, those made on the way included; ends finished ones after their
// events went out.
void UpdateGestures(int64_t now) {
    for (size_t i = 0; i < g_gestures.size(); ++i) {
        CGesture* gesture = g_gestures[i].get();
        gesture->Update(now);
        gesture->lastUpdateTime = now;
    }
    Gesture_DispatchEvents();
    std::erase_if(g_gestures,
                  [](const std::unique_ptr<CGesture>& g) { return g->state == kGestureFinished; });
}

void StartUndecided(int64_t now) {
    for (int32_t device = 0; device < kMouseDeviceCount; ++device) {
        if (!Gesture_DeviceHeld(device)) continue;
        const bool followed =
            std::any_of(g_gestures.begin(), g_gestures.end(),
                        [device](const std::unique_ptr<CGesture>& g) { return g->UsesDevice(device); });
        if (followed) continue;
        WindowPoint point;
        Gesture_DevicePosition(device, &point.x, &point.y);
        Gesture_MakeUnknown(device, now, point);
    }
}

}  // namespace

int32_t Gesture_EventSubtype(int32_t kind, bool global) {
    return global ? GESTURE_GLOBAL_BASE + kind : kind;
}

GestureSettings& Gesture_Settings() {
    return g_settings;
}

int64_t Gesture_SecondsToMicros(double seconds) {
    const double micros = seconds * 1e6;
    if (std::isnan(micros)) return 0;
    // 2^63 is exact as a double; anything at or past it (or below -2^63) saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (micros >= kLimit) return std::numeric_limits<int64_t>::max();
    if (micros <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(micros);
}

void Gesture_Step() {
    if (!Header_IsNewerRuntime()) return;
    if (g_objectsWithGestures < 0) g_objectsWithGestures = CountGestureObjects();
    if (g_objectsWithGestures == 0) return;
    Gesture_FreeEventList();
    ReadDpi();
    const int64_t now = Timing_Time();
    Touch_UpdateAll(now);
    UpdateGestures(now);
    StartUndecided(now);
    Gesture_RecognisePinch(now);
    Gesture_RecogniseRotate(now);
}

void Gesture_Reset() {
    g_gestures.clear();
    Gesture_FreeEventList();
    Touch_Reset();
    g_settings = GestureSettings{};
    g_nextGestureId = 0;
    g_objectsWithGestures = -1;
}

void Gesture_SetDpiQueryForTest(GestureDpiQuery query) {
    g_dpiQuery = query;
}

// ---- Shared during the step --------------------------------------------------------------

float Gesture_DpiX() {
    return g_dpiX;
}

float Gesture_DpiY() {
    return g_dpiY;
}

float Gesture_DistanceInches(float dx, float dy) {
    return std::hypot(dx / g_dpiX, dy / g_dpiY);
}

bool Gesture_DeviceHeld(int32_t device) {
    return IO_Mouse_Button_Down(kMouseLeft, device);
}

void Gesture_DevicePosition(int32_t device, int32_t* wx, int32_t* wy) {
    const MouseDeviceState& d =
        IO_State().devices[static_cast<size_t>(std::clamp(device, 0, kMouseDeviceCount - 1))];
    *wx = d.x;
    *wy = d.y;
}

void Gesture_ToRoom(int32_t view, int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY) {
    // The fallback stands when the view no longer converts (its room or port went away).
    View_WindowToRoom(wx, wy, roomX, roomY);
    if (view >= 0) View_WindowToView(view, wx, wy, roomX, roomY);
}

// ---- The gesture list --------------------------------------------------------------------

CGesture::CGesture(int32_t gestureType) : id(g_nextGestureId++), type(gestureType) {}

bool CGesture::UsesTouch(int32_t) const {
    return false;
}

std::vector<std::unique_ptr<CGesture>>& Gesture_List() {
    return g_gestures;
}

CGesture* Gesture_Add(std::unique_ptr<CGesture> gesture) {
    g_gestures.push_back(std::move(gesture));
    return g_gestures.back().get();
}
