// Touch histories: one per held device, a ring of its latest samples in window pixels and
// inches with the velocity between samples, kept until the step after its release.
#include <algorithm>

#include "io/gesture_internal.h"
#include "io/input_state.h"

namespace {

// Held by pointer, so a history keeps its address while the vector grows or erases others; a
// pointer from Touch_Find lasts until Touch_UpdateAll erases that touch or Touch_Reset clears the
// list.
std::vector<std::unique_ptr<TouchHistory>> g_touches;
int32_t g_nextTouchId = 0;

// Velocity is the change in inches since the newest stored sample, per second: 0.1 inch over 20000
// time units is 0.1 / 0.02 = 5. With no earlier sample, or no time passed, vx and vy keep their
// initial values, which also avoids dividing by zero.
TouchSample MakeSample(const TouchHistory* history, int32_t device, int64_t now) {
    TouchSample s;
    s.time = now;
    Gesture_DevicePosition(device, &s.wx, &s.wy);
    s.ix = static_cast<float>(s.wx) / Gesture_DpiX();
    s.iy = static_cast<float>(s.wy) / Gesture_DpiY();
    if (history == nullptr || history->count == 0) return s;
    const TouchSample& last = history->Newest();
    const double seconds = static_cast<double>(now - last.time) / 1e6;
    if (seconds <= 0.0) return s;
    s.vx = static_cast<float>((s.ix - last.ix) / seconds);
    s.vy = static_cast<float>((s.iy - last.iy) / seconds);
    return s;
}

void Touch_AddSample(TouchHistory* history, int64_t now) {
    const TouchSample s = MakeSample(history, history->device, now);
    history->ring[static_cast<size_t>(history->head)] = s;
    history->head = (history->head + 1) % kTouchRingSize;
    history->count = std::min(history->count + 1, kTouchRingSize);
}

bool HasHistory(int32_t device) {
    return std::any_of(g_touches.begin(), g_touches.end(),
                       [device](const std::unique_ptr<TouchHistory>& t) { return t->device == device; });
}

}  // namespace

const TouchSample& TouchHistory::Back(int32_t back) const {
    // The inner remainder can be negative: with head 0 and back 0 it is -1, and adding
    // kTouchRingSize gives the last slot. Only a back below count reaches a written sample.
    const int32_t index = ((head - 1 - back) % kTouchRingSize + kTouchRingSize) % kTouchRingSize;
    return ring[static_cast<size_t>(index)];
}

std::vector<std::unique_ptr<TouchHistory>>& Touch_List() {
    return g_touches;
}

void Touch_UpdateAll(int64_t now) {
    // Erasing comes before marking, so a touch released in this call stays listed until the next
    // one, and a device pressed again by then gets a fresh history and id.
    std::erase_if(g_touches, [](const std::unique_ptr<TouchHistory>& t) { return t->released; });
    for (const std::unique_ptr<TouchHistory>& t : g_touches) {
        if (Gesture_DeviceHeld(t->device)) {
            Touch_AddSample(t.get(), now);
        } else {
            t->released = true;
            t->releaseTime = now;
        }
    }
    for (int32_t device = 0; device < kMouseDeviceCount; ++device) {
        if (!Gesture_DeviceHeld(device) || HasHistory(device)) continue;
        auto history = std::make_unique<TouchHistory>();
        history->device = device;
        history->touchId = g_nextTouchId++;
        Touch_AddSample(history.get(), now);
        // Kept apart from the ring, which overwrites its oldest sample once full.
        history->first = history->Newest();
        g_touches.push_back(std::move(history));
    }
}

TouchHistory* Touch_Find(int32_t touchId) {
    for (const std::unique_ptr<TouchHistory>& t : g_touches)
        if (t->touchId == touchId) return t.get();
    return nullptr;
}

void Touch_Reset() {
    g_touches.clear();
    g_nextTouchId = 0;
}
